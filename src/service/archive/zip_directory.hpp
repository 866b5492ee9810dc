#pragma once
// The member list of a zip archive, read from its central directory (ZIP64 included). libarchive
// lists zip members but does not report their compressed sizes, which the listing shows, so the
// central directory is read here.

#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ZipMember {
    std::string name;  ///< UTF-8 (names not flagged as UTF-8 are read as code page 437)
    unsigned long long file_size = 0;
    unsigned long long compressed_size = 0;
};

/// The members in central-directory order; nullopt when the file is not a readable zip archive.
std::optional<std::vector<ZipMember>> read_zip_members(const std::string& path);

}  // namespace velmora
