/*
 * Runs the body on an NcursesScreen and catches whatever it throws. The exception is returned only
 * after the screen is destroyed at the end of the function.
 */
#include "fullscreen/terminal/terminal_session.hpp"

#include "fullscreen/terminal/ncurses_screen.hpp"

namespace velmora {

std::exception_ptr run_on_terminal(const std::function<void(Screen&)>& body) {
    std::exception_ptr failure;
    NcursesScreen screen;
    try {
        body(screen);
    } catch (...) {
        failure = std::current_exception();
    }
    return failure;
}

}  // namespace velmora
