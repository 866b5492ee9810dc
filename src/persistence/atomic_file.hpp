#pragma once
// Replacing a file's whole content so that a failure half-way never leaves a cut file: the text
// goes to a temporary file in the target's directory, which is then renamed over the target.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velmora {

/// Writes `content` to `target` atomically. A symbolic link is followed, so the file it points to
/// is replaced and the link stays. An existing target keeps its permission bits; a new one gets
/// the usual permissions of a new file (0666 less the umask); an existing file we may not write is
/// a failure, as with writing in place. Returns the failure, or an empty
/// error code; on failure the target is unchanged and no temporary file is left behind.
std::error_code write_file_atomically(const std::filesystem::path& target,
                                      std::string_view content);

}  // namespace velmora
