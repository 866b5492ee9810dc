#pragma once
// Writes the manual pages and the shell completions into a build directory, each file replaced
// atomically so that an interrupted build never leaves a cut file behind.

#include <filesystem>

namespace velmora {

/// Writes vlx.1, vlxs.1 and completions/{bash/vlx, zsh/_vlx, fish/vlx.fish, fish/vlxs.fish}
/// under `dir`. Throws std::runtime_error naming the file that could not be written.
void write_doc_files(const std::filesystem::path& dir);

}  // namespace velmora
