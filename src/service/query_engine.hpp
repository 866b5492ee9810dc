/*
 * Declares line operations: removing ANSI codes, cutting a line to a Slice with a reset sequence,
 * and applying queries with replacements and colors, which yields a pair of strings.
 */
#pragma once
// Placeholder interface until the query engine lands.
#include <string>
#include <utility>
#include <vector>

#include "const/colorconstants.hpp"
#include "domain/arguments.hpp"
#include "domain/query.hpp"

namespace velmora {
// The result is a reference; with the shown body it is `line` itself, so it must not outlive the
// argument.
const std::string& remove_ansi_codes_from_line(const std::string& line);
std::string cut_line(const std::string& line, const Slice& slice, const std::string& reset_all);
std::pair<std::string, std::string> replace_queries_in_line(const std::string& line,
                                                            const std::vector<Query>& queries,
                                                            const std::vector<std::string>& replacements,
                                                            const ColorDic& colors);
}  // namespace velmora
