#pragma once
// Float arithmetic with the rules of the common scripting dialect, shared by the --eval
// evaluator and the bound expressions of line ranges: the special cases of zero, infinity and
// NaN in powers, and floor division whose remainder takes the divisor's sign. Each caller turns
// a failure into its own form (an exception with a message, or an absent bound).

namespace velmora {

/// Whether `x` is a finite odd integer.
bool is_odd_integer(double x);

/// Why a float power has no float result.
enum class PowerFailure {
    NONE,
    ZERO_TO_NEGATIVE,  ///< 0.0 to a negative power
    COMPLEX,           ///< a negative base to a fractional power: the result is complex
    TOO_LARGE,         ///< beyond the float range
};

/// `base` ** `exponent`; with a failure set, the returned value means nothing.
double float_power(double base, double exponent, PowerFailure& failure);

/// Floor division and remainder of floats, the remainder taking the divisor's sign (a zero
/// remainder too). `divisor` must not be zero.
void float_div_mod(double dividend, double divisor, double& floordiv, double& mod);

}  // namespace velmora
