/*
 * Finds the running executable by reading the /proc/self/exe link, and takes its parent as the
 * program's directory; a failed read gives empty paths.
 */
#include "service/helper/program_paths.hpp"

namespace velmora {

std::filesystem::path executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path program_files_dir() { return executable_path().parent_path(); }

}  // namespace velmora
