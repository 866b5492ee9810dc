/*
 * Builds, on the first call, the table of environment variables and what each one changes, in the
 * order the manual lists them. Rows name a variable through the header's constants where one
 * exists, and by literal text for variables that are only passed on to the programs that -c
 * starts.
 */
#include "const/environment.hpp"

namespace velmora {

const std::vector<EnvironmentVariable>& environment_variables() {
    // The function-local static is built once and then shared, so the returned reference stays
    // valid for the whole run. Rows without flags keep the defaults true, true and appear in both
    // manuals. TERM has two rows: the first (true, false) appears only in the manual of vlx and
    // the second (false, true) only in that of vlxs, so each manual shows one TERM entry. LINES
    // (true, false) is listed only for vlx.
    static const std::vector<EnvironmentVariable> table = {
        {CONFIG_DIR_ENV,
         "When set and not empty, the configuration directory is \"velmora\" inside this "
         "directory (a leading \"~\" is expanded)."},
        {XDG_CONFIG_HOME_ENV,
         "When set and not empty (and VELMORA_CONFIG_DIR is not), the configuration directory is "
         "\"velmora\" inside this directory; otherwise it is ~/.config/velmora."},
        {UPDATE_URL_ENV,
         "The address of the package index's metadata document that the update check after the "
         "help and the version text reads; \"{package}\" stands for the package name. \"off\" or "
         "the empty text switches the check off."},
        {NO_COLOR_ENV,
         "When set and not empty, output and messages are not colored, as with --nocolor. The "
         "stored color settings are kept and can still be changed with --cconfig."},
        {TERM_ENV,
         "\"dumb\" turns colors off as NO_COLOR does. The full-screen tools (-!, -#, -?) draw "
         "for the terminal type it names; when it is unset, empty or unknown to the terminal "
         "database they use the basic terminal type vt220 instead and say so on standard error "
         "when they end.",
         true, false},
        {TERM_ENV, "\"dumb\" turns colors off as NO_COLOR does.", false, true},
        {TMUX_ENV,
         "When set and not empty, -c wraps the OSC 52 clipboard sequence in tmux's passthrough "
         "form."},
        {"DISPLAY",
         "Not read by the program itself but passed on to the clipboard programs of -c: xclip "
         "and xsel need it to reach an X server."},
        {"WAYLAND_DISPLAY",
         "Not read by the program itself but passed on to the clipboard programs of -c: wl-copy "
         "and wl-paste need it to reach a Wayland compositor."},
        {COLUMNS_ENV,
         "A positive number is the width of the byte visualizations and of the pager (-M) in "
         "place of the terminal's, and the width of the progress bar where standard error is no "
         "terminal."},
        {LINES_ENV, "A positive number is the height of the pager (-M) in place of the terminal's.",
         true, false},
        {HOME_ENV,
         "The home directory: \"~\" in file names and the default configuration directory."},
        {"PATH",
         "Where the clipboard programs (xclip, xsel, wl-copy, wl-paste), git and file(1) are "
         "looked "
         "up."},
        {"TMPDIR",
         "The folder for temporary files (copies of standard input and of pipes); /tmp when "
         "unset."},
    };
    return table;
}

}  // namespace velmora
