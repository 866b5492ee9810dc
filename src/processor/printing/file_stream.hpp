#pragma once
// Files are printed a piece at a time whenever the run's option set allows it (see
// piece_route.hpp): line by line, as printable runs, as raw bytes, or reordered through a table of
// line views. Memory stays bounded, and the output is byte-identical to the whole content read
// at once, which the file loop falls back to otherwise.

#include <cstddef>

#include "app_context.hpp"
#include "processor/printing/piece_route.hpp"

namespace velmora {

/// Prints the file at `index` along the route of its plan. Returns false, having printed nothing,
/// when the route is the whole content, or the file is empty or cannot be read that way: the
/// caller then reads it whole.
bool print_in_pieces(AppContext& ctx, std::size_t index, const PrintPlan& plan);

}  // namespace velmora
