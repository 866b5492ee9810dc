#pragma once
// The two spellings under which a command-line path is looked up: the normalized path (absolute,
// symbolic links resolved) and the literal path (the normalized parent plus the last component
// as typed, which keeps a link's own name), plus the home-directory rule for "~".

#include <string>
#include <string_view>

namespace velmora {

/// The long-path prefix put before literal paths (empty outside Windows).
inline constexpr std::string_view win_prefix_lit = "";

/// Absolute path with symbolic links resolved; components that do not exist are kept as
/// written. Never throws.
std::string normalized_path(std::string_view word);
/// win_prefix_lit + the normalized path's parent + "/" + the last component of `word` as typed;
/// when the word has no last component of its own (".", "..", "/"), the normalized path's stem.
std::string literal_path(std::string_view word, const std::string& normalized);
/// The last component without its last ".suffix"; a dot counts only when it is neither the
/// first nor the last character of the name.
std::string path_stem(std::string_view path);
/// The last component of a path ("" for "/").
std::string path_name(std::string_view path);

/// File-system tests that treat every error as "does not exist" (mode 0). They follow links.
unsigned path_mode(const std::string& path);
bool is_file_path(const std::string& path);
bool is_dir_path(const std::string& path);
bool path_exists(const std::string& path);

/// The word with a leading "~" component replaced by the home directory, unless an entry named
/// "~" in the working directory takes precedence: a directory always, a file when the word is
/// "~" alone. Other words are returned unchanged.
std::string expand_home(const std::string& word);

}  // namespace velmora
