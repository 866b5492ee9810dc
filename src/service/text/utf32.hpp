#pragma once
// Whole-text conversions between UTF-8 and UTF-32, for code that indexes text by character (the
// editors keep their lines as UTF-32, so that a column is an index).

#include <string>
#include <string_view>

namespace velmora {

/// Malformed UTF-8 decodes as U+FFFD per bad byte.
std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

}  // namespace velmora
