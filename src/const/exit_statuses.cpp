/*
 * Builds, once, the table of exit statuses that the manual prints, with several rows per status.
 * Rows flagged true, false appear only for vlx, rows flagged false, true only for vlxs, and the
 * rest for both.
 */
#include "const/exit_statuses.hpp"

namespace velmora {

const std::vector<ExitStatusRow>& exit_statuses() {
    // The static local is built on the first call and the same vector is returned afterwards. Each
    // row's status is text, which lets the "128+N" row stand beside the plain numbers.
    static const std::vector<ExitStatusRow> table = {
        {"0",
         "Normal end, also when a report or a full-screen tool handled the input, when \"vlx fg\" "
         "found no saved view, or when a full-screen tool was closed with ^D.",
         true, false},
        {"0", "Normal end: ^D, !exit or the end of piped input.", false, true},
        {"0", "Help, version or a settings command."},
        {"0", "The user quit the pager.", true, false},
        {"1",
         "A failure that was reported (with or without --debug), an interrupt by Ctrl+C "
         "included, or a failure while reporting it."},
        {"1", "The output was closed early (a broken pipe)."},
        {"1", "An invalid value in the settings file."},
        {"1",
         "A failure while the program loads (for example an unusable configuration directory)."},
        {"128+N", "The program was ended by signal N (for example 143 for SIGTERM)."},
    };
    return table;
}

}  // namespace velmora
