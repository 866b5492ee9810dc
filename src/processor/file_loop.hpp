#pragma once
// The per-file loop: read each input file (as text, raw bytes or a byte view), transform and
// print it; with -w keep polling and process a file again whenever it changes.

#include "app_context.hpp"
#include "service/io/tmp_file_helper.hpp"

namespace velmora {

/// Prints every input file in turn (and again whenever one changes, with -w).
void edit_files(AppContext& ctx);
/// Prints the input file at `index`: along its route in pieces, or read whole and transformed.
void edit_file(AppContext& ctx, std::size_t index);
/// Replaces every input file by a base64-decoded temporary copy (--b64d).
void decode_files_base64(AppContext& ctx, TmpFileHelper& tmp_files);

}  // namespace velmora
