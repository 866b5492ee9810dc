// Find in the hex editor: the ^F prompt in byte mode ("0x", hexadecimal digits) or text mode
// (^N switches; the text is searched as its UTF-8 bytes), and F3 / Shift+F3.

#include <algorithm>

#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/hex/hex_search.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "service/text/char_class.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

int digit_value(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

/// A search's bytes as text, written as inside a bytes literal. An odd number of digits has no
/// bytes: the digits are shown.
std::string search_as_text(const std::string& digits) {
    if (digits.size() % 2 != 0) return digits;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(
            static_cast<char>(digit_value(digits[i]) * 16 + digit_value(digits[i + 1])));
    }
    return bytes_literal_body(bytes);
}

/// Text typed in text mode as the digits of its UTF-8 bytes.
std::string text_search_digits(const std::u32string& typed) {
    std::string text = to_utf8(join_surrogates(typed));
    if (HexEditorSettings::unicode_escaped_search) {
        if (std::optional<std::string> decoded = try_decode_unicode_escapes(text)) text = *decoded;
    }
    std::string digits;
    for (unsigned char b : text) digits += hex_pair(b);
    return digits;
}

bool alpha_class(char32_t c) { return charclass::is_alpha(c); }

}  // namespace

bool HexEditor::run_find(const std::u32string& typed, bool byte_mode, int direction,
                         std::string& error) {
    if (!typed.empty()) {
        // In text mode what was typed is always text, even when it reads like the digits of
        // the last search.
        search = byte_mode ? to_utf8(typed) : text_search_digits(typed);
    }
    if (search.empty()) return true;

    const bool downwards = direction >= 0;
    Position saved_cpos = cpos, saved_spos = spos;
    if (selecting) {
        auto [first, last] = selected_area();
        if (downwards && cpos == last) {
            cpos = first;
            spos = last;
        } else if (!downwards && cpos == first) {
            cpos = last;
            spos = first;
        }
    }
    HexSearchIterator iterator(*this, selecting ? 0 : 1, downwards);
    std::optional<Position> match = iterator.next();
    if (!match) {
        if (selecting) {
            cpos = saved_cpos;
            spos = saved_spos;
        }
        error = std::string("no matches were found") + (selecting ? " within the selection!" : "!");
        return false;
    }
    search_items[*match] = {iterator.s_len, iterator.match_start_half};

    // The other matches within one screen height of this one are highlighted too.
    const long long visible = getxymax().first;
    if (!selecting) {
        if (downwards) {
            cpos = Position(std::max(0LL, match->row - visible), 0);
        } else {
            cpos = Position(std::min(match->row + visible, grid.row_count() - 1),
                            grid.row_length(match->row) - 1);
        }
    }
    HexSearchIterator others(*this, 1, downwards);
    others.band = {match->row - visible, match->row + visible};
    while (std::optional<Position> m = others.next()) {
        if (m->row < match->row - visible || m->row > match->row + visible) break;
        cpos = *m;
        search_items[*m] = {others.s_len, others.match_start_half};
    }
    cpos = *match;
    return true;
}

bool HexEditor::action_find(int find_next) {
    std::string error;
    if (find_next != 0) {
        // F3 and Shift+F3 search once without a prompt; a miss is not shown.
        if (!search.empty()) run_find(std::u32string(), true, find_next, error);
        return true;
    }
    bool byte_mode = true;
    PromptInput input;
    PromptHooks hooks;
    hooks.draw = [&](const PromptInput& in) {
        const std::string indicator = byte_mode ? "0x" : "";
        std::string previous;
        if (!search.empty()) {
            previous = " [" + indicator + (byte_mode ? search : search_as_text(search)) + "]";
        }
        action_render_scr(in.render("Confirm: 'ENTER' - Search for" + previous + ": " + indicator),
                          error);
    };
    hooks.next_key = [this] { return prompt_key(); };
    hooks.confirm_action = "_action_find";
    hooks.confirm = [&](PromptInput& in) {
        error.clear();
        return run_find(in.text, byte_mode, 0, error);
    };
    hooks.paste = [&]() -> std::optional<std::u32string> {
        std::optional<std::u32string> pasted = clipboard_text();
        if (!pasted) return std::nullopt;
        return byte_mode ? hex_digits_of(*pasted) : *pasted;
    };
    hooks.same_class = alpha_class;
    hooks.typed = [&](PromptInput& in, const std::u32string& text) {
        for (char32_t c : text) {
            if (c == U'\x1b') return PromptStep::CANCEL;
            if (!byte_mode) {
                in.insert(std::u32string(1, c));
            } else if (is_hex_key(c)) {
                in.insert(std::u32string(1, hex_key_upper(c)));
            }
        }
        return PromptStep::KEEP;
    };
    hooks.own_key = [&](const std::string& a, PromptInput& in) -> std::optional<PromptStep> {
        if (a != "_action_insert") return std::nullopt;
        // The mode changes; an odd last digit has no byte to show as text.
        if (search.size() % 2 != 0) search.pop_back();
        in = PromptInput();
        byte_mode = !byte_mode;
        return PromptStep::KEEP;
    };
    run_prompt(input, hooks);
    return true;
}

}  // namespace velmora
