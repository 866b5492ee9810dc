#pragma once
// One full-screen session on the terminal: the screen is set up, the tool runs on it, and the
// terminal is given back before anything else happens, also when the tool failed.

#include <exception>
#include <functional>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

/// Runs `body` on a fresh terminal screen; the failure that ended it, if any, is returned after
/// the terminal was restored. A terminal that cannot be set up throws at once.
std::exception_ptr run_on_terminal(const std::function<void(Screen&)>& body);

}  // namespace velmora
