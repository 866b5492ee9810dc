/*
 * Asks the terminal database through setupterm whether it describes a terminal, and frees the
 * loaded description again when it does.
 */
#include "fullscreen/terminal/terminal_database.hpp"

#include <ncursesw/ncurses.h>
#include <ncursesw/term.h>
#include <unistd.h>

namespace velmora {

bool terminal_is_known(const char* name) {
    int error = 0;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace velmora
