#pragma once
// Printing the transformed content of one file: plain output with the peek separator, or, with
// queries or grep options, replacing, highlighting, grep filtering with context lines, the
// found/matched messages and the wait for Enter after them. With -M the lines go to the pager
// buffer instead of standard output.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.hpp"

namespace velmora {

/// Prints `ctx.content`; `more_buffer` non-null means -M is active and receives the lines.
/// `excluded_by_peek` is the number of rows that peek removed. Returns whether any highlight
/// query was found. Replacement template faults throw VelmoraError (they end the run); a pattern
/// that runs into its backtracking limit on a line is reported for that line through the logger
/// and gives no hits there, and the line is printed as it is.
bool print_file(AppContext& ctx, std::vector<std::string>* more_buffer, long long excluded_by_peek);

/// Prints the peek separator when it is due: rows were excluded, the content has more than
/// `peek_size` rows, and none of -g, -G, --nk, -M is active.
void print_excluded_by_peek(const AppContext& ctx, long long excluded_by_peek);

/// The three separator lines (each followed by a line end) for a prefix of `prefix_length`
/// characters and the count `count`: the colon stands above the middle digit of "(count)".
std::string peek_separator(const ColorDic& colors, long long prefix_length, long long count);

/// Produces the next raw-view line into its argument; returns false when there is none.
using LineSource = std::function<bool(std::string&)>;

/// The printing side of the hex and bit views: the display name and ":", the first line (the
/// header or the read failure), then every further line, with -p keeping only the first and the
/// last `peek_size` lines around the separator, and an empty line at the end.
void print_raw_view_lines(const AppContext& ctx, std::string_view display_name,
                          std::string_view first_line, const LineSource& next_line);

}  // namespace velmora
