/*
 * Finds the next or previous occurrence of the viewer's search text across both sides of the diff,
 * one match for each call to next. Columns count characters; byte offsets are converted with the
 * UTF-8 helpers. next continues from the viewer's current cursor, so the caller moves the cursor
 * onto each match before asking again. A search runs to the end (or the start), wraps once and
 * ends when it passes its starting position. A match found at the same column on both sides is
 * delivered for the left side first and kept in match_buffer_ for the next call.
 */
#include "fullscreen/diff/diff_search.hpp"

#include <algorithm>
#include <string>

#include "fullscreen/diff/diff_viewer.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

/// Characters in a line; lines of ASCII count their bytes.
long long length_of(std::string_view line) {
    return static_cast<long long>(utf8::is_ascii(line) ? line.size() : utf8::char_count(line));
}

std::size_t byte_of(std::string_view line, long long col) {
    // In ASCII the character and byte offsets agree; a column past the end is clamped so that find
    // starts at the line's end.
    if (utf8::is_ascii(line)) return std::min(static_cast<std::size_t>(col), line.size());
    return utf8::byte_offset(line, static_cast<std::size_t>(col));
}

long long column_of(std::string_view line, std::size_t byte) {
    if (utf8::is_ascii(line)) return static_cast<long long>(byte);
    return static_cast<long long>(utf8::char_count(line.substr(0, byte)));
}

/// The first occurrence at or after character `col`, as a character column.
std::optional<long long> first_from(std::string_view line, std::string_view search, long long col) {
    // In "éab" (4 bytes), column 1 is byte 2; "ab" is found at byte 2, which converts back to
    // column 1.
    std::size_t found = line.find(search, byte_of(line, col));
    if (found == std::string_view::npos) return std::nullopt;
    return column_of(line, found);
}

/// The last occurrence that starts at or before character `col`.
std::optional<long long> last_upto(std::string_view line, std::string_view search, long long col) {
    // rfind accepts a match that starts exactly at that byte, so a match at col itself counts.
    std::size_t found = line.rfind(search, byte_of(line, col));
    if (found == std::string_view::npos) return std::nullopt;
    return column_of(line, found);
}

}  // namespace

DiffSearchIterator::DiffSearchIterator(const DiffViewer& viewer, int offset, bool downwards)
    : viewer_(viewer),
      search_(viewer.search),
      offset_(offset),
      downwards_(downwards),
      start_y_(viewer.cpos.row),
      start_x_(viewer.cpos.col) {
    s_len = length_of(search_);
}

std::optional<DiffSearchIterator::RowMatch> DiffSearchIterator::search_row_down(
    long long row, std::optional<long long> col) {
    // row must index diff_items; the callers keep it within row_count.
    const DifflibItem& item = viewer_.diff_items()[static_cast<std::size_t>(row)];
    long long from = col.value_or(0);
    if (from < 0) from = 0;
    // A start column beyond both lines means no match can begin on this row.
    if (from > std::max(length_of(item.line1), length_of(item.line2))) return std::nullopt;
    std::optional<long long> left = first_from(item.line1, search_, from);
    std::optional<long long> right = first_from(item.line2, search_, from);
    if (!left && !right) return std::nullopt;
    // The earlier column wins, and the right side (line2) wins when only it matches.
    if (!left || (right && *right < *left)) return RowMatch{*right, true};
    // On a tie the left match is returned now and the right one is kept for the next call.
    if (right && *right == *left) match_buffer_ = Position(row, *right);
    return RowMatch{*left, false};
}

std::optional<DiffSearchIterator::RowMatch> DiffSearchIterator::search_row_up(
    long long row, std::optional<long long> col) {
    const DifflibItem& item = viewer_.diff_items()[static_cast<std::size_t>(row)];
    // A negative column, as with the cursor at column 0 and offset 1, leaves no earlier start on
    // this row.
    if (col && *col < 0) return std::nullopt;
    // Without a column the whole row is searched, back from the length of its longer side.
    long long upto = col.value_or(std::max(length_of(item.line1), length_of(item.line2)));
    std::optional<long long> left = last_upto(item.line1, search_, upto);
    std::optional<long long> right = last_upto(item.line2, search_, upto);
    if (!left && !right) return std::nullopt;
    // Going up, the later column wins.
    if (!left || (right && *right > *left)) return RowMatch{*right, true};
    if (right && *right == *left) match_buffer_ = Position(row, *right);
    return RowMatch{*left, false};
}

std::optional<Position> DiffSearchIterator::deliver(long long row, RowMatch match) {
    auto [col, right_side] = match;
    // After wrapping, a match past the starting cursor means the search has come full circle. It
    // ends, and any kept right-side match is dropped.
    if (wrapped_) {
        // Going down, offset 0 already searched the start column itself, so after wrapping a match
        // there ends the search; with offset 1 that column was skipped and is still delivered.
        // With start_x 5, offset 0 stops at columns 5 and up, and offset 1 at 6 and up.
        bool beyond = downwards_ ? (row > start_y_ ||
                                    (row == start_y_ && col > start_x_ - (offset_ == 0 ? 1 : 0)))
                                 : (row < start_y_ || (row == start_y_ && col < start_x_));
        if (beyond) {
            match_buffer_.reset();
            return std::nullopt;
        }
    }
    // line2_matched tells the caller which side the delivered column belongs to.
    line2_matched = right_side;
    return Position(row, col);
}

std::optional<Position> DiffSearchIterator::next() {
    if (search_.empty()) return std::nullopt;
    if (match_buffer_) {
        Position kept = *match_buffer_;
        match_buffer_.reset();
        // A kept tie is on the right side at the left match's position, and it still passes the
        // wrap bound in deliver.
        return deliver(kept.row, RowMatch{kept.col, true});
    }
    return downwards_ ? step_down() : step_up();
}

std::optional<Position> DiffSearchIterator::step_down() {
    const long long rows = viewer_.row_count();
    const long long row = viewer_.cpos.row;
    if (row < 0 || row >= rows) return std::nullopt;
    // The cursor's own row is searched from its column plus offset_: cursor column 4 with offset 1
    // starts at 5, skipping the match under the cursor.
    if (auto match = search_row_down(row, viewer_.cpos.col + offset_)) return deliver(row, *match);
    // Once wrapped, rows run only up to the starting row, where deliver rejects matches past the
    // start column.
    if (wrapped_) {
        for (long long r = row + 1; r <= start_y_ && r < rows; ++r) {
            if (auto match = search_row_down(r, std::nullopt)) return deliver(r, *match);
        }
        return std::nullopt;
    }
    for (long long r = row + 1; r < rows; ++r) {
        if (auto match = search_row_down(r, std::nullopt)) return deliver(r, *match);
    }
    // wrapped_ never resets, so an iterator wraps at most once.
    wrapped_ = true;
    for (long long r = 0; r <= start_y_ && r < rows; ++r) {
        if (auto match = search_row_down(r, std::nullopt)) return deliver(r, *match);
    }
    return std::nullopt;
}

std::optional<Position> DiffSearchIterator::step_up() {
    const long long rows = viewer_.row_count();
    const long long row = viewer_.cpos.row;
    if (row < 0 || row >= rows) return std::nullopt;
    // Going up, the row is searched from the cursor column minus offset_.
    if (auto match = search_row_up(row, viewer_.cpos.col - offset_)) return deliver(row, *match);
    if (wrapped_) {
        for (long long r = row - 1; r >= start_y_ && r >= 0; --r) {
            if (auto match = search_row_up(r, std::nullopt)) return deliver(r, *match);
        }
        return std::nullopt;
    }
    for (long long r = row - 1; r >= 0; --r) {
        if (auto match = search_row_up(r, std::nullopt)) return deliver(r, *match);
    }
    wrapped_ = true;
    // After wrapping upward the search restarts at the last row and runs back to the starting row.
    for (long long r = rows - 1; r >= start_y_ && r >= 0; --r) {
        if (auto match = search_row_up(r, std::nullopt)) return deliver(r, *match);
    }
    return std::nullopt;
}

}  // namespace velmora
