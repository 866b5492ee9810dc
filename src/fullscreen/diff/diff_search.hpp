#pragma once
// Searching the diff viewer's rows for a literal text in both panes. A row can match on either
// side; the earlier match (the later one going up) comes first, and a match at the same place
// on both sides is delivered twice, the left side first.

#include <optional>
#include <string_view>
#include <utility>

#include "fullscreen/search_iterator.hpp"

namespace velmora {

class DiffViewer;

/// Walks the matches of the viewer's search from its search position, downwards or upwards;
/// wraps once and stops before it would pass its start again.
class DiffSearchIterator : public SearchIterator {
  public:
    DiffSearchIterator(const DiffViewer& viewer, int offset, bool downwards);
    std::optional<Position> next() override;

    /// The current match lies in the right pane.
    bool line2_matched = false;
    /// Length of the search in characters.
    long long s_len = 0;

  private:
    /// A match in one row: its character column and whether it is on the right side.
    using RowMatch = std::pair<long long, bool>;
    std::optional<RowMatch> search_row_down(long long row, std::optional<long long> col);
    std::optional<RowMatch> search_row_up(long long row, std::optional<long long> col);
    std::optional<Position> step_down();
    std::optional<Position> step_up();
    /// Applies the stop rule of the direction; nullopt ends the iteration.
    std::optional<Position> deliver(long long row, RowMatch match);

    const DiffViewer& viewer_;
    std::string_view search_;
    int offset_;
    bool downwards_;
    bool wrapped_ = false;
    long long start_y_ = 0;
    long long start_x_ = 0;
    /// The right side's match at the place just delivered for the left side.
    std::optional<Position> match_buffer_;
};

}  // namespace velmora
