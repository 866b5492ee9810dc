#include "fullscreen/prompts/prompt_runner.hpp"

namespace velmora {

bool run_prompt(PromptInput& input, const PromptHooks& hooks) {
    for (;;) {
        hooks.draw(input);
        KeyEvent event = hooks.next_key();
        const std::string& a = event.action;
        if (a == "_action_quit" || a == "_action_interrupt") return false;
        if (hooks.own_key) {
            if (std::optional<PromptStep> step = hooks.own_key(a, input)) {
                if (*step == PromptStep::CANCEL) return false;
                continue;
            }
        }
        if (a == "_action_paste") {
            if (hooks.paste) {
                if (std::optional<std::u32string> pasted = hooks.paste()) input.append(*pasted);
            }
            continue;
        }
        if (a == hooks.confirm_action || a == "_key_enter") {
            if (hooks.confirm(input)) return true;
            continue;
        }
        if (input.handle_edit_key(event, hooks.same_class)) continue;
        if (a == "_key_string" && event.is_text) {
            PromptStep step = hooks.typed(input, event.text);
            if (step == PromptStep::CANCEL) return false;
            if (step == PromptStep::CONFIRM && hooks.confirm(input)) return true;
        }
    }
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
