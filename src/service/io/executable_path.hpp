#pragma once
// Where the running program lives: its own path (for res/ lookups) and the shell-ready form of it
// that install hints print.

#include <string>

namespace velmora {

/// The absolute path of the running executable (resolved through /proc/self/exe); empty when the
/// system does not tell.
std::string executable_path();

/// The executable's path in a form that can be typed into a shell: only the file name when its
/// directory is on PATH, otherwise the full path with every blank escaped by a backslash.
std::string get_py_executable();

/// The same rule with the executable path and the PATH value given (kept apart for tests).
std::string shell_ready_executable(const std::string& exe, const std::string& path_env);

}  // namespace velmora
