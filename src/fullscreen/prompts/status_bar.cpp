/*
 * Builds and draws the texts of the bottom rows. Widths are counted in code points, not bytes.
 */
#include "fullscreen/prompts/status_bar.hpp"

#include "service/text/utf32.hpp"

namespace velmora {

void draw_bar(Screen& screen, int row, std::string_view text, int pair) {
    if (row < 0 || row >= screen.rows()) return;
    std::u32string cells = to_u32(text);
    std::size_t width = static_cast<std::size_t>(std::max(screen.columns(), 0));
    // resize both cuts a longer text and pads a shorter one with blanks.
    cells.resize(width, U' ');
    screen.draw(row, 0, to_utf8(cells), Face{pair});
}

std::string shorten_status_line(const std::string& name, const std::string& rest, int columns) {
    std::string full = "File: " + name + " | Help: F1 | " + rest;
    std::u32string name32 = to_u32(name);
    long long full_length = static_cast<long long>(to_u32(full).size());
    if (full_length <= columns) return full;
    // The room left for the end of the name beside "..." and the fixed parts. With a 30-character
    // name, a 70-character full line and 60 columns, n = 60 − (70 − 30 + 3) = 17, so the last 17
    // characters of the name stay. When n ≤ 0 only "..." remains, and the line can still be wider
    // than the screen.
    long long n = columns - (full_length - static_cast<long long>(name32.size()) + 3);
    std::string tail;
    if (n > 0) tail = to_utf8(std::u32string_view(name32).substr(name32.size() - std::min<std::size_t>(name32.size(), n)));
    return "File: ..." + tail + " | Help: F1 | " + rest;
}

std::string window_debug_text(long long window_col, long long window_row, int rows, int columns) {
    return " - Win: " + std::to_string(window_col + 1) + " " + std::to_string(window_row + 1) +
           " | " + std::to_string(rows) + "x" + std::to_string(columns);
}

}  // namespace velmora
