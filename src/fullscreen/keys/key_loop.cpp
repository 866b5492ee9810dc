#include "fullscreen/keys/key_loop.hpp"

#include "domain/errors.hpp"

namespace velmora {

namespace {

/// Keys handled between two frames at most.
constexpr int KEYS_PER_FRAME = 51;

/// Handles the waiting keys of one frame; false when there were none.
bool run_batch(KeyReader& reader, const KeyLoopHooks& hooks, bool blocking) {
    bool any = false;
    for (int count = 0; count < KEYS_PER_FRAME && hooks.running(); ++count) {
        if (hooks.before_key) hooks.before_key();
        const bool wait = blocking && count == 0;
        std::optional<KeyEvent> event;
        if (wait && hooks.on_timeout) {
            while (!(event = reader.next_within(hooks.key_timeout_ms))) hooks.on_timeout();
        } else {
            event = reader.next(wait);
        }
        if (!event) {
            if (blocking && count == 0) {
                // The terminal delivered nothing on a blocking read: it is gone.
                throw VelmoraError("OSError", "The terminal stopped delivering keys.");
            }
            reader.reset();
            break;
        }
        any = true;
        hooks.handle(*event);
    }
    return any;
}

}  // namespace

void run_key_loop(KeyReader& reader, const KeyLoopHooks& hooks) {
    while (hooks.running()) {
        hooks.draw();
        run_batch(reader, hooks, true);
    }
}

void run_pending_keys(KeyReader& reader, const KeyLoopHooks& hooks) {
    for (;;) {
        hooks.draw();
        if (!run_batch(reader, hooks, false) || !hooks.running()) break;
    }
}

}  // namespace velmora
