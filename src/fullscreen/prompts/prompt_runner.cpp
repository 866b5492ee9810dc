/*
 * Runs a prompt by checking each key in a fixed order: quit or interrupt, the prompt's own keys,
 * paste, confirmation, the shared edit keys, then typed text. The first match handles the key and
 * the loop redraws. free_text_hooks and number_deletion_key supply parts of the hooks that prompts
 * combine with their own drawing and confirmation.
 */
#include "fullscreen/prompts/prompt_runner.hpp"

#include <utility>

#include "service/clipboard/clipboard.hpp"
#include "service/text/char_class.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

bool run_prompt(PromptInput& input, const PromptHooks& hooks) {
    for (;;) {
        hooks.draw(input);
        KeyEvent event = hooks.next_key();
        const std::string& a = event.action;
        // Checked before own_key, so no prompt can take over quit or interrupt.
        if (a == "_action_quit" || a == "_action_interrupt") return false;
        if (hooks.own_key) {
            if (std::optional<PromptStep> step = hooks.own_key(a, input)) {
                if (*step == PromptStep::CANCEL) return false;
                // An own key's KEEP or CONFIRM only redraws; only CANCEL ends the prompt.
                continue;
            }
        }
        if (a == "_action_paste") {
            if (hooks.paste) {
                if (std::optional<std::u32string> pasted = hooks.paste()) input.append(*pasted);
            }
            continue;
        }
        // When confirm returns false, the loop goes on with the text unchanged.
        if (a == hooks.confirm_action || a == "_key_enter") {
            if (hooks.confirm(input)) return true;
            continue;
        }
        if (input.handle_edit_key(event, hooks.same_class)) continue;
        // Keys that match none of the above are ignored and the prompt is redrawn.
        if (a == "_key_string" && event.is_text) {
            PromptStep step = hooks.typed(input, event.text);
            if (step == PromptStep::CANCEL) return false;
            // A CONFIRM from typed text still passes through confirm, which may refuse it.
            if (step == PromptStep::CONFIRM && hooks.confirm(input)) return true;
        }
    }
}

PromptHooks free_text_hooks(std::function<KeyEvent()> next_key) {
    PromptHooks hooks;
    hooks.next_key = std::move(next_key);
    hooks.paste = []() -> std::optional<std::u32string> {
        if (std::optional<std::string> pasted = Clipboard::get()) return to_u32(*pasted);
        return std::nullopt;
    };
    hooks.same_class = charclass::is_alnum;
    hooks.typed = [](PromptInput& input, const std::u32string& text) {
        // Only a batch that is exactly ESC cancels; an ESC inside longer typed text is inserted
        // like any other character.
        if (text == U"\x1b") return PromptStep::CANCEL;
        input.insert(text);
        return PromptStep::KEEP;
    };
    return hooks;
}

std::optional<PromptStep> number_deletion_key(const std::string& action, PromptInput& input) {
    if (action == "_key_ctl_backspace") {
        input.delete_before();
    } else if (action == "_key_dl") {
        input.delete_after();
    } else {
        return std::nullopt;
    }
    return PromptStep::KEEP;
}

}  // namespace velmora
