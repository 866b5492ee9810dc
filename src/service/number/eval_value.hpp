#pragma once
// The values of the arithmetic evaluator and their operations: unbounded integers, doubles and
// complex numbers, with the arithmetic of Python's numeric types (floor division and remainder
// toward minus infinity, true division of integers correctly rounded, negative bases raised to
// fractional powers becoming complex, the same special cases for zero, infinity and NaN).

#include <gmpxx.h>

#include <string>
#include <variant>

namespace velmora {

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

using EvalValue = std::variant<mpz_class, double, Complex>;

/// An arithmetic failure of one operation; `kind` names it like the matching Python exception.
struct ArithmeticFailure {
    std::string kind;
    std::string message;
};

/// Integers above this many bits are never built by "*" or "**": such a result is refused
/// before it is computed, which bounds the cost of any expression (a result above 4300 decimal
/// digits cannot be shown anyway).
inline constexpr unsigned long MAX_INT_BITS = 1ul << 16;

/// The binary operations; each throws ArithmeticFailure.
EvalValue op_add(const EvalValue& a, const EvalValue& b);
EvalValue op_sub(const EvalValue& a, const EvalValue& b);
EvalValue op_mul(const EvalValue& a, const EvalValue& b);
EvalValue op_truediv(const EvalValue& a, const EvalValue& b);
EvalValue op_floordiv(const EvalValue& a, const EvalValue& b);
EvalValue op_mod(const EvalValue& a, const EvalValue& b);
EvalValue op_pow(const EvalValue& a, const EvalValue& b);
EvalValue op_neg(const EvalValue& a);

/// The result text: integers in decimal (more than 4300 digits is a failure), floats and
/// complex values in their shortest form. Throws ArithmeticFailure.
std::string value_text(const EvalValue& value);

}  // namespace velmora
