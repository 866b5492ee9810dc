/*
 * Declares the prefix builders that the printing code calls with the AppContext: line, line-length
 * and file prefixes (optionally hyperlinked), plus a cache reset.
 */
#pragma once
// Placeholder interface until the prefixes land.
#include <string>

#include "domain/app_context.hpp"

namespace velmora {
std::string get_line_prefix(const AppContext& ctx, long long line_number, long long file_number);
std::string get_line_length_prefix(const AppContext& ctx, const std::string& prev_prefix, const std::string& line);
std::string get_file_prefix(const AppContext& ctx, const std::string& prev_prefix, long long file_index,
                            bool hyperlink = false);
void clear_prefix_caches();
}  // namespace velmora
