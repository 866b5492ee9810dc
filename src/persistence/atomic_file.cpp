#include "persistence/atomic_file.hpp"

#include <sys/stat.h>

#include <string>

#include "service/io/io_posix.hpp"

namespace velmora {

std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view content) {
    // A settings file is never a device or a pipe: whatever else stands in its place is refused
    // like a directory, before anything is written.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    io_posix::ReplaceOptions options;
    options.allow_in_place = false;
    options.create_missing_link_target = true;
    try {
        io_posix::replace_file_content(
            target.string(),
            [content](const std::function<void(std::string_view)>& write) { write(content); },
            options);
    } catch (const IoError& e) {
        return std::error_code(e.error_number(), std::generic_category());
    }
    return {};
}

}  // namespace velmora
