#include "fullscreen/prompts/line_jump_prompt.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "fullscreen/keys/key_map.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "service/text/char_class.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

/// More lines than any file holds; longer inputs stop growing here.
constexpr long long LINE_LIMIT = 1LL << 50;

bool is_digit_char(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace

std::optional<long long> ask_line_number(const QuestionHooks& hooks,
                                         const std::function<std::optional<std::string>()>& paste) {
    PromptInput input;
    auto any_class = [](char32_t) { return true; };
    for (;;) {
        hooks.show(input.render("Confirm: [y]es, [n]o - Jump to line: "));
        KeyEvent event = hooks.next_key();
        const std::string& a = event.action;
        bool confirm = false;
        if (a == "_action_quit" || a == "_action_interrupt") return std::nullopt;
        if (a == "_action_paste") {
            std::optional<std::string> pasted = paste ? paste() : std::nullopt;
            if (pasted) {
                std::u32string digits;
                for (char32_t c : to_u32(*pasted)) {
                    if (is_digit_char(c)) digits.push_back(c);
                }
                input.append(digits);
            }
            continue;
        }
        if (a == "_action_jump" || a == "_key_enter") {
            confirm = true;
        } else if (a == "_key_ctl_backspace") {
            input.delete_before();
        } else if (a == "_key_dl") {
            input.delete_after();
        } else if (input.handle_edit_key(event, any_class)) {
        } else if (a == "_key_string" && event.is_text) {
            // Keys typed faster than the screen is drawn arrive together; each is one key.
            for (char32_t c : event.text) {
                KeyEvent one = event;
                one.text.assign(1, c);
                if (is_answer(one, {ESCAPE_KEY, U"N"})) return std::nullopt;
                if (is_answer(one, {U"Y", U"J"})) {
                    confirm = true;
                    break;
                }
                if (charclass::is_decimal(c)) input.insert(one.text);
            }
        }
        if (!confirm) continue;
        if (input.text.empty()) return std::nullopt;
        // Any script's decimal digits count with their value ("١٢" is 12).
        long long number = 0;
        for (char32_t c : input.text) {
            number = std::min(number * 10 + u_charDigitValue(static_cast<UChar32>(c)), LINE_LIMIT);
        }
        return number;
    }
}

}  // namespace velmora
