// Drawing the hex editor: header and borders, one line per grid row (address, cells, decoded
// text), the highlights of cursor, edits, selection and search matches, the error line, the
// status line, the message line of prompts, and the help screen.

#include <algorithm>
#include <cstdio>

#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "fullscreen/prompts/help_screen.hpp"
#include "fullscreen/prompts/status_bar.hpp"
#include "service/bytes/display_chars.hpp"
#include "fullscreen/hex/hex_faces.hpp"

namespace velmora {

namespace faces = hex_faces;

namespace {


/// Columns before the address and between the address and the first cell: "│ " and " │ ".
constexpr int ADDRESS_START = 2;
// This is the minimum width only: %0*llX pads to eight digits, and larger addresses get more
// digits.
constexpr int ADDRESS_DIGITS = 8;

// Built once, on first use.
const DisplayChars& display_chars() {
    static const DisplayChars chars;
    return chars;
}

/// The decoded character of a cell's text: a byte's symbol, "·" for "--" and half values.
const std::string& decoded(const HexGrid::Cell& cell, bool with_entry) {
    const DisplayChars& chars = display_chars();
    // An edited cell shows its entry when with_entry is set. Otherwise an inserted cell shows the
    // "--" symbol, and a file byte is looked up in the table by its value.
    if (with_entry && cell.has_entry()) return chars(cell.entry);
    if (cell.grid < 0) return chars(std::string_view("--"));
    return chars.table()[static_cast<std::size_t>(cell.grid)];
}

std::string address_text(long long address) {
    char buffer[32];
    // Example: address 0x1F0 becomes "000001F0".
    std::snprintf(buffer, sizeof buffer, "%0*llX", ADDRESS_DIGITS, address);
    return buffer;
}

std::string repeat(std::string_view piece, long long count) {
    std::string out;
    for (long long i = 0; i < count; ++i) out += piece;
    return out;
}

/// Draws a line cut to the screen and blanks the rest of the screen row.
void draw_line(Screen& screen, int row, const std::string& text) {
    screen.draw(row, 0, text);
    long long cells = 0;
    // Counts UTF-8 lead bytes, so each box-drawing character counts as one cell. The blanking
    // starts after the text, or at the screen edge if the text is wider.
    for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
    screen.clear_to_eol(row, static_cast<int>(std::min<long long>(cells, screen.columns())));
}

}  // namespace

std::string HexEditor::header_text(int columns) {
    std::string text = "  Address    ";
    char buffer[16];
    for (int c = 0; c < columns; ++c) {
        // Example: 16 columns give the labels "00 01 … 0F".
        std::snprintf(buffer, sizeof buffer, "%02X", c);
        if (c > 0) text += ' ';
        text += buffer;
    }
    return text + "   Decoded text";
}

std::string HexEditor::border_text(int columns, bool top) {
    std::string_view line = "\u2500";
    std::string text = top ? "\u250c" : "\u2514";
    // The widths match row_line: 10 for " 00000000 ", 3*columns+1 for the cells with one space at
    // each side, and columns+2 for the text.
    text += repeat(line, 10);
    text += top ? "\u252c" : "\u2534";
    text += repeat(line, 3LL * columns + 1);
    text += top ? "\u252c" : "\u2534";
    text += repeat(line, columns + 2);
    text += top ? "\u2510" : "\u2518";
    return text;
}

namespace {

std::string row_line(long long address, const std::vector<HexGrid::Cell>& cells, int columns) {
    std::string hex, text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) hex += ' ';
        // Only the file byte is shown here. Edited entries are drawn over it later by
        // draw_highlights.
        hex += cells[i].grid < 0 ? std::string("--")
                                 : hex_pair(static_cast<std::uint8_t>(cells[i].grid));
        text += decoded(cells[i], false);
    }
    // A short last row is padded, so its borders line up with the full rows.
    hex.resize(static_cast<std::size_t>(std::max(3 * columns - 1, 0)), ' ');
    text += std::string(static_cast<std::size_t>(columns) - cells.size(), ' ');
    return "\u2502 " + address_text(address) + " \u2502 " + hex + " \u2502 " + text + " \u2502";
}

}  // namespace

std::string HexEditor::row_text(long long row) {
    std::vector<HexGrid::Cell> cells;
    grid.cells(row * grid.columns(), grid.row_length(row), cells);
    return row_line(row * grid.columns(), cells, grid.columns());
}

int HexEditor::hex_column(long long row, long long col) const {
    // Addresses beyond eight digits widen the line and move the cells right.
    int digits = static_cast<int>(address_text(row * grid.columns()).size());
    // Example with 8 digits: column 0 starts at 13, and column 1 at 16.
    return ADDRESS_START + digits + 3 + 3 * static_cast<int>(col);
}

int HexEditor::text_column(long long row, long long col) const {
    return hex_column(row, 0) + 3 * grid.columns() + 2 + static_cast<int>(col);
}

std::string HexEditor::status_line(int columns) const {
    std::string rest =
        address_text(cell_index(cpos)) + " | " + (unsaved_progress ? "NOT " : "") + "Saved!";
    if (HexEditorSettings::debug_mode) {
        auto [rows, cols] = getxymax();
        rest += window_debug_text(wpos.col, wpos.row, rows, cols);
    }
    return shorten_status_line(display_name, rest, columns);
}

void HexEditor::render_screen() {
    if (!screen_) return;
    Screen& screen = *screen_;
    // prepare_view runs before anything is drawn, so wpos and cpos are settled for this frame.
    prepare_view();
    auto [visible, width] = getxymax();
    const int columns = grid.columns();
    draw_line(screen, 0, top_offset_);
    draw_line(screen, 1, top_line_);
    const long long rows = grid.row_count();
    std::vector<std::vector<HexGrid::Cell>> shown;
    int y = 2;
    for (long long r = wpos.row; r < rows && y < 2 + visible; ++r, ++y) {
        shown.emplace_back();
        grid.cells(r * columns, grid.row_length(r), shown.back());
        draw_line(screen, y, row_line(r * columns, shown.back(), columns));
    }
    // The bottom border is drawn only when the grid's last row is on screen.
    if (rows <= wpos.row + visible) draw_line(screen, y++, bot_line_);
    for (int k = y; k < screen.rows(); ++k) screen.clear_to_eol(k, 0);
    screen.move_cursor(std::min(y, std::max(screen.rows() - 1, 0)), 0);
    // The highlights reuse the cells fetched for the drawn rows instead of reading the grid again.
    draw_highlights(visible, shown);
    if (!error_bar.empty()) draw_bar(screen, screen.rows() - 2, error_bar, faces::ERROR);
    draw_bar(screen, screen.rows() - 1, status_line(width), faces::STATUS);
    // `scrolling` stays as the last key left it (the next key resets it), so that drawing the
    // same state twice never moves the window.
    screen.refresh();
}

// The drawing order sets which colour shows. First the cursor, then edited cells drawn over with
// their entries, then the selection recoloured, then the search matches, and last the match at the
// cursor.
void HexEditor::draw_highlights(int visible, const std::vector<std::vector<HexGrid::Cell>>& rows) {
    Screen& screen = *screen_;
    // Gives null for any cell that was not drawn this frame, so off-screen or missing cells are
    // never painted.
    auto cell_of = [&](long long row, long long col) -> const HexGrid::Cell* {
        long long i = row - wpos.row;
        if (i < 0 || i >= static_cast<long long>(rows.size())) return nullptr;
        if (col < 0 || col >= static_cast<long long>(rows[i].size())) return nullptr;
        return &rows[i][col];
    };
    auto paint = [&](long long row, long long col, int pair) {
        int y = static_cast<int>(2 + row - wpos.row);
        screen.recolor(y, hex_column(row, col), 2, Face{pair});
        screen.recolor(y, text_column(row, col), 1, Face{pair});
    };
    if (cell_of(cpos.row, cpos.col)) paint(cpos.row, cpos.col, faces::CURSOR);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        long long row = wpos.row + static_cast<long long>(i);
        int y = static_cast<int>(2 + i);
        for (std::size_t col = 0; col < rows[i].size(); ++col) {
            const HexGrid::Cell& cell = rows[i][col];
            if (!cell.has_entry()) continue;
            Face face{Position(row, static_cast<long long>(col)) == cpos ? faces::EDITED_CURSOR
                                                                         : faces::EDITED};
            screen.draw(y, hex_column(row, static_cast<long long>(col)), cell.entry, face);
            screen.draw(y, text_column(row, static_cast<long long>(col)), decoded(cell, true),
                        face);
        }
    }
    if (selecting) {
        auto [first, last] = selected_area();
        // The selected range is cut to the cells on screen.
        long long from = std::max(cell_index(first), wpos.row * grid.columns());
        long long to =
            std::min(cell_index(last),
                     (wpos.row + static_cast<long long>(rows.size())) * grid.columns() - 1);
        for (long long c = from; c <= to; ++c) {
            long long row = c / grid.columns(), col = c % grid.columns();
            const HexGrid::Cell* cell = cell_of(row, col);
            if (!cell) continue;
            bool at_cursor = Position(row, col) == cpos;
            int pair = cell->has_entry() ? (at_cursor ? faces::EDITED_CURSOR : faces::SELECTED_EDITED)
                                         : (at_cursor ? faces::CURSOR : faces::SELECTED);
            paint(row, col, pair);
        }
    }
    for (const auto& [at, match] : search_items)
        draw_match(at, match.first, match.second, faces::MATCH, visible);
    if (auto it = search_items.find(cpos); it != search_items.end()) {
        draw_match(it->first, it->second.first, it->second.second, faces::MATCH_CURSOR, visible);
    }
    // Matches are shown for one frame only; run_find fills search_items again for the next.
    search_items.clear();
}

// Digits are counted from the high digit of the match's first cell; half is the digit the match
// starts on. Example: half 1 and length 3 cover the first cell's low digit and both digits of the
// next cell, so last_cell is start + 1.
void HexEditor::draw_match(Position at, long long length, int half, int pair, int visible) {
    if (length <= 0) return;
    Screen& screen = *screen_;
    const long long columns = grid.columns();
    const long long start = cell_index(at);
    const long long last_digit = half + length - 1;
    // Only the cells on screen are visited, however long the match.
    long long first_cell = std::max(start, wpos.row * columns);
    long long last_cell = std::min(start + last_digit / 2, (wpos.row + visible) * columns - 1);
    for (long long c = first_cell; c <= last_cell; ++c) {
        long long row = c / columns, col = c % columns;
        // Skips columns past the end of a short row.
        if (col >= grid.row_length(row)) continue;
        long long high = 2 * (c - start), low = high + 1;
        bool high_covered = high >= half && high <= last_digit;
        bool low_covered = low >= half && low <= last_digit;
        int y = static_cast<int>(2 + row - wpos.row);
        int x = hex_column(row, col);
        if (high_covered && low_covered) {
            screen.recolor(y, x, 2, Face{pair});
        } else if (high_covered) {
            screen.recolor(y, x, 1, Face{pair});
        } else if (low_covered) {
            screen.recolor(y, x + 1, 1, Face{pair});
        }
        screen.recolor(y, text_column(row, col), 1, Face{pair});
    }
}

void HexEditor::action_render_scr(const std::string& msg, const std::string& tmp_error) {
    if (!screen_) return;
    // An error passed in is shown in place of error_bar without changing it. Only the two bottom
    // rows are redrawn.
    const std::string& error = tmp_error.empty() ? error_bar : tmp_error;
    if (!error.empty()) draw_bar(*screen_, screen_->rows() - 2, error, faces::ERROR);
    draw_bar(*screen_, screen_->rows() - 1, msg, faces::MESSAGE);
    screen_->refresh();
}

void HexEditor::function_help() {
    if (!screen_) return;
    draw_help_screen(*screen_, hex_editor_keys(HexEditorSettings::save_with_alt));
    // The help stays up until any key; prompt_key still handles resize and background.
    prompt_key();
}

}  // namespace velmora
