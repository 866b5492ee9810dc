#pragma once
// Keys for a recording screen, written as the tests name them.

#include <string>

#include "fullscreen/terminal/recording_screen.hpp"
#include "service/text/utf32.hpp"

namespace velmora::test {

/// Queues one key: "^X" a control character ("^?" is DEL), "KEY_..." or "k..." a named key
/// code, anything else typed text.
inline void push_key(RecordingScreen& screen, const std::string& name) {
    if (name.size() == 2 && name[0] == '^') {
        screen.push_text(
            std::u32string(1, static_cast<char32_t>(name[1] == '?' ? 127 : name[1] - 64)));
    } else if (name.rfind("KEY_", 0) == 0 || (name.size() > 1 && name[0] == 'k')) {
        screen.push_named(name);
    } else {
        screen.push_text(to_u32(name));
    }
}

}  // namespace velmora::test
