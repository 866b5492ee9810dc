#include "fullscreen/tool_frame.hpp"

namespace velmora {

void ToolFrame::attach_frame(Screen& screen) {
    screen_ = &screen;
    reader_keys_ = std::make_unique<KeyReader>(screen);
}

void ToolFrame::detach() {
    reader_keys_.reset();
    screen_ = nullptr;
}

void ToolFrame::run_loop(const KeyLoopHooks& hooks) {
    running = true;
    run_key_loop(*reader_keys_, hooks);
}

void ToolFrame::run_pending(const KeyLoopHooks& hooks) {
    running = true;
    run_pending_keys(*reader_keys_, hooks);
}

}  // namespace velmora
