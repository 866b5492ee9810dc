#pragma once
// The loop of the tools' text prompts (find, replace, insert): draw the prompt line, read a key,
// and hand it to the part that is the prompt's own. Quit and ^D cancel, a paste adds text at the
// end, Enter or the prompt's own key confirms, the editing keys change the text, and typed text
// goes to the prompt to keep what fits.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/prompts/prompt_input.hpp"

namespace velmora {

/// What a key did to a prompt: kept it open, cancelled it, or confirmed it (a typed "y").
enum class PromptStep { KEEP, CANCEL, CONFIRM };

struct PromptHooks {
    /// Draws the prompt line with the text typed so far (and the error row).
    std::function<void(const PromptInput&)> draw;
    std::function<KeyEvent()> next_key;
    /// The action that confirms, as Enter does (the key that opened the prompt).
    std::string_view confirm_action;
    /// Runs on a confirmation: true ends the prompt; false keeps it open (with an error to show).
    std::function<bool(PromptInput&)> confirm;
    /// The text a paste adds, already filtered to what the prompt takes; nullopt adds nothing.
    std::function<std::optional<std::u32string>()> paste;
    /// The class of characters that Ctrl+Backspace and Ctrl+Delete remove runs of.
    PromptInput::CharClass same_class;
    /// Takes typed text into the input (or not); CANCEL for an escape, CONFIRM for a typed answer
    /// that confirms.
    std::function<PromptStep(PromptInput&, const std::u32string&)> typed;
    /// The prompt's own keys (a mode switch, say), looked at before the others; nullopt when
    /// `action` is not one of them.
    std::function<std::optional<PromptStep>(const std::string& action, PromptInput&)> own_key;
};

/// Runs the prompt until it is confirmed (true) or cancelled (false).
bool run_prompt(PromptInput& input, const PromptHooks& hooks);

/// What a message-line question needs from its tool.
struct QuestionHooks {
    /// Draws the question on the message line.
    std::function<void(const std::string&)> show;
    /// The next key; resize and background are already handled by the tool.
    std::function<KeyEvent()> next_key;
};

/// The loop of a one-key question on the message line: shows `question`, reads a key and lets
/// `answer` read it; a key that answers nothing asks again.
template <typename Answer, typename ReadAnswer>
Answer run_question(const QuestionHooks& hooks, const std::string& question,
                    const ReadAnswer& answer) {
    for (;;) {
        hooks.show(question);
        if (std::optional<Answer> given = answer(hooks.next_key())) return *given;
    }
}

/// Hooks for a prompt of free text reading keys with `next_key`: a paste taken as it is from the
/// clipboard, runs of letters and digits for the word keys, typed text kept whole (ESC alone
/// cancels). The prompt adds its line, its confirmation and its own keys.
PromptHooks free_text_hooks(std::function<KeyEvent()> next_key);

/// The own keys of the number prompts, whose text has no words: Ctrl+Backspace and Ctrl+Delete
/// delete all before or after the cursor.
std::optional<PromptStep> number_deletion_key(const std::string& action, PromptInput& input);

}  // namespace velmora
