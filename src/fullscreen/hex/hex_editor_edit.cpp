// Editing and moving in the hex editor: typed digits, inserted cells, delete and restore, the
// clipboard keys, cursor moves, scrolling, selections and the mouse.

#include <algorithm>

#include "fullscreen/hex/hex_editor.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/status/logger.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

/// Copies quietly: while the editor owns the terminal, the clipboard's own warnings would be
/// drawn over it, and the editor shows its own message on the error line.
bool clipboard_put(std::string_view text) {
    // The capture lasts until Clipboard::put returns.
    LoggerCapture warnings;
    return Clipboard::put(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Typing and inserting

void HexEditor::key_string(char32_t typed) {
    // edited_byte_pos selects the digit being typed: 0 for the high digit, 1 for the low one.
    // Example: on cell "3A" with position 0, typing f gives "FA" and position 1. Typing 0 then
    // gives "F0", moves the cursor right and resets the position to 0.
    char32_t ch = hex_key_upper(typed);
    if (is_hex_key(ch)) {
        // An empty row has no cell under the cursor to edit.
        if (grid.row_length(cpos.row) == 0) return;
        long long index = cell_index(cpos);
        std::string value = grid.cell(index).current();
        value[static_cast<std::size_t>(edited_byte_pos)] = static_cast<char>(ch);
        grid.set_entry(index, value);
        if (edited_byte_pos == 1) ++cpos.col;
        edited_byte_pos ^= 1;
        unsaved_progress = true;
    } else if (ch == U'<' || ch == U'>' || ch == U' ') {
        insert_byte(ch);
        edited_byte_pos = 0;  // a digit after an insert key starts the new cell
    }
}

// Space fills up the current row. Example with 16 columns: a row of 10 cells gets 6 new cells at
// index row*16+10, and the cursor goes to column 10. A full row instead gets a whole new row after
// it, and the cursor moves to its start. '<' inserts one cell before the cursor, and '>' inserts
// one after it and moves onto it.
void HexEditor::insert_byte(char32_t ch) {
    const long long columns = grid.columns();
    const long long length = grid.row_length(cpos.row);
    if (ch == U' ') {
        if (length < columns) {
            grid.insert_cells(cpos.row * columns + length, columns - length);
            cpos.col = length;
        } else {
            grid.insert_cells((cpos.row + 1) * columns, columns);
            cpos = Position(cpos.row + 1, 0);
        }
        return;
    }
    if (length == 0) {
        // On an empty row there is no cursor cell to take an index from, so the cell goes at the
        // row's start.
        grid.insert_cells(cpos.row * columns, 1);
    } else {
        grid.insert_cells(cell_index(cpos) + (ch == U'>' ? 1 : 0), 1);
    }
    if (ch == U'>') ++cpos.col;
}

void HexEditor::insert_byte_value(unsigned char byte) {
    insert_byte(U'>');
    prepare_view();
    // prepare_view runs before cell_index, so the value is written at the cursor as prepare_view
    // leaves it.
    grid.set_entry(cell_index(cpos), hex_pair(byte));
}

// ---------------------------------------------------------------------------------------------
// Delete and restore

std::pair<long long, long long> HexEditor::target_cells() const {
    // Returns a half-open range [from, to) of cell indexes. Without a selection it is only the
    // cursor's cell. With one it runs from the first to the last selected cell, clamped to 0 and
    // to cell_count.
    if (!selecting) return {cell_index(cpos), cell_index(cpos) + 1};
    auto [first, last] = selected_area();
    long long end = std::min(cell_index(last) + 1, grid.cell_count());
    return {std::max(0LL, cell_index(first)), end};
}

void HexEditor::key_dc() {
    if (grid.row_length(cpos.row) == 0) return;
    auto [from, to] = target_cells();
    // Unlike key_dl, this passes false to mark_range and leaves unsaved_progress alone. Afterwards
    // the cursor goes one past the selection's end.
    grid.mark_range(from, to, false);
    if (selecting) cpos = selected_area().second;
    ++cpos.col;
}

void HexEditor::key_dl() {
    if (grid.row_length(cpos.row) == 0) return;
    auto [from, to] = target_cells();
    grid.mark_range(from, to, true);
    if (selecting) cpos = selected_area().second;
    ++cpos.col;
    unsaved_progress = true;
}

void HexEditor::key_backspace() {
    // This is the mirror of key_dc: after marking, the cursor goes one before the selection's
    // start.
    if (grid.row_length(cpos.row) == 0) return;
    auto [from, to] = target_cells();
    grid.mark_range(from, to, false);
    if (selecting) cpos = selected_area().first;
    --cpos.col;
}

void HexEditor::key_ctl_backspace() {
    if (grid.row_length(cpos.row) == 0) return;
    auto [from, to] = target_cells();
    grid.mark_range(from, to, true);
    if (selecting) cpos = selected_area().first;
    --cpos.col;
    unsaved_progress = true;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool HexEditor::copy_to_clipboard() {
    // Each cell adds its current two-digit text. Example: cells "3A" and "FF" copy as "3AFF".
    auto [from, to] = target_cells();
    std::vector<HexGrid::Cell> cells;
    grid.cells(from, to - from, cells);
    std::string text;
    text.reserve(cells.size() * 2);
    for (const HexGrid::Cell& c : cells) text += c.current();
    if (clipboard_put(text)) return true;
    error_bar = "An error occured copying the selected bytes to the clipboard!";
    return false;
}

bool HexEditor::action_copy() {
    if (grid.row_length(cpos.row) > 0) copy_to_clipboard();
    return true;
}

bool HexEditor::action_cut() {
    // The bytes stay when the clipboard did not take them.
    if (grid.row_length(cpos.row) == 0 || !copy_to_clipboard()) return true;
    Position cursor = cpos;
    key_ctl_backspace();
    cpos = cursor;
    return true;
}

// The clipboard's UTF-8 is decoded, and surrogate pairs in it are joined into single code points.
std::optional<std::u32string> HexEditor::clipboard_text() {
    LoggerCapture warnings;  // as for copying
    if (std::optional<std::string> text = Clipboard::get()) return join_surrogates(to_u32(*text));
    error_bar = "An error occured pasting the clipboard!";
    return std::nullopt;
}

bool HexEditor::action_paste() {
    std::optional<std::u32string> pasted = clipboard_text();
    if (!pasted || grid.row_length(cpos.row) == 0) return true;
    HexGrid::Cell under = grid.cell(cell_index(cpos));
    // On an empty inserted cell the bytes are inserted; elsewhere they overwrite.
    bool inserting = under.grid < 0 && (!under.has_entry() || under.entry == "--");
    for (char32_t ch : *pasted) {
        ch = hex_key_upper(ch);
        if (!is_hex_key(ch)) continue;
        key_string(ch);
        // When inserting, each finished byte has moved the cursor right; inserting before it puts
        // the cursor on a new empty cell. Example: "ABCD" fills the cell under the cursor with AB
        // and one new cell with CD, then leaves the cursor on another new empty cell.
        if (inserting && edited_byte_pos == 0) insert_byte(U'<');
        prepare_view();
    }
    unsaved_progress = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moving, scrolling, selecting

void HexEditor::move_to_selection_edge(bool to_first) {
    if (!selecting) return;
    auto [first, last] = selected_area();
    cpos = to_first ? first : last;
}

void HexEditor::move_page_up() {
    // The cursor and the window both move up by one screen. Only the window is held at row 0 here.
    long long visible = getxymax().first;
    cpos.row -= visible;
    wpos.row = std::max(0LL, wpos.row - visible);
}

void HexEditor::move_page_down() {
    long long visible = getxymax().first;
    cpos.row += visible;
    // Rows are loaded a little beyond the new cursor row plus one screen, so the grid can show the
    // view at the destination.
    grid.load_upto_rows(visible + cpos.row + 2);
}

void HexEditor::dispatch_move(const std::string& action) {
    const long long columns = grid.columns();
    if (action == "_move_key_mouse") {
        mouse();
    } else if (action == "_move_key_left") {
        move_to_selection_edge(true);
        --cpos.col;
    } else if (action == "_move_key_right") {
        move_to_selection_edge(false);
        ++cpos.col;
    } else if (action == "_move_key_up") {
        move_to_selection_edge(true);
        --cpos.row;
    } else if (action == "_move_key_down") {
        move_to_selection_edge(false);
        ++cpos.row;
    } else if (action == "_move_key_ctl_left") {
        // Example: with 16 columns, this moves 8 cells.
        cpos.col -= columns / 2;
    } else if (action == "_move_key_ctl_right") {
        cpos.col += columns / 2;
    } else if (action == "_move_key_ctl_up") {
        cpos.row -= 10;
    } else if (action == "_move_key_ctl_down") {
        cpos.row += 10;
    } else if (action == "_move_key_page_up") {
        move_to_selection_edge(true);
        move_page_up();
    } else if (action == "_move_key_page_down") {
        move_to_selection_edge(false);
        move_page_down();
    } else if (action == "_move_key_home") {
        cpos.col = 0;
    } else if (action == "_move_key_end") {
        // On an empty row this gives column -1.
        cpos.col = grid.row_length(cpos.row) - 1;
    } else if (action == "_move_key_ctl_home") {
        cpos = Position(0, 0);
    } else if (action == "_move_key_ctl_end") {
        // All rows are loaded first, so row_count reaches the file's real last row.
        grid.load_all();
        cpos.row = grid.row_count() - 1;
        cpos.col = grid.row_length(cpos.row) - 1;
    }
}

void HexEditor::dispatch_select(const std::string& action) {
    // A selection grows from the cursor: the keys move as their plain forms do, without first
    // jumping to an end of the selection.
    if (action == "_select_key_left") {
        --cpos.col;
    } else if (action == "_select_key_right") {
        ++cpos.col;
    } else if (action == "_select_key_up") {
        --cpos.row;
    } else if (action == "_select_key_down") {
        ++cpos.row;
    } else if (action == "_select_key_page_up") {
        move_page_up();
    } else if (action == "_select_key_page_down") {
        move_page_down();
    } else if (action == "_select_key_home") {
        cpos.col = 0;
    } else if (action == "_select_key_end") {
        cpos.col = grid.row_length(cpos.row) - 1;
    } else if (action == "_select_key_all") {
        select_all();
    }
}

void HexEditor::select_all() {
    // The anchor goes to the first cell and the cursor to the last. std::max keeps column 0 when
    // the last row is empty.
    grid.load_all();
    spos = Position(0, 0);
    cpos.row = grid.row_count() - 1;
    cpos.col = std::max(0LL, grid.row_length(cpos.row) - 1);
}

void HexEditor::scroll_to(long long row) {
    long long visible = getxymax().first;
    // Example: with 100 rows and 20 visible, the window's top row is held between 0 and 80.
    wpos.row = std::clamp(row, 0LL, std::max(0LL, grid.row_count() - visible));
}

void HexEditor::dispatch_scroll(const std::string& action) {
    long long visible = getxymax().first;
    if (action == "_scroll_key_up") {
        wpos.row = std::max(0LL, wpos.row - 1);
    } else if (action == "_scroll_key_down") {
        scroll_to(wpos.row + 1);
    } else if (action == "_scroll_key_page_up") {
        wpos.row = std::max(0LL, wpos.row - visible);
    } else if (action == "_scroll_key_page_down") {
        scroll_to(wpos.row + visible);
    } else if (action == "_scroll_key_home") {
        wpos.row = 0;
    } else if (action == "_scroll_key_end") {
        grid.load_all();
        scroll_to(grid.row_count());
    }
    // There is no horizontal scrolling: left and right do nothing.
}

void HexEditor::mouse() {
    // Any mouse event other than a button release ends the current selection.
    selecting = false;
    std::optional<MouseEvent> event = screen_ ? screen_->mouse_event() : std::nullopt;
    if (!event) return;
    const long long columns = grid.columns();
    // The cell under the pointer, if any: its row may lie above the grid or one past its end,
    // which the cursor fix-up clamps.
    auto cell_at = [&]() -> std::optional<Position> {
        // The screen's first two rows are the header lines. A row equal to row_count is still
        // accepted.
        long long row = event->y + wpos.row - 2;
        if (row > grid.row_count()) return std::nullopt;
        // Each cell takes three columns ("XX "), and the decoded text starts 3*columns+2 after the
        // first cell. Example with 16 columns and 8 address digits: the cells start at x 13, so x
        // 18 is column 1, and x 63 is text column 0.
        long long x = event->x - hex_column(row, 0);
        if (x < 0) return std::nullopt;
        if (x < 3 * columns) return Position(row, x / 3);
        x -= 3 * columns + 2;
        if (x < 0 || x >= columns) return std::nullopt;
        return Position(row, x);
    };
    if (event->state & MOUSE_B1_CLICKED) {
        if (auto at = cell_at()) cpos = *at;
    } else if (event->state & MOUSE_B1_PRESSED) {
        if (auto at = cell_at()) {
            Position cursor = cpos, window = wpos;
            cpos = *at;
            // The anchor is corrected as the cursor would be. Afterwards cursor and window are put
            // back, so pressing the button moves nothing on screen.
            fix_cursor_position(getxymax().first);
            spos = cpos;
            cpos = cursor;
            wpos = window;
        }
    } else if (event->state & MOUSE_B1_RELEASED) {
        selecting = true;
        if (auto at = cell_at()) cpos = *at;
    } else if (event->state & MOUSE_B4_PRESSED) {
        // The wheel moves the cursor three rows per step.
        for (int i = 0; i < 3; ++i) dispatch_move("_move_key_up");
    } else if (event->state & MOUSE_B5_PRESSED) {
        for (int i = 0; i < 3; ++i) dispatch_move("_move_key_down");
    }
}

}  // namespace velmora
