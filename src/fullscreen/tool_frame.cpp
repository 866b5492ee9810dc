/*
 * Holds the screen and key reader that the tools share, and runs their key loop over them.
 * attach_frame must come before run_loop or run_pending, because both dereference the key reader.
 * detach drops the reader before clearing the screen pointer. The error and status rows go to and
 * from a JSON state, and ^B hands a view record to the background.
 */
#include "fullscreen/tool_frame.hpp"

#include <nlohmann/json.hpp>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"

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

void ToolFrame::save_rows(nlohmann::json& state) const {
    state["error_bar"] = error_bar;
    state["status_bar_size"] = status_bar_size;
}

void ToolFrame::restore_rows(const nlohmann::json& state) {
    error_bar = state_fields::get<std::string>(state, "error_bar");
    // Any stored size other than 2 becomes 1.
    status_bar_size = state_fields::get<int>(state, "status_bar_size") == 2 ? 2 : 1;
}

bool ToolFrame::send_view_to_background(const std::function<ViewRecord()>& record) {
    // Without a screen nothing is sent, and record is never called.
    if (!screen_) return true;
    if (!send_to_background(*screen_, record())) error_bar = BACKGROUND_FAILED;
    return true;
}

}  // namespace velmora
