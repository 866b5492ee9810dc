#pragma once
// The bottom rows of the full-screen tools: a status line, an error line and a prompt line are
// each one screen row of text in one color, cut to the screen width and padded with blanks.

#include <string>
#include <string_view>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

/// Draws `text` on `row` in color pair `pair`, cut to the screen width and padded with blanks.
void draw_bar(Screen& screen, int row, std::string_view text, int pair);

/// "File: {name} | Help: F1 | {rest}"; when wider than `columns`, the name is cut from the left
/// to what fits: "File: ...{end of name} | Help: F1 | {rest}".
std::string shorten_status_line(const std::string& name, const std::string& rest, int columns);

/// The debug mode's part of a status line: " - Win: {col + 1} {row + 1} | {rows}x{columns}" for
/// the window's origin and the size of the text area.
std::string window_debug_text(long long window_col, long long window_row, int rows, int columns);

}  // namespace velmora
