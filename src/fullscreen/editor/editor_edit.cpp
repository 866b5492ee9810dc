// The editor's editing operations: typing, line breaks, deletion, indentation and the chunk
// operations that paste, cut and the undo history build on. Each returns the text the history
// records, or nullopt when it changed nothing.

#include <algorithm>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/text_search.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

using Line = Editor::Line;

// Word-wise deletion splits text into runs of characters on the same side of this test, so spaces
// and punctuation share one run.
bool alnum_class(char32_t c) { return charclass::is_alnum(c); }

/// Removes every occurrence of `unit` from `text`.
Line without(Line text, const Line& unit) {
    // An empty unit has to return early: find would match it at the same index forever while erase
    // removes nothing.
    if (unit.empty()) return text;
    // Each search resumes at the index just erased, since the following text has shifted into it;
    // e.g. "    x" with unit "  " loses both pairs and leaves "x".
    for (std::size_t at = text.find(unit); at != Line::npos; at = text.find(unit, at)) {
        text.erase(at, unit.size());
    }
    return text;
}

}  // namespace

// Inserts at the cursor and advances the column by the inserted length in code units. The text
// returned is what was actually inserted, after any rewriting. Empty text changes nothing.
Line Editor::insert_typed(Line text, bool apply_tab_rule) {
    if (text.empty()) return text;
    Line combined = join_surrogates(text);
    if (combined != text) {
        logger.debug("__DEBUG__: Changed " + to_utf8(text) + " to " + to_utf8(combined));
        logger.debug("Length: " + std::to_string(combined.size()) +
                     " Ord: " + std::to_string(static_cast<unsigned long>(combined[0])));
        text = std::move(combined);
    }
    const Line& unit = EditorSettings::special_indentation;
    // The tab rule applies when the indentation unit is not a tab and a lone tab is typed: the
    // unit is inserted instead if the row before the cursor holds only copies of the unit and
    // whitespace. E.g. unit "    " at "    |" gives eight spaces, while at "x|" a literal tab goes
    // in.
    if (apply_tab_rule && unit != U"\t" && text == U"\t") {
        Line before = without(window_content[cpos.row].substr(0, cpos.col), unit);
        // The recursive call passes the unit, which is not a lone tab, so it cannot recurse again.
        if (before.empty() || charclass::all_space(before)) return insert_typed(unit, true);
    }
    window_content.edit(cpos.row).insert(cpos.col, text);
    cpos.col += static_cast<long long>(text.size());
    unsaved_progress = true;
    return text;
}

std::optional<Line> Editor::key_enter() {
    // The part of the row after the cursor becomes the new row below, and the cursor moves to that
    // row's start; the empty Line is the value returned for a line break.
    Line rest = window_content[cpos.row].substr(cpos.col);
    if (!rest.empty()) window_content.edit(cpos.row).erase(cpos.col);
    window_content.insert(cpos.row + 1, std::move(rest));
    cpos = Position(cpos.row + 1, 0);
    unsaved_progress = true;
    return Line();
}

// Appends the row below to the cursor row and removes it, leaving the cursor in place. It returns
// false when no row below exists even after build_file_upto is asked for rows up to the one after
// next.
bool Editor::join_with_next_row() {
    if (cpos.row + 1 >= static_cast<long long>(window_content.size()))
        build_file_upto(cpos.row + 2);
    if (cpos.row + 1 >= static_cast<long long>(window_content.size())) return false;
    Line next = window_content[cpos.row + 1];
    if (!next.empty()) window_content.edit(cpos.row) += next;
    window_content.erase(cpos.row + 1, cpos.row + 2);
    deleted_line = true;
    unsaved_progress = true;
    return true;
}

bool Editor::join_with_row_above() {
    if (cpos.row == 0) return false;
    long long above = cpos.row - 1;
    // The join point is read before the append; e.g. above "abc" and row "de" give "abcde" with
    // the cursor at column 3. Row 0 has nothing above and gives false.
    long long end = static_cast<long long>(window_content[above].size());
    Line row = window_content[cpos.row];
    if (!row.empty()) window_content.edit(above) += row;
    window_content.erase(cpos.row, cpos.row + 1);
    cpos = Position(above, end);
    deleted_line = true;
    unsaved_progress = true;
    return true;
}

// Deletes and returns the character under the cursor. At a row end it joins the next row and
// returns an empty Line. While selecting, or at the end of the last row, it returns nullopt.
std::optional<Line> Editor::key_dc() {
    if (selecting) return std::nullopt;
    if (cpos.col < row_length(cpos.row)) {
        Line& row = window_content.edit(cpos.row);
        Line removed = row.substr(cpos.col, 1);
        row.erase(cpos.col, 1);
        unsaved_progress = true;
        return removed;
    }
    if (join_with_next_row()) return Line();
    return std::nullopt;
}

// Deletes forward the run whose characters share the class of the one under the cursor; e.g. in
// "foo bar" column 0 loses "foo" and column 3 only the space. At a row end it joins the next row
// as key_dc does.
std::optional<Line> Editor::key_dl() {
    if (selecting) return std::nullopt;
    std::size_t col = static_cast<std::size_t>(cpos.col);
    if (cpos.col < row_length(cpos.row)) {
        Line& row = window_content.edit(cpos.row);
        bool cls = alnum_class(row[col]);
        std::size_t end = col;
        while (end < row.size() && alnum_class(row[end]) == cls) ++end;
        Line removed = row.substr(col, end - col);
        row.erase(col, end - col);
        unsaved_progress = true;
        return removed;
    }
    if (join_with_next_row()) return Line();
    return std::nullopt;
}

std::optional<Line> Editor::key_backspace(long long n) {
    if (selecting) return std::nullopt;
    if (cpos.col == 0) {
        if (join_with_row_above()) return Line(U"\n");
        return std::nullopt;
    }
    // n is clamped to the column, so column 2 with n 5 removes two characters; n 0 returns an
    // empty Line and leaves unsaved_progress alone.
    n = std::clamp(n, 0LL, cpos.col);
    cpos.col -= n;
    Line& row = window_content.edit(cpos.row);
    Line removed = row.substr(cpos.col, n);
    row.erase(cpos.col, n);
    if (n > 0) unsaved_progress = true;
    return removed;
}

// Deletes the run left of the cursor whose characters share the class of the one just before it;
// e.g. "foo bar|" at column 7 scans back from 'r' to column 4 and removes "bar". A join at column
// 0 returns an empty Line, where key_backspace returns a newline.
std::optional<Line> Editor::key_ctl_backspace() {
    if (selecting) return std::nullopt;
    if (cpos.col == 0) {
        if (join_with_row_above()) return Line();
        return std::nullopt;
    }
    Line& row = window_content.edit(cpos.row);
    long long old_col = cpos.col;
    long long col = old_col - 1;
    bool cls = alnum_class(row[col]);
    while (col > 0 && alnum_class(row[col - 1]) == cls) --col;
    Line removed = row.substr(col, old_col - col);
    row.erase(col, old_col - col);
    cpos.col = col;
    unsaved_progress = true;
    return removed;
}

// The input holds one text per row, each ended by a NUL. Without NULs and without a selection, it
// is typed as ordinary text. One NUL indents only the cursor row, and more indent the selection's
// rows. Each row gets its text at column 0, or the unit once the texts run out.
std::optional<Line> Editor::indent_tab(const Line& input) {
    const Line& unit = EditorSettings::special_indentation;
    std::size_t nuls = static_cast<std::size_t>(std::count(input.begin(), input.end(), U'\0'));
    if (!selecting && nuls == 0) {
        if (input.empty()) return std::nullopt;
        return insert_typed(input, true);
    }
    long long first, last;
    if (nuls == 1) {
        first = last = cpos.row;
    } else {
        auto [from, to] = selected_area();
        first = from.row;
        last = to.row;
    }
    std::vector<Line> strings;
    if (nuls > 0) {
        std::size_t start = 0;
        // Only text ended by a NUL becomes an entry; anything after the last NUL is dropped.
        for (std::size_t at = input.find(U'\0'); at != Line::npos; at = input.find(U'\0', start)) {
            strings.push_back(input.substr(start, at - start));
            start = at + 1;
        }
    }
    Line result;
    for (long long r = first; r <= last; ++r) {
        std::size_t k = static_cast<std::size_t>(r - first);
        const Line& add = k < strings.size() ? strings[k] : unit;
        if (!add.empty()) window_content.edit(r).insert(0, add);
        // The result records one unit and a NUL per row, whatever text that row received.
        result += unit;
        result.push_back(U'\0');
    }
    if (cpos.row >= first && cpos.row <= last) cpos.col += static_cast<long long>(unit.size());
    if (spos.row >= first && spos.row <= last) spos.col += static_cast<long long>(unit.size());
    unsaved_progress = true;
    deleted_line = true;
    return result;
}

// Removes one leading unit from each row in range that starts with it. The range is the
// selection's rows when selecting or when the input has more than one NUL, otherwise the cursor
// row. Columns shift left but stop at 0. The result lists, for each row, the removed unit or
// nothing, then a NUL; e.g. rows "    a" and "b" give the unit, NUL, NUL. If no row changed, it
// returns nullopt.
std::optional<Line> Editor::indent_btab(const Line& input) {
    const Line& unit = EditorSettings::special_indentation;
    std::size_t nuls = static_cast<std::size_t>(std::count(input.begin(), input.end(), U'\0'));
    long long first = cpos.row, last = cpos.row;
    if (selecting || nuls > 1) {
        auto [from, to] = selected_area();
        first = from.row;
        last = to.row;
    }
    Line notes;
    bool changed = false;
    for (long long r = first; r <= last; ++r) {
        if (!unit.empty() && window_content[r].compare(0, unit.size(), unit) == 0) {
            window_content.edit(r).erase(0, unit.size());
            long long n = static_cast<long long>(unit.size());
            if (cpos.row == r) cpos.col = std::max(0LL, cpos.col - n);
            if (spos.row == r) spos.col = std::max(0LL, spos.col - n);
            unsaved_progress = true;
            changed = true;
            notes += unit;
        }
        notes.push_back(U'\0');
    }
    if (!changed) return std::nullopt;
    return notes;
}

// Removes the selected area, puts the cursor at its start and returns the removed text with a
// newline between rows. E.g. rows "abc", "de", "fgh" from (0,1) to (2,2) return "bc", newline,
// "de", newline, "fg" and leave the row "ah".
std::optional<Line> Editor::key_remove_chunk() {
    auto [from, to] = selected_area();
    cpos = from;
    Line removed;
    if (from.row == to.row) {
        removed = window_content[from.row].substr(from.col, to.col - from.col);
        if (!removed.empty()) window_content.edit(from.row).erase(from.col, to.col - from.col);
    } else {
        // For that example the length is 3 - 1 + 2 + 1, plus 2 + 1 for the middle row, which is 8.
        std::size_t total = window_content[from.row].size() - from.col + to.col + 1;
        for (long long r = from.row + 1; r < to.row; ++r) total += window_content[r].size() + 1;
        removed.reserve(total);
        removed.append(window_content[from.row], from.col);
        removed.push_back(U'\n');
        for (long long r = from.row + 1; r < to.row; ++r) {
            removed += window_content[r];
            removed.push_back(U'\n');
        }
        removed += window_content[to.row].substr(0, to.col);
        Line joined =
            window_content[from.row].substr(0, from.col) + window_content[to.row].substr(to.col);
        window_content.edit(from.row) = std::move(joined);
        window_content.erase(from.row + 1, to.row + 1);
    }
    unsaved_progress = true;
    return removed;
}

// Splits the text at newlines. The first segment goes after the row's head, the row's tail goes
// after the last segment, and the segments in between become new rows. E.g. "ab|cd" with "X",
// newline, "Y" gives "abX" and "Ycd". The cursor does not move.
std::optional<Line> Editor::key_add_chunk(const Line& text) {
    std::vector<Line> segments;
    std::size_t start = 0;
    for (std::size_t at = text.find(U'\n'); at != Line::npos; at = text.find(U'\n', start)) {
        segments.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    segments.push_back(text.substr(start));
    // Empty text changes no row but still counts as progress.
    if (segments.size() == 1 && segments[0].empty()) {
        unsaved_progress = true;
        return text;
    }
    Line& row = window_content.edit(cpos.row);
    Line tail = row.substr(cpos.col);
    row.erase(cpos.col);
    row += segments[0];
    if (segments.size() == 1) {
        row += tail;
    } else {
        segments.back() += tail;
        window_content.insert(cpos.row + 1,
                              std::vector<Line>(std::make_move_iterator(segments.begin() + 1),
                                                std::make_move_iterator(segments.end())));
    }
    unsaved_progress = true;
    return text;
}

void Editor::remove_chunk() {
    Position pre_cpos = cpos, pre_spos = spos;
    bool pre_selecting = selecting;
    std::optional<Line> removed = key_remove_chunk();
    // The state before and after is stored with the removed text; multi_line is set when that text
    // spans rows.
    bool multi_line = removed && removed->find(U'\n') != Line::npos;
    history.add("_key_remove_chunk", multi_line, pre_cpos, cpos, pre_spos, spos, pre_selecting,
                selecting, std::move(removed));
}

// Pastes the rows joined by newlines, then selects what was pasted: the anchor goes to the start
// and the cursor to the end. E.g. rows "ab", "cde" at (4,2) leave the cursor at (5,3); a single
// row "ab" leaves it at (4,4).
void Editor::add_chunk(const std::vector<Line>& rows) {
    Position start = cpos, pre_spos = spos;
    bool pre_selecting = selecting;
    Line joined;
    std::size_t total = rows.size();
    for (const Line& row : rows) total += row.size();
    joined.reserve(total);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) joined.push_back(U'\n');
        joined += rows[i];
    }
    key_add_chunk(joined);
    spos = start;
    long long n = static_cast<long long>(rows.size());
    if (n <= 1) {
        cpos = Position(start.row,
                        start.col + (rows.empty() ? 0 : static_cast<long long>(rows[0].size())));
    } else {
        cpos = Position(start.row + n - 1, static_cast<long long>(rows.back().size()));
    }
    bool multi_line = joined.find(U'\n') != Line::npos;
    history.add("_key_add_chunk", multi_line, start, cpos, pre_spos, spos, pre_selecting, selecting,
                std::move(joined));
}

void Editor::add_chunk_text(const Line& text) {
    // One separator is chosen for the whole text: CR LF if it occurs anywhere, otherwise a lone
    // CR, otherwise LF.
    Line sep = U"\n";
    if (text.find(U"\r\n") != Line::npos) {
        sep = U"\r\n";
    } else if (text.find(U'\r') != Line::npos) {
        sep = U"\r";
    }
    std::vector<Line> rows;
    std::size_t start = 0;
    for (std::size_t at = text.find(sep); at != Line::npos; at = text.find(sep, start)) {
        rows.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    rows.push_back(text.substr(start));
    add_chunk(rows);
}

void Editor::key_replace_search(const Line& replaced, const Line& replacement) {
    // Removes `replaced` from the cursor, with the start clamped to its row, then inserts
    // `replacement` there and leaves the cursor at the end of the inserted text.
    Position start(cpos.row, std::min(cpos.col, row_length(cpos.row)));
    // `replaced` may hold "\n" (a match across rows): the rows it covers are joined. It is
    // removed at most up to the end of its last row.
    Position end = text_end(start, replaced);
    build_file_upto(end.row + 1);
    end.row = std::min(end.row, row_count() - 1);
    end.col = std::min(end.col, row_length(end.row));
    if (end.row == start.row) {
        if (end.col > start.col)
            window_content.edit(start.row).erase(start.col, end.col - start.col);
    } else {
        Line joined = window_content[start.row].substr(0, start.col) +
                      window_content[end.row].substr(end.col);
        window_content.edit(start.row) = std::move(joined);
        window_content.erase(start.row + 1, end.row + 1);
    }
    cpos = start;
    key_add_chunk(replacement);
    cpos = text_end(start, replacement);
    unsaved_progress = true;
}

// Reverses a replacement from its end. The cursor is taken to sit right after the inserted text,
// so it is moved back to that text's start, and the replacement is then swapped back for the
// replaced text. E.g. a replacement "abc" with the cursor at column 7 restarts at column 4.
void Editor::key_replace_search_(const Line& replaced, const Line& replacement) {
    std::size_t first_break = replacement.find(U'\n');
    if (first_break == Line::npos) {
        cpos.col = std::max(0LL, cpos.col - static_cast<long long>(replacement.size()));
    } else {
        // The replacement's first segment ends the row where it starts.
        long long breaks =
            static_cast<long long>(std::count(replacement.begin(), replacement.end(), U'\n'));
        cpos.row = std::max(0LL, cpos.row - breaks);
        // E.g. a replacement "x", newline, "yz" moves up one row and lands one column before that
        // row's end.
        cpos.col = std::max(0LL, row_length(cpos.row) - static_cast<long long>(first_break));
    }
    key_replace_search(replacement, replaced);
}

}  // namespace velmora
