#pragma once
// Where this program's own files are.

#include <filesystem>

namespace velmora {

/// The directory that holds the executable.
std::filesystem::path program_files_dir();

}  // namespace velmora
