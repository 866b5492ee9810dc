/*
 * Draws a one-line text progress bar on standard error. The constructor fixes the bar width from
 * the terminal columns minus the prefix, the suffix and the percentage field. render builds one
 * frame that starts with a carriage return, so each frame overwrites the one before. init returns
 * a Session that hides the cursor only when standard error is a terminal. The Session's destructor
 * erases the bar or ends its line, and then shows the cursor again. The colors are process-wide
 * statics filled by set_colors and are empty until then.
 */
#include "service/status/pbar.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "const/environment.hpp"
#include "const/escapecodes.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {

std::string PBar::COLOR_DONE;
std::string PBar::COLOR_MISSING;
std::string PBar::COLOR_RESET;

namespace {

// The width comes from the terminal behind standard error, then from the COLUMNS variable, and
// otherwise defaults to 80.
int terminal_columns() {
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* env = std::getenv(COLUMNS_ENV.data())) {
        int cols = std::atoi(env);
        if (cols > 0) return cols;
    }
    return 80;
}

int char_count(std::string_view text) {
    int count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

PBar::PBar(long long total, std::string prefix, std::string suffix, int decimals, int length,
           std::string fill_l, std::string fill_r, bool erase)
    : total_(total),
      prefix_(std::move(prefix)),
      suffix_(std::move(suffix)),
      decimals_(std::max(0, decimals)),
      fill_l_(std::move(fill_l)),
      fill_r_(std::move(fill_r)),
      erase_(erase) {
    // This keeps the suffix always separated from the percentage by a space.
    if (!suffix_.empty() && suffix_[0] != ' ') suffix_.insert(suffix_.begin(), ' ');
    // With 80 columns, an empty prefix and suffix, and 1 decimal, this is 80 - 4 - 5 = 71. A
    // length of 50 gives 50, while the default -1 gives min(71, -1) = -1, which is clamped to 0,
    // so only the percentage is drawn.
    int available =
        terminal_columns() - char_count(prefix_) - char_count(suffix_) - 4 - (4 + decimals_);
    length_ = std::max(0, std::min(available, length));
}

void PBar::set_colors(const ColorDic& colors) {
    COLOR_DONE = colors[CKW::PROGRESSBAR_DONE];
    COLOR_MISSING = colors[CKW::PROGRESSBAR_MISSING];
    COLOR_RESET = colors[CKW::RESET_ALL];
}

bool PBar::enabled() { return ::isatty(STDERR_FILENO) == 1; }

void PBar::write_stderr(const std::string& text) {
    // A progress bar never fails the work it accompanies: a failed write is dropped.
    io_posix::write_all(STDERR_FILENO, text);
}

std::string PBar::render(long long iteration) const {
    // An iteration outside 0..total is drawn as complete.
    if (iteration < 0 || iteration > total_) iteration = total_;
    // An empty total counts as complete instead of dividing by zero.
    double percent =
        total_ > 0
            ? std::min(100.0 * static_cast<double>(iteration) / static_cast<double>(total_), 100.0)
            : 100.0;
    // Integer division rounds down: with length 40, iteration 1 and total 3, 13 cells are filled.
    long long done = total_ > 0 ? static_cast<long long>(length_) * iteration / total_ : length_;
    std::string text = "\r" + prefix_ + " " + COLOR_DONE;
    for (long long k = 0; k < done; ++k) text += fill_l_;
    text += COLOR_MISSING;
    for (long long k = done; k < length_; ++k) text += fill_r_;
    text += " ";
    // The percentage takes the done color only at exactly 100.
    text += percent == 100.0 ? COLOR_DONE : COLOR_MISSING;
    char number[64];
    // Right-aligned in 4 + decimals columns: with 1 decimal, 33.3 becomes " 33.3" and 100.0 fills
    // all five columns.
    std::snprintf(number, sizeof number, "%*.*f", 4 + decimals_, decimals_, percent);
    text += number;
    text += "%";
    text += COLOR_RESET;
    text += suffix_;
    return text;
}

void PBar::print_progress_bar(long long iteration) const { write_stderr(render(iteration)); }

void PBar::erase_progress_bar() const {
    int count = length_ + char_count(prefix_) + char_count(suffix_) + 8 + decimals_;
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 3);
    // Each "\b \b" steps back one column, blanks it, and steps back again, clearing the line from
    // its end.
    for (int k = 0; k < count; ++k) text += "\b \b";
    write_stderr(text);
}

PBar::Session PBar::init() const {
    bool active = enabled();
    // The cursor is hidden only when the bar will be drawn, so the Session's destructor restores
    // it only in that case.
    if (active) write_stderr(std::string(CURSOR_INVISIBLE));
    return Session(*this, active);
}

PBar::Session::~Session() {
    // Inactive sessions, including ones moved from, leave the terminal alone.
    if (!active_) return;
    if (bar_->erase_) bar_->erase_progress_bar();
    // Without erasing, the newline leaves the final frame on its own line.
    write_stderr(std::string(CURSOR_VISIBLE) + (bar_->erase_ ? "" : "\n"));
}

void PBar::Session::operator()(long long iteration) const {
    if (active_) bar_->print_progress_bar(iteration);
}

}  // namespace velmora
