/*
 * Float powers and floored division that give Python's float results, including signed zeros,
 * infinities and NaN. A power that has no float result is reported through PowerFailure instead of
 * throwing.
 */
#include "service/number/float_arith.hpp"

#include <cmath>

namespace velmora {

// fmod of an infinity or a NaN is NaN, so only finite odd integers compare equal to 1.
bool is_odd_integer(double x) { return std::fmod(std::fabs(x), 2.0) == 1.0; }

double float_power(double iv, double iw, PowerFailure& failure) {
    failure = PowerFailure::NONE;
    if (iw == 0.0) return 1.0;
    if (std::isnan(iv)) return iv;
    if (std::isnan(iw)) return iv == 1.0 ? 1.0 : iw;
    if (std::isinf(iw)) {
        iv = std::fabs(iv);
        if (iv == 1.0) return 1.0;
        // 0.5 ** inf is 0, 2 ** inf is inf, and (-2) ** -inf is 0.
        if ((iw > 0.0) == (iv > 1.0)) return std::fabs(iw);
        return 0.0;
    }
    if (std::isinf(iv)) {
        bool odd = is_odd_integer(iw);
        if (iw > 0.0) return odd ? iv : std::fabs(iv);
        return odd ? std::copysign(0.0, iv) : 0.0;
    }
    if (iv == 0.0) {
        if (iw < 0.0) failure = PowerFailure::ZERO_TO_NEGATIVE;
        return is_odd_integer(iw) ? iv : 0.0;
    }
    bool negate = false;
    if (iv < 0.0) {
        if (iw != std::floor(iw)) {
            failure = PowerFailure::COMPLEX;
            return 0.0;
        }
        iv = -iv;
        negate = is_odd_integer(iw);
    }
    if (iv == 1.0) return negate ? -1.0 : 1.0;
    double ix = std::pow(iv, iw);
    if (std::isinf(ix)) failure = PowerFailure::TOO_LARGE;
    return negate ? -ix : ix;
}

void float_div_mod(double vx, double wx, double& floordiv, double& mod) {
    mod = std::fmod(vx, wx);
    double div = (vx - mod) / wx;
    // Example: -7.0 and 2.0 give an fmod of -1 and a div of -3. The signs differ, so the remainder
    // becomes 1 and div becomes -4.
    if (mod != 0.0) {
        if ((wx < 0) != (mod < 0)) {
            mod += wx;
            div -= 1.0;
        }
    } else {
        mod = std::copysign(0.0, wx);
    }
    if (div != 0.0) {
        floordiv = std::floor(div);
        // Rounding can leave div slightly off an integer, so it is snapped to the nearest one.
        if (div - floordiv > 0.5) floordiv += 1.0;
    } else {
        floordiv = std::copysign(0.0, vx / wx);
    }
}

}  // namespace velmora
