/*
 * Reads a line number on the message line by filling in run_prompt's hooks. The question hooks
 * draw the prompt and give the keys. Typed text keeps only decimal digits and may also answer the
 * question. The confirmed digits are then folded into a number capped at LINE_LIMIT.
 */
#include "fullscreen/prompts/line_jump_prompt.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "fullscreen/keys/key_map.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "service/text/char_class.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

/// More lines than any file holds; longer inputs stop growing here.
constexpr long long LINE_LIMIT = 1LL << 50;

// Tests the Unicode general category, so digits of any script pass; pasted text is filtered with
// this test.
bool is_digit_char(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

}  // namespace

std::optional<long long> ask_line_number(const QuestionHooks& hooks,
                                         const std::function<std::optional<std::string>()>& paste) {
    PromptInput input;
    PromptHooks prompt;
    prompt.draw = [&hooks](const PromptInput& in) {
        hooks.show(in.render("Confirm: [y]es, [n]o - Jump to line: "));
    };
    prompt.next_key = hooks.next_key;
    prompt.confirm_action = "_action_jump";
    // Every confirmation ends the prompt; an empty text becomes nullopt only after run_prompt
    // returns.
    prompt.confirm = [](PromptInput&) { return true; };
    prompt.paste = [&paste]() -> std::optional<std::u32string> {
        std::optional<std::string> pasted = paste ? paste() : std::nullopt;
        if (!pasted) return std::nullopt;
        std::u32string digits;
        // All but decimal digits is dropped, so a pasted "1,234" gives "1234", which run_prompt
        // appends at the end of the text.
        for (char32_t c : to_u32(*pasted)) {
            if (is_digit_char(c)) digits.push_back(c);
        }
        return digits;
    };
    // own_key takes Ctrl+Backspace and Ctrl+Delete before handle_edit_key sees them, so this class
    // never decides a deletion run.
    prompt.same_class = [](char32_t) { return true; };
    prompt.own_key = number_deletion_key;
    prompt.typed = [](PromptInput& in, const std::u32string& text) {
        // Keys typed faster than the screen is drawn arrive together; each is one key.
        for (char32_t c : text) {
            KeyEvent one;
            one.is_text = true;
            one.text.assign(1, c);
            // is_answer ignores case, so "n" cancels and "y" or "j" confirm. Digits earlier in the
            // same batch are already inserted when the answer is reached.
            if (is_answer(one, {ESCAPE_KEY, U"N"})) return PromptStep::CANCEL;
            if (is_answer(one, {U"Y", U"J"})) return PromptStep::CONFIRM;
            // Other characters are dropped.
            if (charclass::is_decimal(c)) in.insert(one.text);
        }
        return PromptStep::KEEP;
    };
    if (!run_prompt(input, prompt)) return std::nullopt;
    if (input.text.empty()) return std::nullopt;
    // Any script's decimal digits count with their value ("١٢" is 12).
    long long number = 0;
    for (char32_t c : input.text) {
        // std::min caps every step, so a long run of digits stays at LINE_LIMIT instead of growing
        // further. For example, "١٢" gives 1 * 10 + 2 = 12.
        number = std::min(number * 10 + u_charDigitValue(static_cast<UChar32>(c)), LINE_LIMIT);
    }
    return number;
}

}  // namespace velmora
