#pragma once
// Turns the keys of a Screen into (input, action) events. Typed text that arrives at once (a
// paste, or keys typed faster than the screen is drawn) is delivered as one event.

#include <optional>
#include <string>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

struct KeyEvent {
    bool is_text = false;  ///< typed text (one or more characters), else a key code
    std::u32string text;   ///< the text, when is_text
    int code = 0;          ///< the key code, when not is_text
    std::string name;      ///< the key name of the (first) input
    std::string action;    ///< UNIFY_HOTKEYS[name], or "_key_string"
};

class KeyReader {
  public:
    explicit KeyReader(Screen& screen) : screen_(screen) {}

    /// The next event. `blocking` waits for a key; otherwise nullopt when none is pending. A key
    /// that ended a burst of text is held back and delivered by the next call.
    std::optional<KeyEvent> next(bool blocking = true) { return read(blocking ? -1 : 0); }
    /// The next event, waiting at most `timeout_ms` (< 0: no limit); nullopt when none came.
    std::optional<KeyEvent> next_within(int timeout_ms) { return read(timeout_ms); }
    /// The next event, waiting for it; OSError when the terminal delivers none (it is gone).
    KeyEvent wait_key();
    /// Forgets a held-back key (a new reader).
    void reset() { held_.reset(); }

  private:
    std::optional<KeyEvent> read(int timeout_ms);
    KeyEvent make_event(const KeyInput& input) const;

    Screen& screen_;
    std::optional<KeyInput> held_;
};

/// The debug trace line of one event ("__DEBUG__: Received  b'_key_enter'  ...").
std::string key_trace_line(const KeyEvent& event, const KeyInput& first_input);

}  // namespace velmora
