/*
 * Finds the editor's search text or pattern, one match per next() call, downward or upward from
 * the cursor. The search wraps once past the file's end or start back to the starting point, or
 * ends at the selection's edge when a selection was active. Each step starts from the editor's
 * current cursor, and match_, s_len, s_rows and replace describe the match found. A literal text
 * is split on the line separator and may span rows. Going downward, rows are loaded on demand,
 * guided by the file's raw text for a single-row literal.
 */
#include "fullscreen/editor/text_search.hpp"

#include <algorithm>

#include "fullscreen/editor/editor.hpp"
#include "service/query/replace_template.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

/// Lines loaded at a time while searching downwards.
constexpr long long SEARCH_LOAD_STEP = 30;

// In "éa", byte 2 is character 1, as 'é' takes two bytes.
long long char_index(const std::string& utf8_text, std::size_t byte) {
    return static_cast<long long>(utf8::char_count(std::string_view(utf8_text).substr(0, byte)));
}

}  // namespace

// Text with no line feed ends on the same row, shifted by its length. After n line feeds it ends
// on row start.row + n, at the length of the text after the last one; start (2,5) with "ab\ncd"
// gives (3,2).
Position text_end(Position start, const std::u32string& text) {
    std::size_t last_break = text.rfind(U'\n');
    if (last_break == std::u32string::npos) {
        return Position(start.row, start.col + static_cast<long long>(text.size()));
    }
    long long breaks = static_cast<long long>(std::count(text.begin(), text.end(), U'\n'));
    return Position(start.row + breaks, static_cast<long long>(text.size() - last_break - 1));
}

// The pattern is run again over the matched text alone; each of its matches is replaced by the
// expanded template, and the text between matches is copied. A RegexError goes to the caller.
std::u32string pattern_replacement(const Regex& pattern, const std::u32string& matched,
                                   const std::u32string& replacement) {
    std::string subject = to_utf8(matched);
    std::string out;
    try {
        ReplaceTemplate tmpl(to_utf8(replacement), pattern);
        std::size_t done = 0;
        for (const Regex::Match& m : pattern.find_all(subject)) {
            out.append(subject, done, m.start() - done);
            tmpl.expand(m, subject, out);
            done = m.end();
        }
        out.append(subject, done, std::string::npos);
    } catch (const RegexError&) {
        throw;
    } catch (const VelmoraError&) {
        return replacement;  // an invalid template is used as typed
    }
    return to_u32(out);
}

TextSearchIterator::TextSearchIterator(Editor& editor, int offset, bool replacing, bool downwards)
    : editor_(editor), offset_(offset), replacing_(replacing), downwards_(downwards) {
    // The start point, selection bounds and search text are copied once, so the wrap limit does
    // not follow the cursor.
    start_y_ = editor.cpos.row;
    start_x_ = editor.cpos.col;
    selecting_ = editor.selecting;
    std::tie(sel_start_, sel_end_) = editor.selected_area();
    search_ = editor.search.text;
    pattern_ = editor.search.pattern;
    s_len = static_cast<long long>(search_.size());
    replace = editor.replace;
    // With separator "\n", "ab\ncd" gives the parts "ab" and "cd"; an empty text gives one empty
    // part.
    if (!pattern_) {
        std::u32string sep = to_u32(editor.line_sep);
        std::size_t start = 0;
        for (std::size_t at = search_.find(sep); at != std::u32string::npos;
             at = search_.find(sep, start)) {
            search_parts_.push_back(search_.substr(start, at - start));
            start = at + sep.size();
        }
        search_parts_.push_back(search_.substr(start));
        // A text within one row can be looked for in the file's raw text.
        if (search_parts_.size() == 1 && !search_.empty() &&
            search_.find_first_of(U"\r\n") == std::u32string::npos &&
            std::none_of(search_.begin(), search_.end(),
                         [](char32_t c) { return c >= 0xD800 && c <= 0xDFFF; })) {
            raw_needle_ = to_utf8(search_);
        }
    }
}

// Otherwise the document names the next row in [row, end) whose raw text may hold the needle.
long long TextSearchIterator::skip_to_candidate(long long row, long long end) const {
    if (!raw_needle_ || row >= end) return row;
    return static_cast<long long>(editor_.window_content.next_candidate(
        *raw_needle_, static_cast<std::size_t>(row), static_cast<std::size_t>(end)));
}

std::u32string TextSearchIterator::matched_text() const {
    // A pattern match lies within one row and is cut from it by s_len. A literal match is the
    // parts joined with line feeds, whatever the separator.
    if (pattern_) return editor_.window_content[match_.row].substr(match_.col, s_len);
    std::u32string out;
    for (std::size_t i = 0; i < search_parts_.size(); ++i) {
        if (i > 0) out.push_back(U'\n');
        out += search_parts_[i];
    }
    return out;
}

// Callers pass start so that the first part ends its row. Middle parts must be whole rows, and the
// last part must begin the row after. For parts "ab" and "cd" in rows "xxab" and "cdyy", s_len is
// 2 and s_rows gets ((row+1,0), 2).
bool TextSearchIterator::parts_match_at(long long row, long long start) {
    const auto& rows = editor_.window_content;
    const std::u32string& first = search_parts_.front();
    std::size_t n = search_parts_.size();
    if (row + static_cast<long long>(n) - 1 >= editor_.row_count()) return false;
    if (rows[row].compare(start, first.size(), first) != 0) return false;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (rows[row + k] != search_parts_[k]) return false;
    }
    const std::u32string& last = search_parts_.back();
    if (rows[row + n - 1].compare(0, last.size(), last) != 0) return false;
    s_len = static_cast<long long>(first.size());
    s_rows.clear();
    for (std::size_t k = 1; k < n; ++k) {
        s_rows.emplace_back(Position(row + static_cast<long long>(k), 0),
                            static_cast<long long>(search_parts_[k].size()));
    }
    return true;
}

void TextSearchIterator::pattern_found(const std::string& subject, std::size_t byte_start,
                                       std::size_t byte_end) {
    std::u32string matched =
        to_u32(std::string_view(subject).substr(byte_start, byte_end - byte_start));
    s_len = static_cast<long long>(matched.size());
    s_rows.clear();
    // Without this extra column, an empty match with no offset would be found again at the same
    // place on the next step.
    empty_match_offset_ = (matched.empty() && offset_ == 0) ? 1 : 0;
    replace = pattern_replacement(*pattern_, matched, editor_.replace);
}

std::optional<long long> TextSearchIterator::search_row_down(long long row, long long col) {
    const std::u32string& text = editor_.window_content[row];
    long long length = static_cast<long long>(text.size());
    if (col > length) return std::nullopt;
    if (pattern_) {
        // The pattern sees only the row from col on, and its byte start is turned back into a
        // column counted from col.
        std::string subject = to_utf8(std::u32string_view(text).substr(col));
        Regex::Match m;
        if (!pattern_->search(subject, 0, m)) return std::nullopt;
        pattern_found(subject, m.start(), m.end());
        return col + char_index(subject, m.start());
    }
    if (search_parts_.size() == 1) {
        std::size_t at = text.find(search_, static_cast<std::size_t>(col));
        if (at == std::u32string::npos) return std::nullopt;
        s_len = static_cast<long long>(search_.size());
        s_rows.clear();
        return static_cast<long long>(at);
    }
    // A multi-row literal can start only where its first part ends the row, so that one column is
    // tested, and only if it is not left of col.
    long long start = length - static_cast<long long>(search_parts_.front().size());
    if (start < col || !parts_match_at(row, start)) return std::nullopt;
    return start;
}

std::optional<long long> TextSearchIterator::search_row_up(long long row,
                                                           std::optional<long long> col) {
    const std::u32string& text = editor_.window_content[row];
    long long length = static_cast<long long>(text.size());
    if (col && *col < 0) return std::nullopt;
    long long limit = col ? std::min(*col, length) : length;
    if (pattern_) {
        std::string subject = to_utf8(text);
        // Byte offset of each character, so that every start is tried on the row's own text.
        std::vector<std::size_t> offsets;
        offsets.reserve(text.size() + 1);
        std::size_t byte = 0;
        for (char32_t c : text) {
            offsets.push_back(byte);
            std::string one;
            utf8::append(one, c);
            byte += one.size();
        }
        offsets.push_back(byte);
        // Starts are tried from limit leftward, so the first hit is the rightmost match start not
        // past limit. Bounds come from searching rest, so rest is passed on.
        for (long long i = limit; i >= 0; --i) {
            std::string_view rest = std::string_view(subject).substr(offsets[i]);
            if (!pattern_->match_at_start(rest)) continue;
            Regex::Match m;
            pattern_->search(rest, 0, m);
            std::string rest_copy(rest);
            pattern_found(rest_copy, m.start(), m.end());
            return i;
        }
        return std::nullopt;
    }
    if (search_parts_.size() == 1) {
        std::size_t at = text.rfind(search_, static_cast<std::size_t>(limit));
        if (at == std::u32string::npos) return std::nullopt;
        s_len = static_cast<long long>(search_.size());
        s_rows.clear();
        return static_cast<long long>(at);
    }
    long long start = length - static_cast<long long>(search_parts_.front().size());
    if (start < 0 || start > limit || !parts_match_at(row, start)) return std::nullopt;
    return start;
}

void TextSearchIterator::shift_items_on_start_row(Position match) {
    // Replacing "ab" with "xyz" at (5,3) moves an item at (5,7) to (5,8). Shifted keys are
    // collected apart so they cannot collide with entries not yet visited.
    long long delta = static_cast<long long>(replace.size()) - s_len;
    if (delta == 0) return;
    std::map<Position, long long> moved;
    for (auto it = editor_.search_items.begin(); it != editor_.search_items.end();) {
        if (it->first.row == match.row && it->first.col >= match.col) {
            moved[Position(it->first.row, it->first.col + delta)] = it->second;
            it = editor_.search_items.erase(it);
        } else {
            ++it;
        }
    }
    editor_.search_items.insert(moved.begin(), moved.end());
}

void TextSearchIterator::shift_after_replacement(Position start, const std::u32string& replaced,
                                                 const std::u32string& replacement) {
    // Replacing "ab\ncd" at (2,3) (old end (3,2)) with "X" (new end (2,4)) maps (3,5) to (2,7) and
    // (6,1) to (5,1).
    Position old_end = text_end(start, replaced);
    Position new_end = text_end(start, replacement);
    auto map = [&](Position p) {
        if (p < old_end) return p;
        if (p.row == old_end.row) return Position(new_end.row, new_end.col + (p.col - old_end.col));
        return Position(p.row + (new_end.row - old_end.row), p.col);
    };
    if (selecting_) sel_end_ = map(sel_end_);
    // A change of the row count moves the starting point of rows after it.
    if (old_end.row != new_end.row && start_y_ > start.row) {
        start_y_ += new_end.row - old_end.row;
    }
}

std::optional<Position> TextSearchIterator::deliver_down(Position m) {
    // With offset_ 0, a match at the start column was the first one delivered, so meeting it again
    // after wrapping ends the search. With a non-zero offset the first step began to its right, so
    // it is still delivered.
    long long limit = offset_ == 0 ? start_x_ - 1 : start_x_;
    if (wrapped_ && (m.row > start_y_ || (m.row == start_y_ && m.col > limit))) {
        ended_ = true;
        return std::nullopt;
    }
    if (selecting_ && m >= sel_end_) {
        ended_ = true;
        return std::nullopt;
    }
    // After wrapping, a start-row match lies before the start column, so its length change moves
    // start_x_.
    if (replacing_ && m.row == start_y_) {
        shift_items_on_start_row(m);
        if (wrapped_) start_x_ += static_cast<long long>(replace.size()) - s_len;
    }
    yielded_result = true;
    match_ = m;
    return m;
}

std::optional<Position> TextSearchIterator::deliver_up(Position m) {
    if (wrapped_ && (m.row < start_y_ || (m.row == start_y_ && m.col < start_x_))) {
        ended_ = true;
        return std::nullopt;
    }
    if (selecting_ && m < sel_start_) {
        ended_ = true;
        return std::nullopt;
    }
    if (replacing_ && m.row == start_y_) {
        shift_items_on_start_row(m);
        // Upward, start-row matches lie left of the start column before wrapping, so start_x_
        // moves then.
        if (!wrapped_) start_x_ += static_cast<long long>(replace.size()) - s_len;
    }
    yielded_result = true;
    match_ = m;
    return m;
}

std::optional<Position> TextSearchIterator::next() {
    // Once a step finds nothing, every later call returns nothing.
    if (ended_) return std::nullopt;
    std::optional<Position> found = downwards_ ? step_down() : step_up();
    if (!found) ended_ = true;
    return found;
}

std::optional<Position> TextSearchIterator::step_down() {
    long long row = editor_.cpos.row;
    // After an empty match the step starts one column further.
    long long col = editor_.cpos.col + offset_ + empty_match_offset_;
    if (auto at = search_row_down(row, col)) return deliver_down(Position(row, *at));
    if (wrapped_) {
        for (long long r = row + 1; r <= start_y_ && r < editor_.row_count(); ++r) {
            if (auto at = search_row_down(r, 0)) return deliver_down(Position(r, *at));
        }
        return std::nullopt;
    }
    long long r = row + 1;
    // r survives each load, so the search resumes where it stopped.
    for (;;) {
        for (; r < editor_.row_count(); ++r) {
            r = skip_to_candidate(r, editor_.row_count());
            if (last_row_of_interest && r > *last_row_of_interest) return std::nullopt;
            if (r >= editor_.row_count()) break;
            if (auto at = search_row_down(r, 0)) return deliver_down(Position(r, *at));
        }
        long long loaded = editor_.row_count();
        if (raw_needle_) {
            // Rows are shown SEARCH_LOAD_STEP at a time, as far as the next one that holds the
            // text, found in the file's raw text instead of row by row.
            std::size_t need = editor_.window_content.rows_to_next_candidate(*raw_needle_);
            // A report of 0 builds the rest of the file. Otherwise the count is rounded up to
            // whole steps: 45 rows needed gives loaded + 60.
            if (need == 0) {
                editor_.build_file();
            } else {
                auto steps =
                    static_cast<long long>((need + SEARCH_LOAD_STEP - 1) / SEARCH_LOAD_STEP);
                editor_.build_file_upto(loaded + steps * SEARCH_LOAD_STEP);
            }
        } else {
            editor_.build_file_upto(loaded + SEARCH_LOAD_STEP);
        }
        // Nothing new loaded means the file's end was reached.
        if (editor_.row_count() == loaded) break;
    }
    if (selecting_) return std::nullopt;
    wrapped_ = true;
    // The wrap runs from the top through the start row, skipping rows without candidates up to
    // that row.
    for (long long r2 = 0; r2 <= start_y_ && r2 < editor_.row_count(); ++r2) {
        r2 = skip_to_candidate(r2, std::min(start_y_ + 1, editor_.row_count()));
        if (r2 > start_y_ || r2 >= editor_.row_count()) break;
        if (auto at = search_row_down(r2, 0)) return deliver_down(Position(r2, *at));
    }
    return std::nullopt;
}

std::optional<Position> TextSearchIterator::step_up() {
    long long row = editor_.cpos.row;
    // A negative column makes search_row_up find nothing on this row.
    long long col = editor_.cpos.col - offset_ - empty_match_offset_;
    if (auto at = search_row_up(row, col)) return deliver_up(Position(row, *at));
    if (wrapped_) {
        for (long long r = row - 1; r >= start_y_ && r >= 0; --r) {
            if (auto at = search_row_up(r, std::nullopt)) return deliver_up(Position(r, *at));
        }
        return std::nullopt;
    }
    for (long long r = row - 1; r >= 0; --r) {
        if (last_row_of_interest && r < *last_row_of_interest) return std::nullopt;
        if (auto at = search_row_up(r, std::nullopt)) return deliver_up(Position(r, *at));
    }
    // The whole file is built first, so the wrap starts from the true last row.
    editor_.build_file();
    if (selecting_) return std::nullopt;
    wrapped_ = true;
    for (long long r = editor_.row_count() - 1; r >= start_y_ && r >= 0; --r) {
        if (auto at = search_row_up(r, std::nullopt)) return deliver_up(Position(r, *at));
    }
    return std::nullopt;
}

}  // namespace velmora
