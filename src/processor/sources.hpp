#pragma once
// Turns the classified command line into the input files, and gives the options that replace
// normal printing (tools, reports, visualizations, the lazy pager) a chance to handle the input.

#include "app_context.hpp"
#include "service/io/tmp_file_helper.hpp"

namespace velmora {

/// Parses the default command line and the typed words into the context; re-encodes streams.
void preprocess_context(AppContext& ctx);
/// Echo text, URLs and standard input become temporary files; missing files are written.
void materialize_context_sources(AppContext& ctx, TmpFileHelper& tmp_files);
/// Runs every active option's pre-content action once; true when any handled the input.
bool run_pre_content_actions(AppContext& ctx);

}  // namespace velmora
