/*
 * Implements each arithmetic operation on EvalValue by choosing a branch from the operand types.
 * Two integers stay exact in GMP, any complex operand turns both operands into Complex, and every
 * other mix is done in doubles after converting integers. Each failure is thrown as
 * ArithmeticFailure through fail, with a Python-style kind and message. Integer products and
 * powers are sized before they are computed, so check_growth can refuse them cheaply, and
 * value_text applies a digit limit when the final value is turned into text.
 */
#include "service/number/eval_value.hpp"

#include <cerrno>
#include <cmath>

#include "service/number/float_arith.hpp"
#include "service/number/int_float.hpp"
#include "service/number/number_text.hpp"

namespace velmora {

namespace {

// The decimal digit limit that value_text applies to integer results, not counting a minus sign.
constexpr std::size_t MAX_STR_DIGITS = 4300;

[[noreturn]] void fail(std::string kind, std::string message) {
    throw ArithmeticFailure{std::move(kind), std::move(message)};
}

// The variant index follows the order of EvalValue's alternatives: 0 is mpz_class, 1 double and 2
// Complex. The names appear in TypeError messages.
const char* type_name(const EvalValue& v) {
    switch (v.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "complex";
    }
}

bool is_int(const EvalValue& v) { return v.index() == 0; }
bool is_complex(const EvalValue& v) { return v.index() == 2; }

// Integers go through int_to_double, which yields nothing for a value beyond the double range;
// that becomes an OverflowError instead of an infinity.
double to_double(const EvalValue& v) {
    if (const auto* f = std::get_if<double>(&v)) return *f;
    auto d = int_to_double(std::get<mpz_class>(v));
    if (!d) fail("OverflowError", "int too large to convert to float");
    return *d;
}

Complex to_complex(const EvalValue& v) {
    if (const auto* c = std::get_if<Complex>(&v)) return *c;
    return {to_double(v), 0.0};
}

// The number of binary digits of the magnitude: 255 gives 8, -256 gives 9 and zero gives 1.
// Callers use it only to estimate sizes.
std::size_t bit_length(const mpz_class& v) { return mpz_sizeinbase(v.get_mpz_t(), 2); }

[[noreturn]] void too_large() {
    fail("OverflowError",
         "integer result too large (more than " + std::to_string(MAX_INT_BITS) + " bits)");
}

// A result of `estimate` bits is refused when it is above the bound and grows beyond its
// largest operand by more than a word: such growth is what makes a line expensive.
void check_growth(double estimate, std::size_t largest_operand_bits) {
    // Example: a 65530-bit number times a 20-bit one estimates 65550 bits, which is above the
    // bound but within 64 bits of the larger operand, so it is allowed. Two 40000-bit numbers
    // estimate 80000 bits and are refused.
    if (estimate > static_cast<double>(MAX_INT_BITS) &&
        estimate > static_cast<double>(largest_operand_bits) + 64) {
        too_large();
    }
}

// --- complex helpers, written out so that the rounding matches the reference arithmetic ---

Complex c_prod(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Smith's division; `zero_division` is set for a zero divisor.
Complex c_quot(Complex a, Complex b, bool& zero_division) {
    // Dividing by the larger of the divisor's parts keeps the ratio at most 1 in magnitude, so the
    // intermediate products do not overflow where the plain formula would.
    const double abs_breal = b.re < 0 ? -b.re : b.re;
    const double abs_bimag = b.im < 0 ? -b.im : b.im;
    if (abs_breal >= abs_bimag) {
        // The real part is the larger in magnitude, so a zero here means both parts are zero.
        if (abs_breal == 0.0) {
            zero_division = true;
            return {0.0, 0.0};
        }
        const double ratio = b.im / b.re;
        const double denom = b.re + b.im * ratio;
        return {(a.re + a.im * ratio) / denom, (a.im - a.re * ratio) / denom};
    }
    if (abs_bimag >= abs_breal) {
        const double ratio = b.re / b.im;
        const double denom = b.re * ratio + b.im;
        return {(a.re * ratio + a.im) / denom, (a.im * ratio - a.re) / denom};
    }
    // Reached only when a NaN makes both comparisons false.
    return {std::nan(""), std::nan("")};  // a NaN in the divisor
}

Complex c_pow(Complex a, Complex b, bool& domain_error) {
    // Any value to the zero power is 1, including 0 itself.
    if (b.re == 0.0 && b.im == 0.0) return {1.0, 0.0};
    if (a.re == 0.0 && a.im == 0.0) {
        // 0 to a positive real power is 0. A negative or complex exponent raises the flag, which
        // complex_pow reports as ZeroDivisionError.
        if (b.im != 0.0 || b.re < 0.0) domain_error = true;
        return {0.0, 0.0};
    }
    // Polar form: the modulus is |a|^re(b) divided by e^(arg(a)·im(b)), and the angle is
    // arg(a)·re(b) plus im(b)·ln|a|.
    double vabs = std::hypot(a.re, a.im);
    double len = std::pow(vabs, b.re);
    double at = std::atan2(a.im, a.re);
    double phase = at * b.re;
    if (b.im != 0.0) {
        len /= std::exp(at * b.im);
        phase += b.im * std::log(vabs);
    }
    return {len * std::cos(phase), len * std::sin(phase)};
}

Complex c_powu(Complex x, long n) {
    Complex r{1.0, 0.0};
    Complex p = x;
    long mask = 1;
    // Square-and-multiply over the bits of n: for n = 5 (binary 101), r collects p and p^4. The
    // mask > 0 test stops the loop before the shift would overflow the long.
    while (mask > 0 && n >= mask) {
        if (n & mask) r = c_prod(r, p);
        mask <<= 1;
        p = c_prod(p, p);
    }
    return r;
}

Complex c_powi(Complex x, long n, bool& domain_error) {
    if (n > 0) return c_powu(x, n);
    // A negative exponent gives the reciprocal of the positive power. For n = 0, c_powu returns 1
    // and the quotient is 1. A zero base gives a zero divisor, so the flag is set.
    return c_quot({1.0, 0.0}, c_powu(x, -n), domain_error);
}

EvalValue complex_pow(Complex a, Complex b) {
    bool domain_error = false;
    Complex p;
    // Small integral exponents use repeated multiplication: faster and more accurate.
    if (b.im == 0.0 && b.re == std::floor(b.re) && std::fabs(b.re) <= 100.0) {
        // The cast is exact because the exponent is an integral value within ±100.
        p = c_powi(a, static_cast<long>(b.re), domain_error);
    } else {
        p = c_pow(a, b, domain_error);
    }
    if (domain_error) fail("ZeroDivisionError", "0.0 to a negative or complex power");
    // Infinite parts in the result are reported as overflow rather than returned.
    if (std::isinf(p.re) || std::isinf(p.im)) fail("OverflowError", "complex exponentiation");
    return p;
}

EvalValue float_pow(double iv, double iw) {
    PowerFailure failure = PowerFailure::NONE;
    double result = float_power(iv, iw, failure);
    switch (failure) {
        case PowerFailure::NONE:
            break;
        case PowerFailure::ZERO_TO_NEGATIVE:
            fail("ZeroDivisionError", "0.0 cannot be raised to a negative power");
        case PowerFailure::COMPLEX:
            // A negative base to a fractional power, such as -8.0 ** 0.5, is redone as a complex
            // power.
            return complex_pow({iv, 0.0}, {iw, 0.0});
        case PowerFailure::TOO_LARGE:
            fail("OverflowError", "(34, 'Numerical result out of range')");
    }
    return result;
}

EvalValue int_pow(const mpz_class& base, const mpz_class& exponent) {
    if (sgn(exponent) < 0) {
        // A negative exponent gives a float, so 2 ** -1 is 0.5. Both operands are converted, and
        // either conversion may overflow.
        return float_pow(to_double(EvalValue(base)), to_double(EvalValue(exponent)));
    }
    if (sgn(exponent) == 0) return mpz_class(1);
    // Bases 0, 1 and -1 never grow, so they are answered directly and skip the size check for any
    // exponent.
    if (sgn(base) == 0) return mpz_class(0);
    if (base == 1) return mpz_class(1);
    if (base == -1) return mpz_class(mpz_odd_p(exponent.get_mpz_t()) ? -1 : 1);
    std::size_t base_bits = bit_length(base);
    // The base's magnitude is at least 2 here, so an exponent beyond unsigned long could only give
    // a result far above the bound.
    if (!mpz_fits_ulong_p(exponent.get_mpz_t())) too_large();
    unsigned long e = mpz_get_ui(exponent.get_mpz_t());
    long base_exp = 0;
    // mpz_get_d_2exp gives |base| = mantissa · 2^base_exp with the mantissa in [0.5, 1), so
    // log2_base is the base's binary logarithm. For 2 it is 2 + log2(0.5) = 1.
    double base_mantissa = mpz_get_d_2exp(&base_exp, mpz_class(abs(base)).get_mpz_t());
    double log2_base = static_cast<double>(base_exp) + std::log2(base_mantissa);
    // Example: 2 ** 100000 estimates 100000 bits, above MAX_INT_BITS and above the base's 2 bits
    // plus 64, so it is refused before mpz_pow_ui runs.
    check_growth(static_cast<double>(e) * log2_base, base_bits);
    mpz_class result;
    mpz_pow_ui(result.get_mpz_t(), base.get_mpz_t(), e);
    return result;
}

[[noreturn]] void unsupported(const char* op, const EvalValue& a, const EvalValue& b) {
    fail("TypeError", std::string("unsupported operand type(s) for ") + op + ": '" + type_name(a) +
                          "' and '" + type_name(b) + "'");
}

}  // namespace

EvalValue op_add(const EvalValue& a, const EvalValue& b) {
    // Two integers add exactly. Otherwise any complex operand makes the sum complex, and the
    // remaining mixes are added as doubles, where a huge integer raises OverflowError in
    // to_double.
    if (is_int(a) && is_int(b)) return mpz_class(std::get<mpz_class>(a) + std::get<mpz_class>(b));
    if (is_complex(a) || is_complex(b)) {
        Complex x = to_complex(a), y = to_complex(b);
        return Complex{x.re + y.re, x.im + y.im};
    }
    return to_double(a) + to_double(b);
}

EvalValue op_sub(const EvalValue& a, const EvalValue& b) {
    if (is_int(a) && is_int(b)) return mpz_class(std::get<mpz_class>(a) - std::get<mpz_class>(b));
    if (is_complex(a) || is_complex(b)) {
        Complex x = to_complex(a), y = to_complex(b);
        return Complex{x.re - y.re, x.im - y.im};
    }
    return to_double(a) - to_double(b);
}

EvalValue op_mul(const EvalValue& a, const EvalValue& b) {
    if (is_int(a) && is_int(b)) {
        const mpz_class& x = std::get<mpz_class>(a);
        const mpz_class& y = std::get<mpz_class>(b);
        // A zero factor returns at once, so the size estimate is only made for nonzero operands.
        // bx + by is never below the product's bit count.
        if (sgn(x) == 0 || sgn(y) == 0) return mpz_class(0);
        std::size_t bx = bit_length(x), by = bit_length(y);
        check_growth(static_cast<double>(bx + by), std::max(bx, by));
        return mpz_class(x * y);
    }
    if (is_complex(a) || is_complex(b)) return c_prod(to_complex(a), to_complex(b));
    return to_double(a) * to_double(b);
}

EvalValue op_truediv(const EvalValue& a, const EvalValue& b) {
    // Two integers always give a float, correctly rounded by int_true_divide: 6 / 3 is 2.0, and a
    // quotient beyond the double range is an OverflowError.
    if (is_int(a) && is_int(b)) {
        const mpz_class& y = std::get<mpz_class>(b);
        if (sgn(y) == 0) fail("ZeroDivisionError", "division by zero");
        auto q = int_true_divide(std::get<mpz_class>(a), y);
        if (!q) fail("OverflowError", "integer division result too large for a float");
        return *q;
    }
    if (is_complex(a) || is_complex(b)) {
        bool zero_division = false;
        Complex q = c_quot(to_complex(a), to_complex(b), zero_division);
        if (zero_division) fail("ZeroDivisionError", "complex division by zero");
        return q;
    }
    double x = to_double(a), y = to_double(b);
    // The comparison with 0.0 also catches a -0.0 divisor.
    if (y == 0.0) fail("ZeroDivisionError", "float division by zero");
    return x / y;
}

EvalValue op_floordiv(const EvalValue& a, const EvalValue& b) {
    // Complex operands are refused with a TypeError before any zero divisor is checked.
    if (is_complex(a) || is_complex(b)) unsupported("//", a, b);
    if (is_int(a) && is_int(b)) {
        const mpz_class& y = std::get<mpz_class>(b);
        if (sgn(y) == 0) fail("ZeroDivisionError", "integer division or modulo by zero");
        mpz_class q;
        // mpz_fdiv_q rounds toward minus infinity, so -7 // 2 is -4, not -3.
        mpz_fdiv_q(q.get_mpz_t(), std::get<mpz_class>(a).get_mpz_t(), y.get_mpz_t());
        return q;
    }
    double x = to_double(a), y = to_double(b);
    if (y == 0.0) fail("ZeroDivisionError", "float floor division by zero");
    double floordiv = 0.0, mod = 0.0;
    float_div_mod(x, y, floordiv, mod);
    return floordiv;
}

EvalValue op_mod(const EvalValue& a, const EvalValue& b) {
    if (is_complex(a) || is_complex(b)) unsupported("%", a, b);
    if (is_int(a) && is_int(b)) {
        const mpz_class& y = std::get<mpz_class>(b);
        if (sgn(y) == 0) fail("ZeroDivisionError", "integer modulo by zero");
        mpz_class r;
        // The floored remainder takes the divisor's sign: -7 % 2 is 1 and 7 % -2 is -1.
        mpz_fdiv_r(r.get_mpz_t(), std::get<mpz_class>(a).get_mpz_t(), y.get_mpz_t());
        return r;
    }
    double x = to_double(a), y = to_double(b);
    if (y == 0.0) fail("ZeroDivisionError", "float modulo");
    double floordiv = 0.0, mod = 0.0;
    float_div_mod(x, y, floordiv, mod);
    return mod;
}

EvalValue op_pow(const EvalValue& a, const EvalValue& b) {
    // Any complex operand makes the power complex. Two integers stay exact unless the exponent is
    // negative. Every other mix goes through float_pow, which may still turn complex.
    if (is_complex(a) || is_complex(b)) return complex_pow(to_complex(a), to_complex(b));
    if (is_int(a) && is_int(b)) return int_pow(std::get<mpz_class>(a), std::get<mpz_class>(b));
    return float_pow(to_double(a), to_double(b));
}

EvalValue op_neg(const EvalValue& a) {
    if (const auto* i = std::get_if<mpz_class>(&a)) return mpz_class(-*i);
    if (const auto* f = std::get_if<double>(&a)) return -*f;
    const Complex& c = std::get<Complex>(a);
    return Complex{-c.re, -c.im};
}

std::string value_text(const EvalValue& value) {
    if (const auto* i = std::get_if<mpz_class>(&value)) {
        static const std::string limit_message =
            "Exceeds the limit (4300 digits) for integer string conversion; use "
            "sys.set_int_max_str_digits() to increase the limit";
        // 14400 bits always have more than 4300 decimal digits: refuse without converting.
        if (bit_length(*i) > 14400) fail("ValueError", limit_message);
        std::string text = i->get_str(10);
        // The sign is not counted, so a negative result with exactly 4300 digits is still shown.
        std::size_t digits = text.size() - (text[0] == '-' ? 1 : 0);
        if (digits > MAX_STR_DIGITS) fail("ValueError", limit_message);
        return text;
    }
    if (const auto* f = std::get_if<double>(&value)) return float_repr(*f);
    const Complex& c = std::get<Complex>(value);
    return complex_repr(c.re, c.im);
}

}  // namespace velmora
