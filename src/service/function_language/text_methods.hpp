#pragma once
// The named text tests ("isalpha", "istitle"...) and line transformations ("upper", "strip"...)
// of the editor's transform prompt; the function language offers the same names as methods.

#include <optional>
#include <string>
#include <string_view>

#include "service/text/case_mapping.hpp"

namespace velmora {

/// A test of a whole text.
using TextTest = bool (*)(std::u32string_view text);
/// A transformation of one line: appends the result to `out`; false when `out` would grow
/// past `limit` characters.
using TextTransform = bool (*)(CaseMapper& mapper, std::u32string_view line, std::u32string& out,
                               std::size_t limit);

/// The test named `name` (isalnum, isalpha, isascii, isdecimal, isdigit, isidentifier, islower,
/// isnumeric, isprintable, isspace, istitle, isupper), if there is one.
std::optional<TextTest> find_text_test(std::u32string_view name);
/// The transformation named `name` (capitalize, casefold, lower, lstrip, rstrip, strip,
/// swapcase, title, upper), if there is one.
std::optional<TextTransform> find_text_transform(std::u32string_view name);

/// `text` without leading / trailing whitespace, or without the characters of `chars`.
std::u32string_view strip_text(std::u32string_view text, bool leading, bool trailing);
std::u32string_view strip_chars(std::u32string_view text, std::u32string_view chars, bool leading,
                                bool trailing);

}  // namespace velmora
