#include "service/clipboard/terminal_clipboard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "const/environment.hpp"
#include "service/format/base64.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"

namespace velmora {

namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';

std::optional<int> g_test_terminal;

/// The terminal to write to, and whether the descriptor was opened here (and must be closed).
std::pair<int, bool> terminal_fd() {
    if (g_test_terminal) return {*g_test_terminal, false};
    if (::isatty(STDERR_FILENO)) return {STDERR_FILENO, false};
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return {fd, fd >= 0};
}

}  // namespace

std::string osc52_sequence(std::string_view text, bool tmux) {
    std::string sequence;
    sequence += ESC;
    sequence += "]52;c;";
    sequence += encode_base64(text);
    sequence += BEL;
    if (!tmux) return sequence;
    std::string wrapped;
    wrapped += ESC;
    wrapped += "Ptmux;";
    for (char c : sequence) {
        if (c == ESC) wrapped += ESC;
        wrapped += c;
    }
    wrapped += ESC;
    wrapped += '\\';
    return wrapped;
}

TerminalCopy copy_through_terminal(std::string_view text) {
    auto [fd, opened] = terminal_fd();
    if (fd < 0) return TerminalCopy::NO_TERMINAL;
    TerminalCopy result = TerminalCopy::TOO_LARGE;
    if (text.size() <= TERMINAL_CLIPBOARD_LIMIT) {
        const char* tmux = std::getenv(TMUX_ENV.data());
        std::string sequence = osc52_sequence(text, tmux != nullptr && *tmux != '\0');
        // Content still buffered for the same terminal goes first, so that the sequence never
        // lands inside a character or an escape sequence of the output.
        try {
            if (out().is_terminal()) out().flush();
        } catch (...) {
        }
        result = io_posix::write_all(fd, sequence) ? TerminalCopy::COPIED : TerminalCopy::FAILED;
    }
    if (opened) ::close(fd);
    return result;
}

void set_terminal_for_tests(std::optional<int> fd) { g_test_terminal = fd; }

}  // namespace velmora
