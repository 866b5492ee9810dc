#pragma once
// Reports after the content, and the clean-up at the end of every invocation.

#include "app_context.hpp"
#include "processor/action_registry.hpp"
#include "service/io/tmp_file_helper.hpp"

namespace velmora {

void run_post_content_actions(AppContext& ctx);
/// Puts the collected clipboard text, without escape sequences, on the system clipboard.
void copy_to_clipboard(AppContext& ctx);
/// The actions of this phase by option id.
const Registry<PostContentAction>& post_content_actions();
/// Cache report (with --debug), temporary files deleted, logger closed. Never throws.
void finalize_context(AppContext* ctx, TmpFileHelper& tmp_files);
/// The lines of the cache report.
std::vector<std::string> cache_report_lines();

}  // namespace velmora
