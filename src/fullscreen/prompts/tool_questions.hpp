#pragma once
// The questions the editors ask before they lose changes: "Save changes?" on quitting,
// "Reload File?" before reading the file again (both on the message line), and, after a failure
// or ^D has ended the screen, whether to save on the plain terminal.

#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"

namespace velmora {

/// Whether the key is typed text that reads as one of `answers` once upper-cased.
bool is_answer(const KeyEvent& event, std::initializer_list<std::u32string_view> answers);

/// Escape, as typed text.
inline constexpr std::u32string_view ESCAPE_KEY = U"\x1b";

/// "Save changes? [y]es, [n]o; Abort? ESC", asked while `unsaved()` holds. `save` saves and
/// returns false when the tool gives up saving (the question then ends without). Escape calls
/// `cancel_switch` and keeps the tool running. True when the tool keeps running.
bool ask_to_save_changes(const QuestionHooks& hooks, const std::function<bool()>& unsaved,
                         const std::function<bool()>& save,
                         const std::function<void()>& cancel_switch);

/// "Reload File? [y]es, [n]o; Abort? ESC"; true when the answer was yes (or ^R again).
bool ask_to_reload(const QuestionHooks& hooks);

/// After a failure or ^D has ended the screen of a tool with unsaved changes: asks on the plain
/// terminal whether to save, saves through `save` (true when everything is saved then), says
/// how that went, and lets the failure travel on. Without unsaved changes it travels on at once.
[[noreturn]] void recover_unsaved_changes(bool unsaved, const std::function<bool()>& save,
                                          const std::exception_ptr& failure);

}  // namespace velmora
