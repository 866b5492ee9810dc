#pragma once
// Bound expressions: the start, stop and step parts of line-range and cut words, such as the
// "(1+2)*2" of t=(1+2)*2: or the "-3" of [-3:]. They follow the integer and float arithmetic of
// the common scripting dialect users know (exact integers, "/" true division, "//" floor
// division, "**" powers), and the final value is truncated toward zero.

#include <string_view>

#include "domain/arguments.hpp"

namespace velmora {

/// Magnitude at which a bound is clamped. Far beyond any line count, and small enough that the
/// slicing arithmetic (start + length, stop - start, ...) can never overflow 64 bits.
inline constexpr long long BOUND_CLAMP = 1LL << 62;

/// Evaluates a bound expression of digits, ( ) + - * / and "**", "//"; absent when the text is
/// empty or invalid, divides by zero, overflows the float range, or ends infinite, undefined or
/// complex. Integers beyond 2^65536 are tracked by sign only, so a huge power never hangs; values
/// beyond +-2^62 are clamped to that.
Bound evaluate_bound(std::string_view expression);

}  // namespace velmora
