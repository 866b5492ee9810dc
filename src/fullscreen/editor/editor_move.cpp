// Cursor movement, selection keys, scrolling and the mouse.

#include <algorithm>

#include "fullscreen/editor/editor.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"

namespace velmora {

namespace {

bool alnum_class(char32_t c) { return charclass::is_alnum(c); }

}  // namespace

long long Editor::row_count() const { return static_cast<long long>(window_content.size()); }

// window_content is indexed directly, so row must be an existing row.
long long Editor::row_length(long long row) const {
    return static_cast<long long>(window_content[row].size());
}

// The cursor jumps to the selection's start or end before a plain move; selecting itself is left
// unchanged.
void Editor::move_to_selection_edge(bool to_start) {
    if (!selecting) return;
    auto [from, to] = selected_area();
    cpos = to_start ? from : to;
}

// Looks the action up in a fixed table of member functions; an unknown name does nothing.
void Editor::dispatch_move(const std::string& action) {
    static const std::map<std::string, void (Editor::*)(), std::less<>> moves = {
        {"_move_key_left", &Editor::move_left},
        {"_move_key_right", &Editor::move_right},
        {"_move_key_up", &Editor::move_up},
        {"_move_key_down", &Editor::move_down},
        {"_move_key_ctl_left", &Editor::move_ctl_left},
        {"_move_key_ctl_right", &Editor::move_ctl_right},
        {"_move_key_ctl_up", &Editor::move_ctl_up},
        {"_move_key_ctl_down", &Editor::move_ctl_down},
        {"_move_key_page_up", &Editor::move_page_up},
        {"_move_key_page_down", &Editor::move_page_down},
        {"_move_key_home", &Editor::move_home},
        {"_move_key_end", &Editor::move_end},
        {"_move_key_ctl_home", &Editor::move_ctl_home},
        {"_move_key_ctl_end", &Editor::move_ctl_end},
        {"_move_key_mouse", &Editor::mouse},
    };
    if (auto it = moves.find(action); it != moves.end()) (this->*(it->second))();
}

void Editor::dispatch_select(const std::string& action) {
    // The plain moves would first jump to the selection's edge; selecting moves from the cursor.
    static const std::map<std::string, std::string, std::less<>> as_move = {
        {"_select_key_left", "_move_key_left"},
        {"_select_key_right", "_move_key_right"},
        {"_select_key_up", "_move_key_up"},
        {"_select_key_down", "_move_key_down"},
        {"_select_key_page_up", "_move_key_page_up"},
        {"_select_key_page_down", "_move_key_page_down"},
        {"_select_key_home", "_move_key_home"},
        {"_select_key_end", "_move_key_end"},
    };
    // Select-all loads every row, anchors at the top and puts the cursor after the last character.
    if (action == "_select_key_all") {
        build_file();
        spos = Position(0, 0);
        cpos = Position(row_count() - 1, row_length(row_count() - 1));
        return;
    }
    auto it = as_move.find(action);
    if (it == as_move.end()) return;
    selecting = false;
    dispatch_move(it->second);
}

// Moving left from column 0 wraps to the end of the row above; at (0,0) nothing moves.
void Editor::move_left() {
    move_to_selection_edge(true);
    if (cpos.col > 0) {
        --cpos.col;
    } else if (cpos.row > 0) {
        --cpos.row;
        cpos.col = row_length(cpos.row);
    }
}

void Editor::move_right() {
    move_to_selection_edge(false);
    if (cpos.col < row_length(cpos.row)) {
        ++cpos.col;
    } else {
        // Past a row's end the cursor wraps to the start of the next row, loading it first; on the
        // last row it stays.
        build_file_upto(cpos.row + 2);
        if (cpos.row + 1 < row_count()) cpos = Position(cpos.row + 1, 0);
    }
}

void Editor::move_up() {
    move_to_selection_edge(true);
    // The column is kept unchanged even when the new row is shorter.
    if (cpos.row > 0) --cpos.row;
}

void Editor::move_down() {
    move_to_selection_edge(false);
    build_file_upto(cpos.row + 2);
    if (cpos.row + 1 < row_count()) ++cpos.row;
}

void Editor::move_ctl_left() {
    move_to_selection_edge(true);
    const Line& row = window_content[cpos.row];
    long long c = cpos.col;
    if (c == 0) {
        if (cpos.row > 0) {
            --cpos.row;
            cpos.col = row_length(cpos.row);
        }
        return;
    }
    if (c == 1) {
        cpos.col = 0;
        return;
    }
    // This skips the character just left of the cursor, scans back over its class and stops after
    // the first character that differs. E.g. in "foo bar" column 7 goes to 4, and column 4 goes to
    // 0 because the space at 3 is skipped.
    c -= 2;
    bool cls = alnum_class(row[c]);
    while (c > 0 && alnum_class(row[c]) == cls) --c;
    if (c > 0) ++c;
    cpos.col = c;
}

void Editor::move_ctl_right() {
    move_to_selection_edge(false);
    const Line& row = window_content[cpos.row];
    long long length = static_cast<long long>(row.size());
    long long c = cpos.col;
    if (c >= length) {
        build_file_upto(cpos.row + 2);
        if (cpos.row + 1 < row_count()) cpos = Position(cpos.row + 1, 0);
        return;
    }
    if (c == length - 1) {
        cpos.col = length;
        return;
    }
    // This scans forward from the character after the cursor's one to the end of its class run.
    // E.g. in "foo bar" column 0 goes to 3, and column 3 goes to 7.
    ++c;
    bool cls = alnum_class(row[c]);
    while (c < length && alnum_class(row[c]) == cls) ++c;
    cpos.col = c;
}

void Editor::move_ctl_up() {
    move_to_selection_edge(true);
    // Moves ten rows up; within the first ten rows the cursor goes to (0,0).
    if (cpos.row >= 10) {
        cpos.row -= 10;
    } else {
        cpos = Position(0, 0);
    }
}

void Editor::move_ctl_down() {
    move_to_selection_edge(false);
    // Rows are loaded ten ahead plus a screen height; within the last ten rows the cursor goes to
    // the end of the last row.
    build_file_upto(cpos.row + 11 + getxymax().first);
    if (cpos.row < row_count() - 10) {
        cpos.row += 10;
    } else {
        cpos.row = row_count() - 1;
        cpos.col = row_length(cpos.row);
    }
}

void Editor::move_page_up() {
    move_to_selection_edge(true);
    long long r = getxymax().first;
    wpos.row = std::max(0LL, wpos.row - r);
    cpos.row = std::max(0LL, cpos.row - r);
}

void Editor::move_page_down() {
    move_to_selection_edge(false);
    long long r = getxymax().first;
    wpos.row += r;
    cpos.row += r;
    build_file_upto();
    // The window is clamped so its last page is full: 100 rows and a 30-row screen cap the top at
    // row 70.
    wpos.row = std::max(0LL, std::min(wpos.row, row_count() - r));
    cpos.row = std::min(cpos.row, row_count() - 1);
}

void Editor::move_home() {
    const Line& row = window_content[cpos.row];
    long long n = 0;
    while (n < static_cast<long long>(row.size()) && charclass::is_space(row[n])) ++n;
    // Home toggles: past the indentation it goes to the first non-space character, and at or
    // inside the indentation it goes to column 0. E.g. in "   x" column 4 goes to 3, then to 0.
    cpos.col = n < cpos.col ? n : 0;
}

void Editor::move_end() { cpos.col = row_length(cpos.row); }

void Editor::move_ctl_home() { cpos = Position(0, 0); }

void Editor::move_ctl_end() {
    build_file();
    cpos.row = row_count() - 1;
    cpos.col = row_length(cpos.row);
}

// Scroll keys move only the window, never the cursor.
void Editor::dispatch_scroll(const std::string& action) {
    auto [r, c] = getxymax();
    long long rows = r, cols = c;
    auto longest = [this](long long from, long long to) {
        long long best = 0;
        for (long long i = std::max(0LL, from); i < std::min(to, row_count()); ++i) {
            best = std::max(best, row_length(i));
        }
        return best;
    };
    if (action == "_scroll_key_left") {
        wpos.col = std::max(0LL, wpos.col - 1);
    } else if (action == "_scroll_key_right") {
        // Right scroll stops once the longest row on screen fits: a longest row of 100 with 80
        // columns allows a column offset of at most 21.
        long long limit = longest(wpos.row, wpos.row + rows) + 1 - cols;
        wpos.col = std::max(0LL, std::min(wpos.col + 1, limit));
    } else if (action == "_scroll_key_up") {
        wpos.row = std::max(0LL, wpos.row - 1);
    } else if (action == "_scroll_key_down") {
        build_file_upto(wpos.row + rows + 1);
        wpos.row = std::max(0LL, std::min(wpos.row + 1, row_count() - rows));
    } else if (action == "_scroll_key_page_up") {
        wpos.row = std::max(0LL, wpos.row - rows);
    } else if (action == "_scroll_key_page_down") {
        wpos.row += rows;
        build_file_upto(wpos.row + rows + 1);
        wpos.row = std::max(0LL, std::min(wpos.row, row_count() - rows));
    } else if (action == "_scroll_key_home") {
        wpos = Position(0, 0);
    } else if (action == "_scroll_key_end") {
        build_file();
        wpos.row = std::max(0LL, row_count() - rows);
        wpos.col = std::max(0LL, longest(row_count() - rows, row_count()) + 1 - cols);
    }
}

// The event's cells are offset by the window and clamped to existing rows and row lengths. A
// button-1 press sets the anchor, and its release sets the cursor and starts selecting. A click
// only places the cursor. Buttons 4 and 5 move the cursor three rows.
void Editor::mouse() {
    selecting = false;
    if (!screen_) return;
    std::optional<MouseEvent> event = screen_->mouse_event();
    if (!event) return;
    logger.debug("Mouse clicked at " + std::to_string(event->x) + " " + std::to_string(event->y) +
                 " with state " + std::to_string(event->raw_state));
    auto target = [&] {
        build_file_upto(wpos.row + event->y + 1);
        long long row = std::min(wpos.row + event->y, row_count() - 1);
        long long col = std::min(wpos.col + event->x, row_length(row));
        return Position(row, col);
    };
    if (event->state & MOUSE_B1_CLICKED) {
        cpos = target();
    } else if (event->state & MOUSE_B1_PRESSED) {
        spos = target();
    } else if (event->state & MOUSE_B1_RELEASED) {
        cpos = target();
        selecting = true;
    } else if (event->state & MOUSE_B4_PRESSED) {
        cpos.row = std::max(0LL, cpos.row - 3);
    } else if (event->state & MOUSE_B5_PRESSED) {
        build_file_upto(cpos.row + 4);
        cpos.row = std::min(row_count() - 1, cpos.row + 3);
    }
}

}  // namespace velmora
