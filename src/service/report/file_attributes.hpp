#pragma once
// The attribute block of one file: path, detected type (signature table and the system's `file`
// program), size, times, permissions, link count, owner and group.

#include <string>
#include <utility>
#include <vector>

#include "const/colorconstants.hpp"

namespace velmora {

/// The description that the `file` program gives for `path` (the text after its last ":"),
/// or the empty text when the program is missing or fails.
std::string get_libmagic_file(const std::string& path);

/// Attribute flags (name, set) of the entry itself; only Windows has them, so this is empty.
std::vector<std::pair<std::string, bool>> read_attribs(const std::string& path);

/// "drwxr-x--- (750)": the type letter, nine permission characters and the last three octal
/// digits of the mode.
std::string permission_text(unsigned int mode, bool is_directory);

/// The block described above, every line in the color `file_attribute_message` and ending with
/// the reset color and a line break; the empty text when the path cannot be queried.
std::string get_file_meta_data(const std::string& path, const ColorDic& colors);
/// The block followed by a line break, on standard output.
void print_meta(const std::string& path, const ColorDic& colors);

}  // namespace velmora
