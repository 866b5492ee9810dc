#pragma once
// Turns the content of one file (or one REPL line) into what is printed: the fixed skeleton of
// transformations, the line actions in typed order, then the output.

#include <string>
#include <string_view>

#include "app_context.hpp"
#include "processor/action_registry.hpp"

namespace velmora {

/// Transforms and prints the rows of `ctx.content`; a negative file index means the REPL.
void edit_content(AppContext& ctx, long long file_index, long long line_offset);
/// The counterpart for raw bytes (-B).
void edit_raw_content(AppContext& ctx, const std::string& raw_bytes, long long file_index);

/// The key --sort orders lines by: the full case folding of the line.
std::string case_folded(std::string_view line);

/// The actions of this phase by option id.
const Registry<ProContentAction>& pro_content_actions();

}  // namespace velmora
