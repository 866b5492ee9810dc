// Drawing the diff viewer: one screen line per diff row (line number, left pane, " | ", right
// pane) colored by the row's kind, the search matches, the error line, the status bar and the
// message line of prompts.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/prompts/status_bar.hpp"
#include "service/text/utf8.hpp"
#include "fullscreen/diff/diff_faces.hpp"

namespace velmora {

namespace faces = diff_faces;

namespace {


// The three columns between the panes; draw_search_items hard-codes this width as the "+ 3" in its
// right-pane offset, so the two must change together.
constexpr std::string_view SEPARATOR = " | ";

/// The characters [from, from + width) of a line.
std::string_view visible_part(std::string_view line, long long from, int width) {
    // A negative start or a non-positive width gives an empty view, which keeps the casts below
    // from turning negatives into huge sizes.
    if (from < 0 || width <= 0) return {};
    // In pure ASCII, characters and bytes coincide, so a plain substr is enough; the size check
    // avoids substr throwing when the start lies past the end.
    if (utf8::is_ascii(line)) {
        if (static_cast<std::size_t>(from) >= line.size()) return {};
        return line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(width));
    }
    // Otherwise both counts are turned into byte offsets: skip `from` characters, then take the
    // bytes of the next `width` characters of what remains, so a multibyte character is never cut
    // in half.
    std::size_t start = utf8::byte_offset(line, static_cast<std::size_t>(from));
    std::string_view rest = line.substr(start);
    return rest.substr(0, utf8::byte_offset(rest, static_cast<std::size_t>(width)));
}

/// A pane's text padded with blanks to `width` characters.
std::string padded(std::string_view text, int width) {
    std::string out(text);
    // The shortfall is counted in characters, not bytes. For example, "ab" at width 5 gets 3
    // blanks. A text already wider than `width` is left as it is and is not cut.
    long long missing = width - static_cast<long long>(utf8::char_count(text));
    if (missing > 0) out.append(static_cast<std::size_t>(missing), ' ');
    return out;
}

// On a very narrow terminal the width can be negative; it then gives no blanks instead of a huge
// size.
std::string blanks(int width) {
    return std::string(static_cast<std::size_t>(std::max(width, 0)), ' ');
}

}  // namespace

void DiffViewer::render_screen() {
    if (!screen_) return;
    Screen& screen = *screen_;
    // Only the row count of getxymax is used here. clamp_window keeps wpos inside the rows before
    // any drawing starts.
    const int visible = getxymax().first;
    clamp_window(visible);
    for (int r = 0; r < visible; ++r) {
        long long row = wpos.row + r;
        // Once the diff rows run out, every screen row from here down is cleared, including the
        // status rows. draw_status_bar repaints those afterwards.
        if (row >= row_count()) {
            for (int rest = r; rest < screen.rows(); ++rest) screen.clear_to_eol(rest, 0);
            break;
        }
        draw_row(r, row);
    }
    // Search matches are drawn after the rows because they only recolor cells that are already
    // drawn. The status bar comes last, and refresh shows it all at once.
    draw_search_items(visible);
    draw_status_bar();
    screen.refresh();
}

void DiffViewer::draw_row(int screen_row, long long row) {
    Screen& screen = *screen_;
    const DifflibItem& item = diff_items()[static_cast<std::size_t>(row)];
    screen.clear_to_eol(screen_row, 0);
    int separator = faces::SEPARATOR, equal = faces::EQUAL, empty = faces::EMPTY_PANE,
        deleted = faces::DELETED_PANE, inserted = faces::INSERTED_PANE;
    // The row under rpos is first filled edge to edge in the status face, and every pane face is
    // switched to it, so that the selected row reads as one bar.
    if (row == rpos.row) {
        screen.draw(screen_row, 0, blanks(screen.columns()), Face{faces::STATUS});
        separator = equal = empty = deleted = inserted = faces::STATUS;
    }
    // With l_offset 5 and half_width 30, the left pane starts at column 5, the separator at 35 and
    // the right pane at 38. Columns before l_offset hold the line number.
    const int left = l_offset;
    const int middle = l_offset + half_width;
    const int right = middle + static_cast<int>(SEPARATOR.size());
    const Face deleted_text{.pair = faces::DELETED_TEXT, .underline = true};
    const Face inserted_text{.pair = faces::INSERTED_TEXT, .underline = true};
    // Both panes show the same horizontal slice, starting at wpos.col, so corresponding characters
    // stay aligned when scrolled sideways.
    std::string_view text1 = visible_part(item.line1, wpos.col, half_width);
    std::string_view text2 = visible_part(item.line2, wpos.col, half_width);

    screen.draw(screen_row, 0, item.lineno + " ", Face{separator});
    screen.draw(screen_row, middle, SEPARATOR, Face{separator});
    switch (item.code) {
        case DifflibID::EQUAL:
            screen.draw(screen_row, left, padded(text1, half_width), Face{equal});
            screen.draw(screen_row, right, padded(text2, half_width), Face{equal});
            break;
        case DifflibID::DELETE:
            // The background is filled first and the underlined text is drawn over it. This is why
            // deleted and inserted text needs no padding.
            screen.draw(screen_row, right, blanks(half_width), Face{empty});
            screen.draw(screen_row, left, blanks(half_width), Face{deleted});
            screen.draw(screen_row, left, text1, deleted_text);
            break;
        case DifflibID::INSERT:
            screen.draw(screen_row, right, blanks(half_width), Face{inserted});
            screen.draw(screen_row, right, text2, inserted_text);
            screen.draw(screen_row, left, blanks(half_width), Face{empty});
            break;
        case DifflibID::CHANGED: {
            screen.draw(screen_row, right, padded(text2, half_width), Face{inserted});
            screen.draw(screen_row, left, padded(text1, half_width), Face{deleted});
            // The change lists hold character positions within the whole line. With position 12,
            // wpos.col 10 and the left pane at 5, cell 7 is recolored. Positions scrolled out of
            // the pane are skipped.
            auto mark = [&](const std::optional<std::vector<int>>& changes, int pane,
                            const Face& face) {
                if (!changes) return;
                for (int position : *changes) {
                    long long column = position - wpos.col;
                    if (column < 0 || column >= half_width) continue;
                    screen.recolor(screen_row, pane + static_cast<int>(column), 1, face);
                }
            };
            mark(item.changes2, right, inserted_text);
            mark(item.changes1, left, deleted_text);
            break;
        }
    }
}

void DiffViewer::draw_search_items(int visible) {
    Screen& screen = *screen_;
    // A match outside the visible rows, or lying wholly beside the visible columns, is skipped. A
    // match that starts left of wpos.col is trimmed to its visible tail: col 8 with length 5 and
    // wpos.col 10 paints 3 cells from column 10.
    auto paint = [&](long long row, long long col, bool right_side, long long length, int pair) {
        if (row < wpos.row || row >= wpos.row + visible) return;
        if (col + length < wpos.col || col >= wpos.col + half_width) return;
        if (col < wpos.col) {
            length -= wpos.col - col;
            col = wpos.col;
        }
        long long start = l_offset + (right_side ? half_width + 3 : 0) + col - wpos.col;
        screen.recolor(static_cast<int>(row - wpos.row), static_cast<int>(start),
                       static_cast<int>(std::min<long long>(length, screen.columns())), Face{pair});
    };
    for (const auto& [key, length] : search_items) {
        const auto& [row, col, right_side] = key;
        paint(row, col, right_side, length, faces::MATCH);
    }
    // The match at the cursor, on either side, is painted again in the focused face over its plain
    // match face.
    for (bool right_side : {false, true}) {
        auto it = search_items.find({cpos.row, cpos.col, right_side});
        if (it != search_items.end()) {
            paint(cpos.row, cpos.col, right_side, it->second, faces::MATCH_FOCUSED);
        }
    }
    // The matches are dropped after each draw, so they show only in the render that follows the
    // search that filled them.
    search_items.clear();
}

std::string DiffViewer::status_line(int columns) const {
    const DifflibParser& parser = difflibparser();
    const std::vector<DifflibItem>& rows = diff_items();
    double ratio = 100.0;
    // With no rows, the line ratio stays at 100; otherwise rpos.row is clamped to a valid index
    // before it is looked up.
    if (!rows.empty()) {
        ratio = row_similarity(rows[static_cast<std::size_t>(
            std::clamp<long long>(rpos.row, 0, static_cast<long long>(rows.size()) - 1))]);
    }
    char ratio_text[32];
    std::snprintf(ratio_text, sizeof ratio_text, "%6.2f", ratio);
    std::string text = "Equal: " + std::to_string(parser.count_equal()) +
                       " | Insertions: " + std::to_string(parser.count_insert()) +
                       " | Deletions: " + std::to_string(parser.count_delete()) +
                       " | Modifications: " + std::to_string(parser.count_changed()) +
                       " | LineDiff: " + ratio_text + "% | ";
    if (watch_active()) {
        if (!mtime_cache[1]) {
            text += "Changed: N/A | ";
        } else {
            // The time since the right side's mtime is split into days and a clock: 90061 seconds
            // shows as "1d 01:01:01". An mtime in the future is clamped to zero.
            long long seconds =
                std::max(0LL, static_cast<long long>(std::floor(watch_clock() - *mtime_cache[1])));
            long long days = seconds / 86400;
            char clock[64];
            std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", seconds % 86400 / 3600,
                          seconds % 3600 / 60, seconds % 60);
            text += "Changed: " + (days > 0 ? std::to_string(days) + "d " : std::string()) + clock +
                    " | ";
        }
    }
    text += "Help: F1";
    if (DiffViewerSettings::debug_mode) {
        text += window_debug_text(wpos.col, wpos.row, getxymax().first, columns);
    }
    return text;
}

void DiffViewer::draw_status_bar() {
    if (!screen_) return;
    Screen& screen = *screen_;
    // The error line takes the second-to-last row only when there is an error text; the status bar
    // always takes the last row.
    if (!error_bar.empty()) draw_bar(screen, screen.rows() - 2, error_bar, faces::ERROR);
    draw_bar(screen, screen.rows() - 1, status_line(screen.columns()), faces::STATUS);
}

void DiffViewer::action_render_scr(const std::string& msg, const std::string& tmp_error) {
    if (!screen_) return;
    // A non-empty tmp_error replaces error_bar for this one draw only. The message then takes the
    // status bar's row in the message face.
    const std::string& error = tmp_error.empty() ? error_bar : tmp_error;
    if (!error.empty()) draw_bar(*screen_, screen_->rows() - 2, error, faces::ERROR);
    draw_bar(*screen_, screen_->rows() - 1, msg, faces::MESSAGE);
    screen_->refresh();
}

}  // namespace velmora
