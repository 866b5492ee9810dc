/*
 * Finds the directory holding this program's own files as the parent of the running executable's
 * path.
 */
#include "service/io/program_paths.hpp"

#include "service/io/executable_path.hpp"

namespace velmora {

std::filesystem::path program_files_dir() { return std::filesystem::path(executable_path()).parent_path(); }

}  // namespace velmora
