#pragma once
// Whole-text conversions between UTF-8 and UTF-32, for code that indexes text by character (the
// editors keep their lines as UTF-32, so that a column is an index).

#include <string>
#include <string_view>

namespace velmora {

/// Malformed UTF-8 decodes as U+FFFD per bad byte.
std::u32string to_u32(std::string_view utf8);
std::string to_utf8(std::u32string_view text);
/// Appends the UTF-8 form of `text` to `out`; false (with `out` partly written) when the text
/// holds a surrogate or a value above U+10FFFF, which UTF-8 cannot hold.
bool append_utf8(std::string& out, std::u32string_view text);
/// UTF-16 surrogate halves that arrived as separate characters (a console or a clipboard that
/// speaks UTF-16) joined into one character; lone halves stay.
std::u32string join_surrogates(std::u32string_view text);

}  // namespace velmora
