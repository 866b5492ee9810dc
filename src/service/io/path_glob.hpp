#pragma once
// File-name patterns: "*" any run of characters, "?" one character, "[...]" one character of a
// set ("!" negates, "a-z" ranges), and "**" as a whole component for any number of directory
// levels. Hits come in the order the directory listings yield them (unsorted).

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// Whether a whole name matches one pattern component. Case-sensitive; a backslash is an
/// ordinary character.
bool match_name(std::string_view name, std::string_view pattern);

/// Whether the text holds one of the pattern characters "*", "?" or "[".
bool has_pattern_chars(std::string_view text);

/// Expands a pattern into the existing paths it names, spelled relative to it (a relative
/// pattern gives relative paths). Without `include_hidden` a wildcard component matches no name
/// that starts with "." (a component that itself starts with "." may) and "**" does not enter
/// such directories. "**" enters every directory at most once per descent, so links that point
/// back up cannot make it loop.
std::vector<std::string> expand_pattern(const std::string& pattern, bool include_hidden);

/// The entry names of a directory in listing order, without "." and ".."; empty when it cannot
/// be read.
std::vector<std::string> list_directory(const std::string& directory,
                                        bool directories_only = false);

}  // namespace velmora
