#pragma once
// Where this program and its own files are.

#include <filesystem>

namespace velmora {

/// The running executable, links resolved.
std::filesystem::path executable_path();
/// The directory that holds the executable.
std::filesystem::path program_files_dir();

}  // namespace velmora
