#pragma once
// Writes the manual pages and the shell completions into a build directory, each file replaced
// atomically so that an interrupted build never leaves a cut file behind.

#include <filesystem>
#include <string_view>

namespace velmora {

/// Writes vlx.1, vlxs.1 and completions/{bash/vlx, zsh/_vlx, fish/vlx.fish, fish/vlxs.fish}
/// under `dir`; `date` (YYYY-MM-DD) dates the manual pages. Throws std::runtime_error naming
/// the file that could not be written.
void write_doc_files(const std::filesystem::path& dir, std::string_view date);

}  // namespace velmora
