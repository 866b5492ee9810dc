#pragma once
// Runs whose only line actions reorder or collapse lines (-r, -u, --sort, --sortl) print straight
// from one buffer of the file's text: the lines are views into it and move as small records, with
// no copy of a line and no row objects; line numbers, queries and grep are applied to the rows in
// their new order. The output is the same as the whole-content path gives.

#include <cstddef>

#include "app_context.hpp"
#include "processor/printing/piece_route.hpp"

namespace velmora {

/// Prints the file through the fast path. Returns false, having printed nothing, when the file
/// is not valid UTF-8 text, is empty or cannot be read: the caller then takes the whole path.
bool print_reordered_lines(AppContext& ctx, std::size_t index, const PrintPlan& plan);

/// -r alone: prints the file's lines last first, reading the file from its end in pieces so that
/// memory stays bounded. Returns false, having printed nothing, when the whole path must do it.
bool print_lines_backwards(AppContext& ctx, std::size_t index, const PrintPlan& plan);

}  // namespace velmora
