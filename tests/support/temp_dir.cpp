/*
 * Creates a uniquely named folder under the system temporary directory and deletes it with all its
 * contents when the object goes away; write, read and age take names relative to it.
 */
#include "temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vlxtest_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // canonical gives an absolute path with any symbolic links resolved.
    path_ = std::filesystem::canonical(templ);
}

TempDir::~TempDir() {
    std::error_code ec;
    // make read-only folders made by a test removable again
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The permission is added before the iterator steps into a folder, so read-only subfolders
        // can still be entered and emptied; every error goes to ec and is ignored.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, std::string_view content) const {
    std::filesystem::path p = path_ / name;
    // Missing parent folders of a nested name are created first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return p.string();
}

void TempDir::age(const std::string& name, int seconds) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::seconds(seconds));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace velmora::test
