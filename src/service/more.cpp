/*
 * A pager that shows lines one screen at a time. After each page, a prompt with a progress bar
 * reads a command: help, quit, next file, line number, step down, skip or jump. Lines are given up
 * front or pulled lazily from a LineReader. load_until reads only as far as the current position
 * plus a page, and load_all reads the rest when printing everything or jumping from the end. Page
 * geometry and prompt colours are static, shared by every More, and step_through refreshes the
 * geometry from the terminal through set_flags. When output is not a terminal, everything is
 * printed without pausing.
 */
#include "service/more.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "const/environment.hpp"
#include "const/escapecodes.hpp"
#include "domain/errors.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"

namespace velmora {

// step_length 0 means that pages after the first are a full screen high.
long long More::step_length = 0;
long long More::t_width = 120;
long long More::t_height = 28;
std::string More::COLOR;
std::string More::COLOR_RESET;

namespace {

const char* const HELP_LINES[] = {
    "H HELP       display this help message", "Q QUIT       quit",
    "N NEXT       skip to next file",         "L LINE       display current line number",
    "D DOWN <x>   step x lines down",         "S SKIP <x>   skip x lines",
    "J JUMP <x>   jump to line x",
};

// Accepts only a whole positive decimal. Values such as "80x", "0" or "-5" give 0, which callers
// treat as unset.
long long env_number(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return 0;
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    return (end != v && *end == '\0' && n > 0) ? n : 0;
}

/// Columns and lines of the terminal: COLUMNS/LINES first, then the terminal, else 80x24.
std::pair<long long, long long> terminal_size() {
    long long columns = env_number(COLUMNS_ENV.data());
    long long lines = env_number(LINES_ENV.data());
    if (columns == 0 || lines == 0) {
        winsize ws{};
        // Asks the terminal on standard output only for the dimensions still missing, so an
        // environment variable wins over the terminal.
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            if (columns == 0) columns = ws.ws_col;
            if (lines == 0) lines = ws.ws_row;
        }
    }
    return {columns > 0 ? columns : 80, lines > 0 ? lines : 24};
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Answers are compared in upper case, so "quit", "Quit" and "QUIT" are the same command.
std::string upper_trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r\n\f\v");
    std::string t = s.substr(a, b - a + 1);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}

/// The number after a step, skip or jump command word; nullopt when it cannot be read.
std::optional<long long> command_number(const std::string& rest, long long if_empty, std::string& shown) {
    std::string t = rest;
    std::size_t a = t.find_first_not_of(" \t");
    t = a == std::string::npos ? "" : t.substr(a, t.find_last_not_of(" \t") - a + 1);
    shown = t;
    // An empty number takes the caller's default, and shown stays empty for the error message.
    if (t.empty()) return if_empty;
    // One leading sign is allowed, but a sign alone is rejected.
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (std::size_t j = i; j < t.size(); ++j) {
        if (t[j] < '0' || t[j] > '9') return std::nullopt;
    }
    // stoll throws on overflow, for example with twenty digits, which counts as unreadable.
    try {
        return std::stoll(t);
    } catch (...) {
        return std::nullopt;
    }
}

// Strips the whole command word when the answer starts with it, else only its first letter. "DOWN
// 5" and "D 5" both leave " 5", while "DX" leaves "X", which is then rejected.
std::string after_word(const std::string& answer, const std::string& word) {
    if (answer.rfind(word, 0) == 0) return answer.substr(word.size());
    return answer.substr(1);
}

}  // namespace

More::More(std::vector<std::string> lines) : lines_(std::move(lines)) {}

void More::add_lines(const std::vector<std::string>& lines) { lines_.insert(lines_.end(), lines.begin(), lines.end()); }

void More::set_flags(long long step) {
    step_length = step;
    auto [columns, lines] = terminal_size();
    t_width = std::max(1LL, columns);
    // Two lines are kept back for the progress bar and the prompt, and at least one line is always
    // left for text.
    t_height = std::max(1LL, lines - 2);
}

void More::set_colors(const ColorDic& colors) {
    COLOR = colors[CKW::MORE_LESS_PROMPT];
    COLOR_RESET = colors[CKW::RESET_ALL];
}

void More::lazy_load_file(const std::string& path, std::string_view encoding, ErrorMode errors) {
    reader_ = std::make_unique<LineReader>(path, encoding, errors);
    // Reads only the first screen; later lines are read as paging reaches them.
    load_until(static_cast<std::size_t>(t_height));
}

void More::load_until(std::size_t count) {
    // Stops at count lines or at the end of input. The reader is dropped at the end, so later
    // calls do nothing.
    while (reader_ && lines_.size() < count) {
        std::optional<std::string> line = reader_->next();
        if (!line) {
            reader_.reset();
            break;
        }
        lines_.push_back(std::move(*line));
    }
}

// The largest size_t means no limit, so all remaining lines are read.
void More::load_all() { load_until(static_cast<std::size_t>(-1)); }

// Splits a line into screen rows of t_width columns, counting one column per character and taking
// each UTF-8 sequence's length from its lead byte. For example, with t_width 4, "abcdef" gives
// "abcd" and "ef".
std::vector<std::string> More::yield_parts(const std::string& line) {
    // An empty line still takes one empty row.
    if (line.empty()) return {""};
    std::vector<std::string> parts;
    std::string part;
    long long width = 0;
    for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b) {
            // an escape sequence runs up to and including the next letter; it has no width
            std::size_t j = i + 1;
            while (j < line.size() && !is_ascii_letter(line[j])) ++j;
            std::size_t end = std::min(line.size(), j + 1);
            part.append(line, i, end - i);
            i = end;
            continue;
        }
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A new row starts only when another visible character arrives. A line of exactly t_width
        // characters therefore makes one row, and escape sequences after its last character stay
        // on that row.
        if (width == t_width) {
            parts.push_back(std::move(part));
            part.clear();
            width = 0;
        }
        // A sequence cut short by the end of the line is copied only as far as the line goes.
        part.append(line, i, std::min(len, line.size() - i));
        ++width;
        i += len;
    }
    parts.push_back(std::move(part));
    return parts;
}

void More::print_all() {
    load_all();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out().put('\n');
        out().write(lines_[i]);
    }
    out().put('\n');
    out().flush();
}

// Draws a bar filled in proportion to the percentage and writes the prompt on the line above it,
// then reads an answer. Afterwards it erases the prompt, the bar and clear_size earlier lines,
// such as the help text.
std::string More::pause_output(long long percentage, const std::string& info, int clear_size) {
    std::string bar;
    if (t_width < 7) {
        bar.assign(static_cast<std::size_t>(t_width), '-');
    } else {
        // Centres the name in the bar. With t_width 20 this gives 6 dashes, the 7 letters and then
        // 7 dashes.
        bar.assign(static_cast<std::size_t>((t_width - 7) / 2), '-');
        bar += "velmora";
        bar.append(static_cast<std::size_t>(t_width) - bar.size(), '-');
    }
    // The coloured share of the bar: at 50%, 10 of 20 characters.
    std::size_t done = bar.size() * static_cast<std::size_t>(std::clamp(percentage, 0LL, 100LL)) / 100;
    char pct[8];
    std::snprintf(pct, sizeof pct, "%2lld", percentage);
    out().write("\n" + COLOR + bar.substr(0, done) + COLOR_RESET + bar.substr(done));
    out().write(CURSOR_START_ABOVE_1);
    out().write(COLOR + "-- More (" + pct + "%)" + (info.empty() ? "" : "[" + info + "]") + " -- " + COLOR_RESET);
    out().flush();
    std::optional<std::string> answer = IoHelper::read_terminal_line();
    bool interrupted = interrupt_pending();
    // When no line was typed on a terminal, no newline was echoed, so one is written to leave the
    // cursor where the erase below expects it.
    if (interrupted || !::isatty(STDIN_FILENO) || !answer) out().put('\n');
    std::string erase(ERASE_LINE);
    erase += CURSOR_START_ABOVE_1;
    erase += ERASE_LINE;
    for (int i = 0; i < clear_size; ++i) {
        erase += CURSOR_START_ABOVE_1;
        erase += ERASE_LINE;
    }
    out().write(erase);
    out().flush();
    // The interrupt check comes after the erase, so the screen is tidied first.
    check_interrupt();
    return answer ? upper_trimmed(*answer) : "";
}

void More::step_through() {
    if (!out().is_terminal()) {
        print_all();
        return;
    }
    set_flags(step_length);
    long long index = 0;
    long long page_size = t_height;
    // The page size used after the first page: step_length when it was set, else a full screen.
    long long after_first = step_length > 0 ? step_length : t_height;
    bool first_page = true;
    bool temporary_page = false;
    long long count = 0;
    long long skip = 0;
    int clear_size = 0;
    load_until(static_cast<std::size_t>(t_height));
    while (index < static_cast<long long>(lines_.size())) {
        bool restart = false;
        // A line may give several rows, and pages are counted in rows, not in lines.
        for (const std::string& part : yield_parts(lines_[static_cast<std::size_t>(index)])) {
            // A SKIP count also drops rows, not lines, and may cross into later lines.
            if (skip > 0) {
                --skip;
                continue;
            }
            out().write(part);
            out().put('\n');
            if (++count < page_size) continue;
            count = 0;
            if (first_page) {
                first_page = false;
                page_size = after_first;
            }
            // A DOWN page size lasts for one page; then the normal size returns.
            if (temporary_page) {
                temporary_page = false;
                page_size = after_first;
            }
            std::string info;
            for (;;) {
                long long n = static_cast<long long>(lines_.size());
                // Measured against the lines loaded so far. For example, at index 9 of 40 loaded
                // lines it shows 25%.
                long long percentage = n == 0 ? 100 : (index + 1) * 100 / n;
                std::string answer = pause_output(percentage, info, clear_size);
                clear_size = 0;
                info.clear();
                std::string shown;
                if (answer.empty()) break;
                if (answer == "?" || answer == "H" || answer == "HELP") {
                    for (const char* h : HELP_LINES) out().write(COLOR + h + COLOR_RESET + "\n");
                    // The seven help lines are erased together with the next prompt.
                    clear_size = 7;
                    continue;
                }
                if (answer == "Q" || answer == "QUIT" || answer == "\x11") throw ExitRequest(0);
                if (answer == "N" || answer == "NEXT") return;
                if (answer == "L" || answer == "LINE") {
                    info = "Line: " + std::to_string(index + 1);
                    continue;
                }
                char kind = answer[0];
                if (kind == 'D' || kind == 'S' || kind == 'J') {
                    std::string word = kind == 'D' ? "DOWN" : kind == 'S' ? "SKIP" : "JUMP";
                    // An empty JUMP shows the current line again, and an empty DOWN or SKIP means
                    // 1.
                    long long if_empty = kind == 'J' ? index + 1 : 1;
                    std::optional<long long> x = command_number(after_word(answer, word), if_empty, shown);
                    if (!x) {
                        info = "invalid input: " + shown;
                        continue;
                    }
                    if (kind == 'S') {
                        skip = *x;
                    } else if (kind == 'D' && *x >= 0) {
                        page_size = *x;
                        temporary_page = true;
                    } else if (kind == 'D') {
                        index = std::max(index - (-*x + t_height), -1LL);
                        restart = true;
                    } else {
                        long long target = *x;
                        if (target < 0) {
                            load_all();
                            target = static_cast<long long>(lines_.size()) + target + 1;
                        }
                        // Sets index two below the 1-based target, because the loop adds one. "J
                        // 10" gives 8, then 9, which is the tenth line.
                        index = std::max(target, 1LL) - 2;
                        restart = true;
                    }
                    break;
                }
                info = "invalid command: " + answer + " - Type 'help'";
            }
            // Abandons the rest of the current line's rows, so the loop resumes at the new index.
            if (restart) break;
        }
        ++index;
        // Keeps a page beyond the current line loaded, so the next page and the percentage have
        // lines to go on.
        load_until(static_cast<std::size_t>(index + std::max(t_height, page_size)));
    }
    out().flush();
}

}  // namespace velmora
