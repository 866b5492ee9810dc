#pragma once
// The listing of a tar (plain, gzip, bzip2, xz) or zip archive that the file loop shows instead
// of content that cannot be decoded as text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

using SizeConverter = std::function<std::string(long long)>;

/// Logs the member list of the archive at information level and returns true; returns false,
/// logging nothing but a debug line, when the file is not an archive that can be read whole.
bool display_archive(const std::string& file, const SizeConverter& size_converter);

/// Whether display_archive would show a listing for the file.
bool is_listable_archive(const std::string& file);

/// Rows of a tar archive (name, size in bytes), or nullopt when it is not a readable tar archive.
std::optional<std::vector<std::pair<std::string, long long>>> read_tar_members(
    const std::string& file);

}  // namespace velmora
