#pragma once
// Correctly rounded conversions between unbounded integers and doubles. GMP's own conversion
// truncates, while the evaluator needs round-half-even everywhere (an integer mixed with a
// float, and the true division of two integers).

#include <gmpxx.h>

#include <optional>

namespace velmora {

/// The nearest double (ties to even); nullopt when the value rounds beyond the double range.
std::optional<double> int_to_double(const mpz_class& value);
/// a / b correctly rounded; b must not be zero. nullopt when the quotient is too large for a
/// double. A zero quotient keeps the sign of the division (0 / -5 is -0.0).
std::optional<double> int_true_divide(const mpz_class& a, const mpz_class& b);

}  // namespace velmora
