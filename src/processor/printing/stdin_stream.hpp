#pragma once
// Standard input, when the options work line by line, is printed as it arrives: each line once it
// is complete, with no file standing for it, so that a producer that never ends (tail -f, yes)
// is followed and memory stays bounded.

#include <cstddef>

#include "app_context.hpp"

namespace velmora {

/// Prints standard input, the input at `index`, as it arrives: each line once it is complete.
void stream_stdin(AppContext& ctx, std::size_t index);

}  // namespace velmora
