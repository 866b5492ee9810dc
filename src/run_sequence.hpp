#pragma once
// Start-up shared by both commands and the vlx run sequence.

#include <string>
#include <utility>
#include <vector>

#include "app_context.hpp"
#include "service/suggestions.hpp"
#include "service/io/tmp_file_helper.hpp"

namespace velmora {

using Suggestions = SuggestionList;

/// The start-up sequence: settings, command line, logger, colors, unknown options, start-up
/// actions, and the settings handed to the other subsystems.
void init(AppContext& ctx, bool repl);
/// Decides whether content and logger are colored; called again by the REPL after changes.
void init_colors(AppContext& ctx);
/// Reports unrecognised options with suggestions; returns them for the debug dump.
Suggestions show_unknown_args_suggestions(AppContext& ctx, bool repl);
/// The vlx run: sources, pre-content actions, file loop, post-content actions.
void handle_args(AppContext& ctx, TmpFileHelper& tmp_files);

}  // namespace velmora
