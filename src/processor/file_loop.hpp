#pragma once
// The per-file loop: read each input file (as text, raw bytes or a byte view), transform and
// print it; with -w keep polling and process a file again whenever it changes.

#include "domain/app_context.hpp"
#include "service/io/tmp_file_helper.hpp"

namespace velmora {

void edit_files(AppContext& ctx);
void edit_file(AppContext& ctx, std::size_t index);
/// Replaces every input file by a base64-decoded temporary copy (--b64d).
void decode_files_base64(AppContext& ctx, TmpFileHelper& tmp_files);

/// Whether the run's output loses its colors: it goes to a pipe and the settings say so.
bool strips_colors(const AppContext& ctx);
/// Removes every ANSI control sequence (ESC [ digits/semicolons letter, with the optional
/// \x01 / \x02 markers) from a whole text.
std::string strip_ansi_text(std::string_view text);
/// The length of the sequence that strip_ansi_text removes at `i`, or 0. `open`: the text ends
/// before that can be told (more text could make it a sequence, or a longer one); the length is
/// then what it is if nothing follows.
std::size_t color_sequence_length(std::string_view text, std::size_t i, bool& open);

}  // namespace velmora
