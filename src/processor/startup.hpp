#pragma once
// The start-up phase: debug dump, help, version and the settings commands. Every action but the
// debug dump ends the process with status 0 (through ExitRequest, so clean-up still runs).

#include <string>
#include <vector>

#include "app_context.hpp"
#include "service/query/query.hpp"
#include "service/suggestions.hpp"

namespace velmora {

void run_startup_actions(AppContext& ctx, bool repl, const SuggestionList& suggestions);
/// The help text as lines (without line ends).
std::vector<std::string> help_lines(bool repl);
void show_help(bool repl);
void show_version(bool repl);
void show_debug(AppContext& ctx, const SuggestionList& suggestions);
/// A query as the debug dump and "!see" show it: str(CI):text, str(CS):text or the pattern.
std::string query_repr(const Query& q);

}  // namespace velmora
