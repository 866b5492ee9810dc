// The ncurses back end of the screen; with terminal_database.cpp, the only code that talks to ncurses.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1

#include "fullscreen/terminal/ncurses_screen.hpp"

#include <langinfo.h>
#include <ncursesw/ncurses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "const/environment.hpp"
#include "domain/errors.hpp"
#include "fullscreen/terminal/terminal_database.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// What a fatal signal needs to give the terminal back. Filled before the handlers are installed
// and read only by them: endwin is not safe inside a signal handler, so the handler restores
// the saved terminal modes itself and writes the terminal's own "leave full-screen" sequences,
// prepared while the screen was set up.
struct FatalRestore {
    int fd = -1;
    bool have_modes = false;
    termios modes{};
    char bytes[512] = {};
    std::size_t length = 0;
};
FatalRestore g_restore;
volatile std::sig_atomic_t g_in_curses = 0;  // full-screen mode is on (not suspended)
volatile std::sig_atomic_t g_continued = 0;  // SIGCONT arrived
std::atomic<bool> g_screen_alive{false};

extern "C" void on_fatal_signal(int sig) {
    if (g_in_curses) {
        const char* data = g_restore.bytes;
        std::size_t left = g_restore.length;
        while (left > 0) {
            ssize_t n = ::write(g_restore.fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        if (g_restore.have_modes) ::tcsetattr(g_restore.fd, TCSANOW, &g_restore.modes);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

extern "C" void on_continue(int) { g_continued = 1; }

void append_restore(const char* text) {
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(text);
    if (g_restore.length + n > sizeof(g_restore.bytes)) return;
    std::memcpy(g_restore.bytes + g_restore.length, text, n);
    g_restore.length += n;
}

const char* terminal_string(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

/// The sequences that endwin would send, in its order: mouse off, plain attributes, a visible
/// cursor, keypad off, the normal screen.
void prepare_restore_bytes(int fd) {
    g_restore.fd = fd;
    g_restore.length = 0;
    if (const char* xm = terminal_string("XM")) {
        append_restore(tiparm(xm, 0));
    } else if (terminal_string("kmous") != nullptr) {
        append_restore("\x1b[?1000l");
    }
    append_restore(terminal_string("sgr0"));
    append_restore(terminal_string("cnorm"));
    append_restore(terminal_string("rmkx"));
    if (const char* rmcup = terminal_string("rmcup")) {
        append_restore(rmcup);
    } else {
        append_restore("\r\n");
    }
}

unsigned long mouse_state_of(mmask_t bstate) {
    unsigned long state = 0;
    if (bstate & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED)) {
        state |= MOUSE_B1_CLICKED;
    }
    if (bstate & BUTTON1_DOUBLE_CLICKED) state |= MOUSE_B1_DOUBLE_CLICKED;
    if (bstate & BUTTON1_PRESSED) state |= MOUSE_B1_PRESSED;
    if (bstate & BUTTON1_RELEASED) state |= MOUSE_B1_RELEASED;
    if (bstate & BUTTON4_PRESSED) state |= MOUSE_B4_PRESSED;
    if (bstate & BUTTON5_PRESSED) state |= MOUSE_B5_PRESSED;
    return state;
}

bool terminal_gone(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

constexpr wchar_t REPLACEMENT = 0xFFFD;

/// Descriptions that ncurses-base installs everywhere and that nearly every terminal in use
/// understands; without colors, but with cursor addressing and the usual keys.
constexpr const char* BASIC_TERMINALS[] = {"vt220", "vt100", "ansi"};

/// A screen for the terminal that TERM names. Where TERM is unset, empty or unknown to the
/// terminal database, a basic description stands in (as nano does), and a note held for the
/// end of the tool says which one.
SCREEN* open_terminal() {
    const char* term = std::getenv(TERM_ENV.data());
    bool named = term != nullptr && *term != '\0';
    // The description is looked up first on its own: a newterm that fails to find it keeps
    // memory it never gives back, where a failed lookup keeps none.
    if (named && terminal_is_known(term)) {
        if (SCREEN* screen = newterm(nullptr, stdout, stdin)) return screen;
    }
    for (const char* basic : BASIC_TERMINALS) {
        SCREEN* screen = newterm(basic, stdout, stdin);
        if (screen == nullptr) continue;
        logger.warning(named ? std::string("Unknown terminal type '") + term +
                                   "'; the basic type " + basic + " was used."
                             : std::string("TERM is unset or empty; the basic terminal type ") +
                                   basic + " was used.");
        return screen;
    }
    return nullptr;
}

}  // namespace

struct NcursesScreen::State {
    SCREEN* screen = nullptr;
    WINDOW* input = nullptr;  // a pad: reading keys from it never repaints half-drawn frames
    std::string old_ctype;
    std::optional<LoggerHold> hold;
    struct sigaction old_term {};
    struct sigaction old_hup {};
    struct sigaction old_tstp {};
    struct sigaction old_cont {};
    bool term_caught = false;
    bool hup_caught = false;
    std::vector<bool> defined_pairs;
    wchar_t replacement = REPLACEMENT;
};

namespace {

void install(int sig, void (*handler)(int), struct sigaction& old, bool keep_ignored,
             bool* caught) {
    struct sigaction current {};
    ::sigaction(sig, nullptr, &current);
    old = current;
    if (keep_ignored && current.sa_handler == SIG_IGN) return;  // nohup and the like stay
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a waiting read returns so that the reader can act
    ::sigaction(sig, &sa, nullptr);
    if (caught != nullptr) *caught = true;
}

/// ncursesw needs a character set that holds the text; the program's text is UTF-8 whatever
/// the user's locale says, so a plain ASCII locale is replaced by C.UTF-8.
std::string select_ctype() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string old = current != nullptr ? current : "C";
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
    }
    return old;
}

}  // namespace

NcursesScreen::NcursesScreen() : state_(std::make_unique<State>()) {
    if (g_screen_alive.exchange(true)) {
        throw VelmoraError("OSError", "A full-screen tool already owns the terminal.");
    }
    State& s = *state_;
    // Content written before the screen starts must reach the terminal before it is covered.
    try {
        out().flush();
    } catch (...) {
    }
    std::fflush(stdout);

    int fd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
    g_restore.have_modes = ::tcgetattr(fd, &g_restore.modes) == 0;
    s.old_ctype = select_ctype();
    s.hold.emplace();
    install(SIGTSTP, SIG_IGN, s.old_tstp, false, nullptr);
    install(SIGTERM, on_fatal_signal, s.old_term, true, &s.term_caught);
    install(SIGHUP, on_fatal_signal, s.old_hup, true, &s.hup_caught);
    install(SIGCONT, on_continue, s.old_cont, false, nullptr);

#if !NCURSES_EXT_FUNCS
    ::setenv("ESCDELAY", "25", 0);
#endif
    s.screen = open_terminal();
    if (s.screen != nullptr) s.input = newpad(1, 1);
    if (s.screen == nullptr || s.input == nullptr) {
        if (s.screen != nullptr) {
            endwin();
            delscreen(s.screen);
            s.screen = nullptr;
        }
        leave();
        const char* term = std::getenv(TERM_ENV.data());
        throw TerminalUnavailable(std::string("Could not set up the terminal (TERM=") +
                                  (term != nullptr ? term : "") + ").");
    }
    prepare_restore_bytes(fd);
    g_in_curses = 1;

    noecho();
    cbreak();
    keypad(stdscr, TRUE);
    keypad(s.input, TRUE);
#if NCURSES_EXT_FUNCS
    // Terminal multiplexers send Home and End in the VT220 form whatever TERM says; where the
    // terminal's description names other bytes for them, they would arrive as Escape and text
    // and be typed into the document.
    for (const auto& [bytes, code] : {std::pair<const char*, int>{"\033[1~", KEY_HOME},
                                      {"\033[4~", KEY_END},
                                      {"\033[7~", KEY_HOME},
                                      {"\033[8~", KEY_END}}) {
        if (key_defined(bytes) == 0) define_key(bytes, code);
    }
#endif
    mousemask(ALL_MOUSE_EVENTS, nullptr);
    mouseinterval(100);
#if NCURSES_EXT_FUNCS
    set_escdelay(25);
#endif
    if (start_color() == OK && ::has_colors()) {
        colors_ = true;
        default_colors_ = use_default_colors() == OK;
        probe_default_colors();
    }
    raw();
    if (::wcwidth(REPLACEMENT) != 1) s.replacement = L'?';
    update_size();
}

NcursesScreen::~NcursesScreen() {
    State& s = *state_;
    if (!suspended_) endwin();
    g_in_curses = 0;
    if (s.input != nullptr) delwin(s.input);
    if (s.screen != nullptr) delscreen(s.screen);
    try {
        leave();
    } catch (...) {
    }
}

void NcursesScreen::leave() {
    // Undoes what the constructor did before newterm, in reverse order; the held messages come
    // out last, on the restored terminal.
    State& s = *state_;
    ::sigaction(SIGCONT, &s.old_cont, nullptr);
    if (s.hup_caught) ::sigaction(SIGHUP, &s.old_hup, nullptr);
    if (s.term_caught) ::sigaction(SIGTERM, &s.old_term, nullptr);
    ::sigaction(SIGTSTP, &s.old_tstp, nullptr);
    g_continued = 0;
    std::setlocale(LC_CTYPE, s.old_ctype.c_str());
    g_screen_alive = false;
    s.hold.reset();
}

void NcursesScreen::probe_default_colors() {
    // A terminal may accept default colors in general and still refuse them in a pair. The probe
    // leaves its pair unmarked: a tool's palette defines the pairs its faces use.
    if (!default_colors_ || init_pair(9, COLOR_MAGENTA, -1) != OK) {
        default_colors_ = false;
        logger.debug(
            "Your terminal does not support default background color. Syntax highlighting might "
            "look weird. Consider switching to a different terminal or adjusting its settings.");
    }
}

void NcursesScreen::define_pair(int pair, int fg, int bg) {
    if (!colors_ || pair <= 0 || pair >= std::min(COLOR_PAIRS, SHRT_MAX + 1)) return;
    auto usable = [](int color, int fallback_for_default, bool default_ok) {
        if (color < 0) return default_ok ? -1 : fallback_for_default;
        // Light colors (8-15) on a terminal with eight colors become their basic form.
        if (color >= COLORS) return COLORS >= 8 ? color % 8 : color % std::max(COLORS, 1);
        return color;
    };
    short f = static_cast<short>(usable(fg, COLOR_WHITE, default_colors_));
    short b = static_cast<short>(usable(bg, COLOR_BLACK, default_colors_));
    if (init_pair(static_cast<short>(pair), f, b) != OK) return;
    std::vector<bool>& defined = state_->defined_pairs;
    if (defined.size() <= static_cast<std::size_t>(pair)) defined.resize(pair + 1);
    defined[pair] = true;
}

int NcursesScreen::pair_of(const Face& face) const {
    const std::vector<bool>& defined = state_->defined_pairs;
    if (!colors_ || face.pair <= 0 || static_cast<std::size_t>(face.pair) >= defined.size() ||
        !defined[face.pair]) {
        return 0;  // without colors, or for a pair never defined, the cell stays plain
    }
    return face.pair;
}

namespace {
attr_t attributes_of(const Face& face) {
    attr_t attr = A_NORMAL;
    if (face.bold) attr |= A_BOLD;
    if (face.reverse) attr |= A_REVERSE;
    if (face.underline) attr |= A_UNDERLINE;
    return attr;
}
}  // namespace

void NcursesScreen::draw(int row, int col, std::string_view text, Face face) {
    if (row < 0 || row >= rows_) return;
    attr_t attr = attributes_of(face);
    short pair = static_cast<short>(pair_of(face));
    std::size_t pos = 0;
    for (int c = col; pos < text.size() && c < columns_; ++c) {
        std::size_t length = 0;
        char32_t ch = utf8::decode_at(text, pos, length);
        pos += length;
        if (c < 0) continue;
        wchar_t cell[2] = {static_cast<wchar_t>(ch), 0};
        if (ch < 0x20 || ch >= 0x7F) {
            if (ch > 0x10FFFF || ::wcwidth(cell[0]) != 1) cell[0] = state_->replacement;
        }
        cchar_t cc;
        setcchar(&cc, cell, attr, pair, nullptr);
        mvwadd_wch(stdscr, row, c, &cc);  // ERR in the last cell of the screen is harmless
    }
}

void NcursesScreen::recolor(int row, int col, int count, Face face) {
    if (row < 0 || row >= rows_ || count <= 0) return;
    long long end = std::min<long long>(static_cast<long long>(col) + count, columns_);
    int start = std::max(col, 0);
    if (start >= end) return;
    mvwchgat(stdscr, row, start, static_cast<int>(end - start), attributes_of(face),
             static_cast<short>(pair_of(face)), nullptr);
}

void NcursesScreen::clear_to_eol(int row, int col) {
    if (row < 0 || row >= rows_ || col >= columns_) return;
    wmove(stdscr, row, std::max(col, 0));
    wclrtoeol(stdscr);
}

void NcursesScreen::clear() { werase(stdscr); }

void NcursesScreen::move_cursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
}

void NcursesScreen::show_cursor(bool visible) {
    cursor_visible_ = visible;
    if (!suspended_) curs_set(visible ? 1 : 0);
}

void NcursesScreen::refresh() {
    if (suspended_) return;
    if (rows_ > 0 && columns_ > 0) {
        wmove(stdscr, std::clamp(cursor_row_, 0, rows_ - 1),
              std::clamp(cursor_col_, 0, columns_ - 1));
    }
    wrefresh(stdscr);
}

std::optional<KeyInput> NcursesScreen::read_key(int timeout_ms) {
    for (;;) {
        check_interrupt();
        if (g_continued) {
            g_continued = 0;
            if (!suspended_) {
                // Stopped and continued from outside: the shell had the terminal meanwhile.
                endwin();
                enter();
                update_size();
                return KeyInput{.is_code = true, .code = SCREEN_KEY_RESIZE, .ch = 0};
            }
        }
        wtimeout(state_->input, timeout_ms < 0 ? -1 : timeout_ms);
        wint_t wch = 0;
        errno = 0;
        int rc = wget_wch(state_->input, &wch);
        if (rc == KEY_CODE_YES) {
            int code = static_cast<int>(wch);
            if (code == KEY_RESIZE) {
                update_size();
            } else if (code == KEY_MOUSE) {
                MEVENT event{};
                mouse_.reset();
                if (getmouse(&event) == OK) {
                    mouse_ = MouseEvent{.x = event.x,
                                        .y = event.y,
                                        .state = mouse_state_of(event.bstate),
                                        .raw_state = static_cast<unsigned long>(event.bstate)};
                }
            }
            return KeyInput{.is_code = true, .code = code, .ch = 0};
        }
        if (rc == OK)
            return KeyInput{.is_code = false, .code = 0, .ch = static_cast<char32_t>(wch)};
        int error = errno;
        check_interrupt();
        if (g_continued) continue;
        // A read that failed because the terminal went away is no time-out: the tool must end
        // instead of polling a dead terminal.
        bool gone = error != EINTR && terminal_gone(STDIN_FILENO);
        if (timeout_ms >= 0 && !gone) return std::nullopt;
        if (gone) {
            throw VelmoraError("OSError", "The terminal is gone.");
        }
    }
}

std::string NcursesScreen::key_name(int code) const {
    const char* name = keyname(code);
    return name != nullptr ? std::string(name) : std::string();
}

void NcursesScreen::update_size() {
    if (suspended_) return;
    rows_ = std::max(getmaxy(stdscr), 0);
    columns_ = std::max(getmaxx(stdscr), 0);
    // The next refresh repaints every cell: after a resize the terminal's own idea of what is
    // on screen cannot be trusted.
    clearok(curscr, TRUE);
}

void NcursesScreen::enter() {
    clearok(curscr, TRUE);
    wrefresh(stdscr);  // after endwin this takes the terminal back
    mousemask(ALL_MOUSE_EVENTS, nullptr);
    curs_set(cursor_visible_ ? 1 : 0);
    g_in_curses = 1;
}

void NcursesScreen::suspend() {
    if (suspended_) return;
    endwin();
    g_in_curses = 0;
    suspended_ = true;
    state_->hold.reset();  // messages of the tool so far go out now, in order
}

void NcursesScreen::resume() {
    if (!suspended_) return;
    state_->hold.emplace();
    suspended_ = false;
    g_continued = 0;
    enter();
    update_size();
}

void NcursesScreen::bell() {
    if (!suspended_) beep();
}

}  // namespace velmora
