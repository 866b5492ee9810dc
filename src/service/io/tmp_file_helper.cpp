/*
 * Creates each temporary file with mkstemp, which makes a unique new file, and records the name
 * for later removal.
 */
#include "service/io/tmp_file_helper.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velmora {

std::string TmpFileHelper::generate_temp_file_name() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string templ = (dir / "vlx_XXXXXX").string();
    int fd = ::mkstemp(templ.data());
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a temporary file");
    ::close(fd);
    tmp_files_.push_back(templ);
    return templ;
}

}  // namespace velmora
