#pragma once
// Whole-text number tests and reading of signed integers in base 2, 8, 10 and 16 for the
// number-base conversion of lines. Decimal digits may come from any script.

#include <gmpxx.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

/// An optional "-", an optional "0x" (lower-case x), then hexadecimal digits of either case.
bool is_hex_number(std::string_view text);
/// An optional "-", then decimal digits of any script (Unicode category Nd).
bool is_dec_number(std::string_view text);
/// An optional "-", an optional "0o", then octal digits.
bool is_oct_number(std::string_view text);
/// An optional "-", an optional "0b", then binary digits.
bool is_bin_number(std::string_view text);

/// The value of a text that passed the test of `base` (2, 8, 10 or 16). Decimal input with more
/// than MAX_DECIMAL_DIGITS digits gives nullopt.
std::optional<mpz_class> read_number(std::string_view text, int base);

/// Decimal conversions (in either direction) beyond this many digits are not done: they would
/// make a single line cost seconds.
inline constexpr std::size_t MAX_DECIMAL_DIGITS = 1'000'000;

/// The value in `base` with an optional prefix ("0b", "0o", "0x"; none for 10), "-" before the
/// prefix, lower-case hexadecimal digits. Decimal text beyond MAX_DECIMAL_DIGITS is "?".
std::string number_in_base(const mpz_class& value, int base, bool leading);

}  // namespace velmora
