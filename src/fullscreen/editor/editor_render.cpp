// Drawing the editor: the text area with its glyphs and colors, the error line, the status line
// and the prompt line.

#include <algorithm>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/editor_syntax.hpp"
#include "fullscreen/prompts/status_bar.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"
#include "service/text/character_cells.hpp"
#include "service/text/utf32.hpp"
#include "fullscreen/editor/editor_faces.hpp"

namespace velmora {

namespace faces = editor_faces;

namespace {


/// Collects cells of one screen row into runs of one face, so that a row is a few draw calls.
class RowPainter {
public:
    // Cells are counted one per put call, and each run is drawn at the cell where it started, so a
    // row must be put from its first shown column on, without gaps.
    RowPainter(Screen& screen, int row) : screen_(screen), row_(row) {}
    void put(std::string_view glyph, Face face) {
        // A change of face draws the pending run first, in its old face. Putting "a" and "b" in
        // face A and then "c" in face B draws "ab" at cell 0, and "c" later starts at cell 2.
        if (face != face_ && !run_.empty()) flush();
        face_ = face;
        run_ += glyph;
        ++cells_;
    }
    void put(char32_t ch, Face face) {
        std::string glyph;
        utf8_append(glyph, ch);
        put(glyph, face);
    }
    void flush() {
        if (!run_.empty()) screen_.draw(row_, start_, run_, face_);
        // The next run starts where this one ended, counted in puts since construction.
        start_ = cells_;
        run_.clear();
    }
    int cells() const { return cells_; }

private:
    static void utf8_append(std::string& out, char32_t ch) { out += to_utf8(std::u32string_view(&ch, 1)); }

    Screen& screen_;
    int row_;
    int start_ = 0;
    int cells_ = 0;
    Face face_{};
    std::string run_;
};

}  // namespace

// Rows and columns are shown counting from 1 while cpos counts from 0, so cpos (0, 4) reads "Ln 1,
// Col 5". The name and the rest are handed separately to shorten_status_line together with the
// width.
std::string Editor::status_line(int columns) const {
    std::string name = display_name;
    std::string cursor_piece =
        "Ln " + std::to_string(cpos.row + 1) + ", Col " + std::to_string(cpos.col + 1) + " ";
    std::string saved_piece = std::string("| ") + (unsaved_progress ? "NOT " : "") + "Saved!";
    std::string debug_piece;
    // In debug mode the window position and the window size from getxymax are appended.
    if (EditorSettings::debug_mode) {
        auto [rows, cols] = getxymax();
        debug_piece = window_debug_text(wpos.col, wpos.row, rows, cols);
    }
    return shorten_status_line(name, cursor_piece + saved_piece + debug_piece, columns);
}

// Draws one frame in this order: every text row of the window, then search highlights over them,
// then the error and status bars, then the cursor. Nothing is drawn before a screen is attached.
void Editor::render_screen() {
    if (!screen_) return;
    Screen& screen = *screen_;
    auto [rows, cols] = getxymax();
    // Tells the syntax cache that a new frame begins, before any cell asks for a color.
    if (syntax) syntax->begin_frame();
    bool has_selection = selecting;
    auto [sel_from, sel_to] = selected_area();
    for (int sr = 0; sr < rows; ++sr) {
        long long r = wpos.row + sr;
        // Rows past the end of the text show a tilde and are cleared from cell 1. The loop ends
        // there, since every later row is past the end too.
        if (r >= row_count()) {
            for (int k = sr; k < rows; ++k) {
                screen.draw(k, 0, "~", Face{faces::TILDE});
                screen.clear_to_eol(k, 1);
            }
            break;
        }
        const Line& line = window_content[r];
        long long length = static_cast<long long>(line.size());
        // Trailing whitespace starts where the rest of the row is blank; found once per row.
        long long trailing = length;
        while (trailing > 0 && charclass::is_space(line[trailing - 1])) --trailing;
        RowPainter painter(screen, sr);
        // Only columns inside the window are painted: from wpos.col up to the line's end or the
        // window's right edge, whichever comes first.
        long long end = std::min(length, wpos.col + cols);
        for (long long c = wpos.col; c < end; ++c) {
            char32_t ch = line[c];
            std::string glyph;
            char32_t shown = ch;
            Face face{};
            // Face precedence is tab, then unprintable, then trailing blank, then syntax color; a
            // selection overrides all of them.
            if (ch == U'\t') {
                shown = U'>';
                face.pair = faces::TAB;
            } else if (!charclass::is_printable(ch)) {
                // An unprintable character with an entry in special_chars is drawn as that entry,
                // and any other as a question mark, both in the alert face.
                auto it = special_chars.find(ch);
                if (it != special_chars.end()) {
                    glyph = it->second;
                } else {
                    shown = U'?';
                }
                face.pair = faces::ALERT;
            } else if (c >= trailing) {
                face.pair = faces::ALERT;
            } else if (auto pair = syntax_pair(r, c)) {
                face.pair = *pair;
            }
            // The selection is half-open: sel_from is inside it, sel_to is not.
            if (has_selection && Position(r, c) >= sel_from && Position(r, c) < sel_to) {
                face.pair = faces::SELECTED;
            }
            char32_t test = glyph.empty() ? shown : to_u32(glyph).front();
            // Printable ASCII always takes one cell: no cache look-up per character for it.
            bool one_cell = test >= 0x20 && test < 0x7F;
            // Characters that is_special_character flags are replaced by U+FFFD in the alert face,
            // whatever face was chosen above.
            if (!one_cell && is_special_character(test)) {
                painter.put(std::string_view("\uFFFD"), Face{faces::ALERT});
                continue;
            }
            if (glyph.empty()) {
                painter.put(shown, face);
            } else {
                painter.put(glyph, face);
            }
        }
        // The row's last run is drawn, and the rest of the row is cleared from the cell after the
        // last one put.
        painter.flush();
        screen.clear_to_eol(sr, painter.cells());
    }
    draw_search_highlights(rows, cols);
    draw_error_and_status();
    // The cursor cell is relative to the window and held at 0 when cpos lies above or left of it.
    // The cursor is hidden only while scrolling leaves it outside, and the scrolling flag lasts
    // one frame.
    int cursor_row = static_cast<int>(std::max(0LL, cpos.row - wpos.row));
    int cursor_col = static_cast<int>(std::max(0LL, cpos.col - wpos.col));
    bool outside = cpos.row < wpos.row || cpos.row >= wpos.row + rows || cpos.col < wpos.col ||
                   cpos.col >= wpos.col + cols;
    screen.move_cursor(cursor_row, cursor_col);
    screen.show_cursor(!(scrolling && outside));
    scrolling = false;
    screen.refresh();
}

// Recolors matches already drawn, clipped to the window: a match at column 8 of length 6, with
// wpos.col 10 and 20 columns, recolors cells 0 to 3. The match starting at the cursor, and the
// focused span, get the TAB pair over the MATCH pair. Both lists are emptied here, so they must be
// filled again before each frame that shows them.
void Editor::draw_search_highlights(int rows, int cols) {
    auto paint = [&](Position at, long long length, int pair) {
        if (at.row < wpos.row || at.row >= wpos.row + rows) return;
        long long start = at.col, stop = at.col + length;
        if (stop <= wpos.col || start >= wpos.col + cols) return;
        start = std::max(start, wpos.col);
        screen_->recolor(static_cast<int>(at.row - wpos.row), static_cast<int>(start - wpos.col),
                         static_cast<int>(std::min(stop, wpos.col + cols) - start), Face{pair});
    };
    for (const auto& [at, length] : search_items) paint(at, length, faces::MATCH);
    if (auto it = search_items.find(cpos); it != search_items.end()) {
        paint(it->first, it->second, faces::TAB);
        for (const auto& [at, length] : search_items_focused_span) paint(at, length, faces::TAB);
    }
    search_items.clear();
    search_items_focused_span.clear();
}

// The error bar is drawn at row rows + status_bar_size - 2 only when an error is set; the status
// line always takes the screen's last row.
void Editor::draw_error_and_status() {
    Screen& screen = *screen_;
    auto [rows, cols] = getxymax();
    if (!error_bar.empty()) {
        draw_bar(screen, rows + status_bar_size - 2, error_bar, faces::ERROR);
    }
    draw_bar(screen, screen.rows() - 1, status_line(cols), faces::STATUS);
}

// Draws a message on the last row without redrawing the text, after removing NUL bytes. A
// non-empty tmp_error is logged as a warning and shown instead of error_bar for this draw only;
// error_bar itself is left as it was.
void Editor::action_render_scr(const std::string& msg, const std::string& tmp_error,
                               int error_color) {
    if (!screen_) return;
    std::string text = msg;
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    std::string error = error_bar;
    if (!tmp_error.empty()) {
        logger.warning(tmp_error);
        error = tmp_error;
    }
    auto [rows, cols] = getxymax();
    (void)cols;
    if (!error.empty()) draw_bar(*screen_, rows + status_bar_size - 2, error, error_color);
    draw_bar(*screen_, screen_->rows() - 1, text, faces::ALERT);
    screen_->refresh();
}

}  // namespace velmora
