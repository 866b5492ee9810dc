#pragma once
// Character classes of single code points and of whole texts, from ICU's Unicode data: what the
// transform prompt's string methods and the editors' word movements test characters against.

#include <string_view>

namespace velmora {

/// Character classes of one code point (Unicode data from ICU).
namespace charclass {
bool is_space(char32_t c);      ///< Zs, or bidi class WS, B or S
bool is_alpha(char32_t c);      ///< Lu, Ll, Lt, Lm, Lo
bool is_decimal(char32_t c);    ///< Nd
bool is_digit(char32_t c);      ///< numeric type decimal or digit
bool is_numeric(char32_t c);    ///< numeric type decimal, digit or numeric
bool is_alnum(char32_t c);      ///< alpha, decimal, digit or numeric
bool is_printable(char32_t c);  ///< not Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs; U+0020 counts as printable
/// A text is of a class when non-empty and every character is; the empty text is printable only.
bool all_space(std::u32string_view s);
bool all_alnum(std::u32string_view s);
bool all_alpha(std::u32string_view s);
bool all_decimal(std::u32string_view s);
bool all_printable(std::u32string_view s);
}  // namespace charclass

}  // namespace velmora
