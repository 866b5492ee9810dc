/*
 * Formats doubles and complex pairs as text, and reads decimal literals back. shortest_digits
 * takes the round-trip digits and the decimal exponent from std::to_chars. layout chooses fixed or
 * scientific notation from that exponent and adds the sign and the ".0". The public formatting
 * functions only choose layout's flags. parse_decimal_float relies on std::from_chars and resolves
 * only out-of-range literals itself.
 */
#include "service/number/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace velmora {

namespace {

struct Digits {
    bool negative = false;
    std::string digits;  // significant digits, no point
    // For example, -0.015 is stored as negative, "15" and exponent -2.
    int exponent = 0;    // value = d.ddd x 10^exponent
};

// std::to_chars in scientific form without a precision yields the shortest digits that round
// trip; only the layout differs from what we print, so we take the digits and the exponent apart.
Digits shortest_digits(double value) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Digits d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    std::size_t e = text.find('e', i);
    for (std::size_t k = i; k < e; ++k) {
        if (text[k] != '.') d.digits += text[k];
    }
    int exponent = 0;
    // from_chars for integers does not accept a leading "+", so the exponent text is read from
    // after it. "-1.5e-02" gives digits "15" and exponent -2.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    d.exponent = exponent;
    return d;
}

std::string layout(double value, bool add_dot_zero, bool with_sign) {
    if (std::isnan(value)) return with_sign ? "+nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : (with_sign ? "+inf" : "inf");
    Digits d = shortest_digits(value);
    std::string out;
    if (d.negative) {
        out += '-';
    } else if (with_sign) {
        out += '+';
    }
    const int ndigits = static_cast<int>(d.digits.size());
    // The count of digits standing before the point. For 123.0, the digits are "123", the exponent
    // is 2 and decpt is 3.
    const int decpt = d.exponent + 1;  // position of the point relative to the digits
    // Fixed notation for decpt -3..16, that is, decimal exponents -4..15.
    if (decpt > -4 && decpt <= 16) {
        // 0.0001 comes as "1e-04", so decpt is -3 and the text is "0." + "000" + "1".
        if (decpt <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-decpt), '0');
            out += d.digits;
        } else if (decpt >= ndigits) {
            out += d.digits;
            out.append(static_cast<std::size_t>(decpt - ndigits), '0');
            if (add_dot_zero) out += ".0";
        } else {
            out.append(d.digits, 0, static_cast<std::size_t>(decpt));
            out += '.';
            out.append(d.digits, static_cast<std::size_t>(decpt));
        }
        return out;
    }
    // Scientific form with the exponent padded to two digits: 1e16 gives "1e+16" and 1e-05 gives
    // "1e-05".
    out += d.digits[0];
    if (ndigits > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    out += 'e';
    int e = d.exponent;
    out += e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e < 10) out += '0';
    out += std::to_string(e);
    return out;
}

}  // namespace

std::string float_repr(double value) { return layout(value, true, false); }

std::string float_repr_bare(double value, bool with_sign) {
    return layout(value, false, with_sign);
}

std::string complex_repr(double real, double imag) {
    // Only a positive-zero real part is dropped. signbit keeps -0.0 in the parenthesized form
    // "(-0+2j)".
    if (real == 0.0 && !std::signbit(real)) return float_repr_bare(imag) + "j";
    std::string out(1, '(');
    out += float_repr_bare(real);
    // with_sign puts "+" between the parts for non-negative imaginary parts. A negative part
    // brings its own "-", giving "(1.5-infj)".
    out += float_repr_bare(imag, true);
    out += "j)";
    return out;
}

double parse_decimal_float(std::string_view literal) {
    double value = 0.0;
    const char* first = literal.data();
    const char* last = literal.data() + literal.size();
    bool negative = !literal.empty() && literal[0] == '-';
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc()) return value;
    // Any error other than out of range, such as no digits at all, gives NaN.
    if (result.ec != std::errc::result_out_of_range) return std::nan("");
    // Out of range: decide between overflow and underflow from the decimal exponent of the
    // first significant digit.
    long long point = -1, first_digit = -1, index = 0;
    std::size_t i = negative ? 1 : 0;
    for (; i < literal.size(); ++i) {
        char c = literal[i];
        if (c == '.') {
            point = index;
        } else if (c >= '0' && c <= '9') {
            if (first_digit < 0 && c != '0') first_digit = index;
            ++index;
        } else {
            break;
        }
    }
    // Without a point, every digit stands before it.
    if (point < 0) point = index;
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
            exp_negative = literal[i] == '-';
            ++i;
        }
        for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
            // Digits stop accumulating once the exponent reaches 1e9. That keeps it inside long
            // long for any length, while still far beyond the double range.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
        }
        if (exp_negative) exponent = -exponent;
    }
    double magnitude = 0.0;
    // point - first_digit + exponent is positive exactly when the leading significant digit stands
    // before the point, that is, magnitude ≥ 1. "1e400" gives 1 - 0 + 400 > 0, so infinity.
    // "0.001e-400" gives 1 - 3 - 400 < 0, so zero. A negative literal that underflows gives -0.0.
    if (first_digit >= 0 && point - first_digit + exponent > 0) magnitude = HUGE_VAL;
    return negative ? -magnitude : magnitude;
}

}  // namespace velmora
