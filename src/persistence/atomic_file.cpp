#include "persistence/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace velmora {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// The file that a write to `target` must replace: the end of a chain of symbolic links.
std::filesystem::path resolve_links(const std::filesystem::path& target) {
    std::filesystem::path current = target;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec)) return current;
        std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec) return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool write_all(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t size = content.size();
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view content) {
    const std::filesystem::path real = resolve_links(target);
    struct stat st {};
    mode_t mode = new_file_mode();
    if (::stat(real.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        // A file its owner made read-only is not replaced behind their back.
        if (::access(real.c_str(), W_OK) != 0) return last_error();
        mode = st.st_mode & 07777;
    }
    std::filesystem::path dir = real.parent_path();
    if (dir.empty()) dir = ".";
    std::string temp_name = ".";
    temp_name.append(real.filename().string());
    temp_name.append(".XXXXXX");
    std::string pattern = (dir / temp_name).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return last_error();

    std::error_code failure;
    if (!write_all(fd, content) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        failure = last_error();
    }
    if (::close(fd) != 0 && !failure) failure = last_error();
    if (!failure && ::rename(pattern.c_str(), real.c_str()) != 0) failure = last_error();
    if (failure) ::unlink(pattern.c_str());
    return failure;
}

}  // namespace velmora
