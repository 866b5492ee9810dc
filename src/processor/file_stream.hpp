#pragma once
// Large files are processed in pieces when no active option needs the whole content at once, so
// that memory stays bounded. The output is byte-identical to the whole-content path.

#include <cstddef>

#include "domain/app_context.hpp"

namespace velmora {

/// Whether the option leaves every line as it is (debug output, sources, reports and the like).
bool is_neutral_option(int id);
/// Whether `id` is given once and is the only option that changes lines (line numbers apart,
/// when `with_numbers`), and no query is given.
bool is_only_line_action(const AppContext& ctx, int id, bool with_numbers);
/// Whether the active options allow processing the file in pieces.
bool can_stream(const AppContext& ctx);
/// Processes the file in pieces. Returns false, having printed nothing, when the file cannot be
/// read or its first piece is not valid UTF-8: the caller then takes the whole path.
/// `unformatted`: --sf is active and the file was found to be neither JSON nor XML.
bool stream_file(AppContext& ctx, std::size_t index, bool unformatted = false);
/// Whether the run could go in pieces if --sf turns out to leave the file as it is: no other
/// option that changes lines than those of the query printer.
bool can_stream_unformatted(const AppContext& ctx);
/// Whether the file, read whole once, is certainly not formatted by --sf (neither JSON nor XML).
/// False also when that cannot be told without the content path (other line ends, bytes that
/// are not UTF-8, colors to strip).
bool is_unformattable(const AppContext& ctx, std::size_t index);
/// Whether standard input can be printed as it arrives, without a file standing for it.
bool can_stream_stdin(const AppContext& ctx);
/// Prints standard input, the input at `index`, as it arrives: each line once it is complete.
void stream_stdin(AppContext& ctx, std::size_t index);
/// Whether --strings is the only option that changes lines (decoding that replaces bad bytes).
bool can_stream_strings(const AppContext& ctx);
/// Writes the printable runs of the file, read piece by piece. Returns false, having printed
/// nothing, when the file is empty, an archive or cannot be opened.
bool stream_strings(AppContext& ctx, std::size_t index);
/// Whether raw bytes (-B) go out as they are or as base64 text, without their printable runs.
bool can_stream_raw(const AppContext& ctx);
/// Writes the file's bytes, or their base64 text (--b64e), read piece by piece. Returns false,
/// having printed nothing, when the file cannot be opened: the caller then takes the whole path.
bool stream_raw(AppContext& ctx, std::size_t index);
/// Files of at least this size go in pieces where the options allow it: every file but an empty
/// one, whose whole-content path tells about a file piped into itself. VELMORA_STREAM_MIN_SIZE
/// overrides it, so that tests can compare the pieces with the whole-content path.
long long stream_min_size();

}  // namespace velmora
