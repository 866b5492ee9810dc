/*
 * Edits a UTF-32 text with a cursor index into it. The methods here keep the cursor within
 * 0..text.size(), so their erase and insert positions are always valid. render converts the parts
 * before and after the cursor separately and joins them with a visible cursor mark.
 */
#include "fullscreen/prompts/prompt_input.hpp"

#include <algorithm>

#include "fullscreen/keys/key_map.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

bool PromptInput::handle_edit_key(const KeyEvent& event, const CharClass& same_class) {
    const std::string& a = event.action;
    if (a == "_move_key_left") {
        if (cursor > 0) --cursor;
    } else if (a == "_move_key_right") {
        cursor = std::min(text.size(), cursor + 1);
    } else if (a == "_move_key_ctl_left") {
        // The cursor is unsigned, so this clamps at zero instead of wrapping around: a cursor of 3
        // becomes 0.
        cursor = cursor > 10 ? cursor - 10 : 0;
    } else if (a == "_move_key_ctl_right") {
        cursor = std::min(text.size(), cursor + 10);
    } else if (a == "_key_backspace") {
        if (cursor > 0) {
            text.erase(cursor - 1, 1);
            --cursor;
        }
    } else if (a == "_key_dc") {
        if (cursor < text.size()) text.erase(cursor, 1);
    } else if (a == "_key_ctl_backspace") {
        if (cursor == 0) return true;
        // The run's class comes from the character left of the cursor. With letters and digits as
        // a class, "foo bar|" loses "bar" and "foo  |" loses only the two blanks.
        bool cls = same_class(text[cursor - 1]);
        std::size_t start = cursor;
        while (start > 0 && same_class(text[start - 1]) == cls) --start;
        text.erase(start, cursor - start);
        cursor = start;
    } else if (a == "_key_dl") {
        // At the end of the text nothing is deleted, but the key still counts as handled.
        if (cursor >= text.size()) return true;
        bool cls = same_class(text[cursor]);
        std::size_t end = cursor;
        while (end < text.size() && same_class(text[end]) == cls) ++end;
        text.erase(cursor, end - cursor);
    } else {
        return false;
    }
    return true;
}

void PromptInput::insert(const std::u32string& typed) {
    text.insert(cursor, typed);
    cursor += typed.size();
}

void PromptInput::delete_before() {
    // The text from the cursor on remains, now starting at index 0.
    text.erase(0, cursor);
    cursor = 0;
}

void PromptInput::delete_after() { text.erase(cursor); }

std::string PromptInput::render(const std::string& prefix) const {
    std::u32string_view all(text);
    // Each half goes through frepr on its own, so the cursor mark itself is never converted.
    return prefix + frepr(to_utf8(all.substr(0, cursor))) + "\u2423" + frepr(to_utf8(all.substr(cursor)));
}

}  // namespace velmora
