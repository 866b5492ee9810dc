/*
 * Resolves the running executable through /proc/self/exe and turns it into text a user can type
 * into a shell. The result is the bare file name when its directory is listed in PATH, otherwise
 * the full path with each space escaped by a backslash. get_py_executable applies this to the live
 * PATH value.
 */
#include "service/io/executable_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace velmora {

namespace {

// Lexical normalization: redundant separators and "." / ".." parts removed, no trailing slash.
std::string normalized_dir(const std::string& dir) {
    if (dir.empty()) return dir;
    std::string text = std::filesystem::path(dir).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string executable_path() {
    std::string buffer(4096, '\0');
    for (;;) {
        // readlink neither adds a terminator nor reports truncation, so a result that fills the
        // buffer may be cut; the buffer is doubled and the read repeated.
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string shell_ready_executable(const std::string& exe, const std::string& path_env) {
    std::filesystem::path exe_path(exe);
    std::string dir = normalized_dir(exe_path.parent_path().string());
    std::size_t start = 0;
    // Using `<=` lets an empty entry after a trailing ':' be visited; empty entries are skipped.
    while (start <= path_env.size()) {
        std::size_t end = path_env.find(':', start);
        if (end == std::string::npos) end = path_env.size();
        std::string entry = path_env.substr(start, end - start);
        // Both sides are normalized, so "/usr//bin/" matches a directory of "/usr/bin".
        if (!entry.empty() && normalized_dir(entry) == dir) return exe_path.filename().string();
        start = end + 1;
    }
    if (exe.find(' ') == std::string::npos) return exe;
    std::string escaped;
    for (char c : exe) {
        if (c == ' ') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string get_py_executable() {
    const char* path_env = std::getenv("PATH");
    return shell_ready_executable(executable_path(), path_env ? path_env : "");
}

}  // namespace velmora
