#pragma once
// The iterator that walks the matches of the editor's search over its rows, loading the file
// lazily as far as the next match.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fullscreen/editor/editor_search.hpp"
#include "fullscreen/search_iterator.hpp"
#include "service/query/regex.hpp"

namespace velmora {

class Editor;

class TextSearchIterator : public SearchIterator {
public:
    TextSearchIterator(Editor& editor, int offset, bool replacing, bool downwards);
    std::optional<Position> next() override;

    /// Length of the current match on its first row.
    long long s_len = 0;
    /// A match across rows: its other rows, each (row, 0) with the length on that row.
    std::vector<std::pair<Position, long long>> s_rows;
    /// The replacement of the current match.
    std::u32string replace;
    bool yielded_result = false;
    /// Rows beyond which no match interests the caller (the highlight pass): the scan ends there
    /// instead of loading and searching the rest of the file.
    std::optional<long long> last_row_of_interest;
    /// The text the current match covers, rows joined by "\n".
    std::u32string matched_text() const;
    /// After the current match (at `start`, covering `replaced`) became `replacement`: moves the
    /// start and the selection's end that lie after it.
    void shift_after_replacement(Position start, const std::u32string& replaced,
                                 const std::u32string& replacement);

private:
    std::optional<long long> search_row_down(long long row, long long col);
    std::optional<long long> search_row_up(long long row, std::optional<long long> col);
    bool parts_match_at(long long row, long long start);
    std::optional<Position> deliver_down(Position match);
    std::optional<Position> deliver_up(Position match);
    std::optional<Position> step_down();
    std::optional<Position> step_up();
    void pattern_found(const std::string& subject, std::size_t byte_start, std::size_t byte_end);
    void shift_items_on_start_row(Position match);
    /// The first row from `row` on (before `end`) that may hold a literal search; `end` when
    /// none may. Rows are skipped only for a text within one row.
    long long skip_to_candidate(long long row, long long end) const;

    Editor& editor_;
    int offset_;
    bool replacing_;
    bool downwards_;
    bool wrapped_ = false;
    bool ended_ = false;
    long long empty_match_offset_ = 0;
    long long start_y_, start_x_;
    bool selecting_;
    Position sel_start_, sel_end_;
    std::u32string search_;
    std::shared_ptr<const Regex> pattern_;
    std::vector<std::u32string> search_parts_;
    std::optional<std::string> raw_needle_;
    Position match_;
};

/// The template of a pattern replacement applied to the matched text alone; the typed text when
/// the template is invalid.
std::u32string pattern_replacement(const Regex& pattern, const std::u32string& matched,
                                   const std::u32string& replacement);

/// Where a text inserted at `start` ends ("\n" starts a new row).
Position text_end(Position start, const std::u32string& text);

}  // namespace velmora
