#pragma once
// The "Jump to line" prompt of the text editor and the diff viewer: decimal digits of any
// script, confirmed by Enter, ^E, "y" or "j" and cancelled by "n", Escape, ^Q or ^D.

#include <functional>
#include <optional>
#include <string>

#include "fullscreen/prompts/tool_questions.hpp"

namespace velmora {

/// The line number typed (capped far above any file's line count), or nullopt when the prompt
/// was cancelled or confirmed empty. `paste` gives the clipboard's text for ^V; without it ^V
/// does nothing.
std::optional<long long> ask_line_number(
    const QuestionHooks& hooks, const std::function<std::optional<std::string>()>& paste = nullptr);

}  // namespace velmora
