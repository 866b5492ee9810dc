#pragma once
// Runs whose only line actions reorder or collapse lines (-r, -u, --sort, --sortl) print straight
// from one buffer of the file's text: the lines are views into it and move as small records, with
// no copy of a line and no row objects; line numbers, queries and grep are applied to the rows in
// their new order. The output is the same as the whole-content path gives.

#include <cstddef>
#include <string>
#include <string_view>

#include "app_context.hpp"

namespace velmora {

/// Whether the active options allow the fast path.
bool can_reorder_lines(const AppContext& ctx);
/// Prints the file through the fast path. Returns false, having printed nothing, when the file
/// is not valid UTF-8 text, is empty or cannot be read: the caller then takes the whole path.
bool print_reordered_lines(AppContext& ctx, std::size_t index);

/// Whether -u (once) is the only line action and no query is given: lines then collapse while
/// the file is read in pieces.
bool squeezes_only(const AppContext& ctx);

/// What -u appends to a line that stands for `repeats` (2 or more) equal lines: " ", `color`,
/// "[x{repeats}]" and `reset`.
std::string squeeze_counter(long long repeats, const std::string& color, const std::string& reset);

/// -u over a stream of lines: equal neighbours collapse into the first, with its "[xN]" counter.
class LineSqueezer {
  public:
    explicit LineSqueezer(const AppContext& ctx);
    /// Takes the lines of a run of whole lines.
    void feed(std::string_view text, bool other_line_ends);
    /// Prints the last line held back.
    void finish();

  private:
    void take(std::string_view line);

    bool counters_;
    const std::string& color_;
    const std::string& reset_;
    std::string last_;
    long long repeats_ = 0;
};

/// Whether -r is the only line action (can_reorder_lines holding).
bool reverses_only(const AppContext& ctx);
/// -r alone: prints the file's lines last first, reading the file from its end in pieces so that
/// memory stays bounded. Returns false, having printed nothing, when the whole path must do it.
bool print_lines_backwards(AppContext& ctx, std::size_t index);

}  // namespace velmora
