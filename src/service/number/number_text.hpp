#pragma once
// Text forms of floating-point and complex values as the evaluator and the JSON printer show
// them: the shortest digits that read back as the same double, in fixed notation for decimal
// exponents -4..15 and in scientific notation otherwise ("0.1", "1e-05", "1e+16", "123.0").

#include <string>
#include <string_view>

namespace velmora {

/// Shortest round-trip text with at least one digit after the point in fixed notation;
/// "inf", "-inf", "nan", "-0.0".
std::string float_repr(double value);
/// The same digits without the added ".0" ("2", "-0", "1e+16"); `with_sign` writes "+" before
/// non-negative values (and before "nan").
std::string float_repr_bare(double value, bool with_sign = false);
/// "(1+2j)", "(-0+2j)", "(1.5-infj)"; a positive-zero real part gives only the imaginary part
/// ("2j").
std::string complex_repr(double real, double imag);

/// Reads a decimal literal (digits with an optional point and an optional exponent; the caller
/// has checked the syntax) as the nearest double. Values too large become infinity, values too
/// small zero, like a conversion that never fails.
double parse_decimal_float(std::string_view literal);

}  // namespace velmora
