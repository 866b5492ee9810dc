#include "service/number/int_float.hpp"

#include <cmath>
#include <cstdint>

namespace velmora {

namespace {

constexpr int MANT_DIG = 53;
constexpr long EXTRA_BITS = 2;  // a rounding bit and a sticky bit below the mantissa

// Rounds q * 2^shift to a double, where q (positive, at most 64 bits) carries at least two bits
// below the mantissa and its lowest bit is sticky (set when inexact bits were dropped).
std::optional<double> round_scaled(std::uint64_t q, long shift, bool negative) {
    int length = 64 - __builtin_clzll(q);
    long lead = length - 1 + shift;  // exponent of the leading bit
    if (lead >= 1024) return std::nullopt;
    long precision = MANT_DIG;
    if (lead < -1022) precision = MANT_DIG - (-1022 - lead);
    long drop = length - precision;
    std::uint64_t mantissa = q;
    if (drop > 0) {
        if (drop >= 64) {
            mantissa = 0;  // below half of the smallest subnormal
        } else {
            mantissa = q >> drop;
            std::uint64_t rest = q & ((std::uint64_t{1} << drop) - 1);
            std::uint64_t half = std::uint64_t{1} << (drop - 1);
            if (rest > half || (rest == half && (mantissa & 1))) ++mantissa;
        }
        shift += drop;
    }
    double result = std::ldexp(static_cast<double>(mantissa), static_cast<int>(shift));
    if (std::isinf(result)) return std::nullopt;
    return negative ? -result : result;
}

std::uint64_t to_u64(const mpz_class& v) {
    std::uint64_t out = 0;
    mpz_export(&out, nullptr, -1, sizeof out, 0, 0, v.get_mpz_t());
    return out;
}

}  // namespace

std::optional<double> int_to_double(const mpz_class& value) {
    std::size_t bits = mpz_sizeinbase(value.get_mpz_t(), 2);
    if (bits <= MANT_DIG) return mpz_get_d(value.get_mpz_t());  // exact
    mpz_class magnitude = abs(value);
    long shift = static_cast<long>(bits) - (MANT_DIG + EXTRA_BITS);
    mpz_class q;
    bool inexact = false;
    if (shift < 0) {
        mpz_mul_2exp(q.get_mpz_t(), magnitude.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
    } else {
        mpz_fdiv_q_2exp(q.get_mpz_t(), magnitude.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
        inexact = mpz_scan1(magnitude.get_mpz_t(), 0) < static_cast<mp_bitcnt_t>(shift);
    }
    std::uint64_t top = to_u64(q);
    if (inexact) top |= 1;
    return round_scaled(top, shift, sgn(value) < 0);
}

std::optional<double> int_true_divide(const mpz_class& a, const mpz_class& b) {
    bool negative = (sgn(a) < 0) != (sgn(b) < 0);
    if (sgn(a) == 0) return negative ? -0.0 : 0.0;
    std::size_t a_bits = mpz_sizeinbase(a.get_mpz_t(), 2);
    std::size_t b_bits = mpz_sizeinbase(b.get_mpz_t(), 2);
    if (a_bits <= MANT_DIG && b_bits <= MANT_DIG) {
        // Both exact as doubles: one IEEE division rounds correctly.
        return mpz_get_d(a.get_mpz_t()) / mpz_get_d(b.get_mpz_t());
    }
    mpz_class n = abs(a), d = abs(b);
    // Scale so that the integer quotient has 55 or 56 bits.
    long shift = static_cast<long>(a_bits) - static_cast<long>(b_bits) - (MANT_DIG + EXTRA_BITS);
    if (shift >= 0) {
        d <<= static_cast<mp_bitcnt_t>(shift);
    } else {
        n <<= static_cast<mp_bitcnt_t>(-shift);
    }
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    std::uint64_t top = to_u64(q);
    if (sgn(r) != 0) top |= 1;
    return round_scaled(top, shift, negative);
}

}  // namespace velmora
