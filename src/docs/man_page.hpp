#pragma once
// The manual pages vlx(1) and vlxs(1), made at build time from the tables the programs use: the
// option table, the word syntax, the settings and color keys with their defaults, the
// environment variables, the exit statuses and the keys of the full-screen tools.

#include <string>
#include <string_view>

namespace velmora {

/// The page of vlx (`repl` false) or of vlxs (`repl` true), in roff with the man macros; `date`
/// (YYYY-MM-DD) goes into the title line.
std::string man_page(bool repl, std::string_view date);

}  // namespace velmora
