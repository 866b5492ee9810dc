/*
 * Reads and writes the settings file for both configuration classes and supplies the prompts, line
 * input and menu arithmetic their dialogs use. load_document sets write_blocked when the file
 * exists but cannot be read, and write_document then refuses, so such a file is never replaced by
 * an empty document. Output goes through out(); read_line flushes it before waiting so a pending
 * prompt is visible.
 */
#include "persistence/config_io.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <sstream>
#include <variant>

#include "domain/errors.hpp"
#include "persistence/atomic_file.hpp"
#include "persistence/config_dir.hpp"
#include "service/io/interrupt.hpp"
#include "service/status/logger.hpp"
#include "service/io/output.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8.hpp"

namespace velmora::config_io {

std::filesystem::path settings_file_path() {
    std::filesystem::path path = xdg_config({"vlx.config"}, true);
    std::error_code ec;
    // If the path cannot be made absolute, the path as built is returned.
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full;
}

LoadedDocument load_document(const std::filesystem::path& path) {
    LoadedDocument loaded;
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an empty one; one we may not read must not be overwritten either.
        loaded.write_blocked = errno != ENOENT;
        return loaded;
    }
    struct stat st {};
    // A directory, FIFO or other non-regular file counts as unreadable and blocks writing.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[1 << 14];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Interrupted reads are retried; any other read error blocks writing, and a zero-byte read
        // ends the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        loaded.write_blocked = true;
        return loaded;
    }
    auto parsed = IniDocument::parse(text);
    // A parse error ends the run before anything is written, so the file stays as it is.
    if (const auto* error = std::get_if<IniParseError>(&parsed)) {
        logger.error("Could not read config file:\n\t" + visible_form(path.string()) + ", line " +
                     std::to_string(error->line) + ": " + error->reason);
        throw ExitRequest(1);
    }
    loaded.document = std::move(std::get<IniDocument>(parsed));
    return loaded;
}

bool write_document(const IniDocument& document, const std::filesystem::path& path,
                    bool write_blocked) {
    // The || short-circuits: a blocked write is never attempted, and a true result from
    // write_file_atomically is treated as failure.
    if (write_blocked || write_file_atomically(path, document.serialize())) {
        logger.error("Could not write to config file:\n\t" + visible_form(path.string()));
        return false;
    }
    print_line("Successfully updated config file:\n\t" + path.string());
    return true;
}

std::optional<std::string> read_line(int fd) {
    out().flush();
    std::string line;
    bool any = false;
    while (true) {
        char c;
        // One byte at a time, so nothing after the newline is taken from fd and the next call
        // starts on the next line.
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) {
                // check_interrupt is where a Ctrl+C surfaces as KeyboardInterrupt; otherwise the
                // read is retried.
                check_interrupt();
                continue;
            }
            break;  // a read error ends the input like its end
        }
        if (n == 0) break;
        // any separates an empty line ("\n" gives "") from end of input (nullopt); a last line
        // without a newline is still returned.
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    // Removes the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void prompt(std::string_view text) {
    out().write(text);
    out().flush();
}

void print_line(std::string_view text) {
    out().write(text);
    out().put('\n');
}

int terminal_columns() {
    // The menus go to standard output, so its terminal decides.
    winsize ws{};
    // Falls back to 80 when the ioctl fails, e.g. when standard output is not a terminal.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::optional<unsigned long long> parse_digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    constexpr unsigned long long MAX = std::numeric_limits<unsigned long long>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        unsigned d = static_cast<unsigned>(c - '0');
        // The test avoids overflow: a value that would exceed the maximum becomes the maximum, and
        // stays there for later digits.
        value = value > (MAX - d) / 10 ? MAX : value * 10 + d;
    }
    return value;
}

std::size_t digit_count(std::size_t n) {
    std::size_t digits = 1;
    // 0 has one digit, 100 has three.
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

std::string strip_outer_chars(std::string_view text) {
    // "\"ab\"" has four code points and gives "ab"; "\"\"" has two and gives empty text.
    if (utf8::char_count(text) < 3) return {};
    std::size_t first = 1;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace velmora::config_io
