#pragma once
// Files and standard input are processed a piece at a time when no active option needs the whole
// content at once, so that memory stays bounded and input is printed as it arrives. The output is
// byte-identical to the whole-content path.

#include <cstddef>

#include "domain/app_context.hpp"

namespace velmora {

/// Whether the option leaves every line as it is (debug output, sources, reports and the like).
bool is_neutral_option(int id);
/// Whether `id` is given once and is the only option that changes lines (line numbers apart,
/// when `with_numbers`), and no query is given.
bool is_only_line_action(const AppContext& ctx, int id, bool with_numbers);
/// Prints the file at `index` a piece at a time when the option set allows it: line by line,
/// its printable runs, its raw bytes, or its lines reordered through a table of views. Returns
/// false, having printed nothing, when it cannot (the options need the whole content, the file
/// is empty or cannot be opened, or its start is not UTF-8): the caller then reads it whole.
bool print_in_pieces(AppContext& ctx, std::size_t index);
/// Whether standard input can be printed as it arrives, without a file standing for it.
bool can_stream_stdin(const AppContext& ctx);
/// Prints standard input, the input at `index`, as it arrives: each line once it is complete.
void stream_stdin(AppContext& ctx, std::size_t index);

}  // namespace velmora
