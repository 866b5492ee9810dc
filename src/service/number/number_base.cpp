/*
 * Tests and reads signed integers in bases 2, 8, 10 and 16, and writes them back out. GMP does the
 * digit conversion, and ICU recognizes decimal digits of any script. The is_*_number tests decide
 * which base a whole text can be read in. read_number then drops the sign and any prefix and hands
 * ASCII digits to mpz_class. number_in_base writes the sign, then the prefix, then the magnitude.
 * Decimal work in either direction stops at MAX_DECIMAL_DIGITS.
 */
#include "service/number/number_base.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velmora {

namespace {

// log10(2), slightly above, so that the estimate never falls short.
constexpr double LOG10_2 = 0.30103;

std::string_view strip_sign(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text;
}

bool all_in(std::string_view text, int base) {
    // Empty text fails, so a lone "-" or a bare prefix with no digits is never a number.
    if (text.empty()) return false;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            return false;
        }
        // A digit whose value reaches the base fails: "8" is rejected in base 8, and "a" in base
        // 10.
        if (v >= base) return false;
    }
    return true;
}

bool is_prefixed(std::string_view text, char prefix, int base) {
    text = strip_sign(text);
    // The prefixed form is tried first, then plain digits. For base 2, "0b1" passes through the
    // prefix, while "0b" alone fails both tests because 'b' is no binary digit.
    if (text.size() >= 2 && text[0] == '0' && text[1] == prefix && all_in(text.substr(2), base)) {
        return true;
    }
    return all_in(text, base);
}

// The ASCII digits of a decimal text in any script; empty when a character is not a digit.
std::string ascii_decimal_digits(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    std::int32_t i = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT yields a negative code point for ill-formed UTF-8, so bad bytes also give the
        // empty result. u_charDigitValue maps each Nd digit to 0-9, so an Arabic-Indic digit three
        // becomes '3'.
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return {};
        digits += static_cast<char>('0' + u_charDigitValue(c));
    }
    return digits;
}

}  // namespace

bool is_hex_number(std::string_view text) { return is_prefixed(text, 'x', 16); }
bool is_oct_number(std::string_view text) { return is_prefixed(text, 'o', 8); }
bool is_bin_number(std::string_view text) { return is_prefixed(text, 'b', 2); }

bool is_dec_number(std::string_view text) {
    text = strip_sign(text);
    return !text.empty() && !ascii_decimal_digits(text).empty();
}

std::optional<mpz_class> read_number(std::string_view text, int base) {
    bool negative = !text.empty() && text[0] == '-';
    text = strip_sign(text);
    std::string digits;
    if (base == 10) {
        digits = ascii_decimal_digits(text);
        // The limit counts the converted ASCII digits, one byte each, whatever script the input
        // used.
        if (digits.size() > MAX_DECIMAL_DIGITS) return std::nullopt;
    } else {
        char prefix = base == 16 ? 'x' : (base == 8 ? 'o' : 'b');
        if (text.size() >= 2 && text[0] == '0' && text[1] == prefix) text.remove_prefix(2);
        digits = std::string(text);
    }
    if (digits.empty()) return std::nullopt;
    mpz_class value;
    // set_str returns nonzero for digits it cannot read in `base`, and that becomes nullopt.
    if (value.set_str(digits, base) != 0) return std::nullopt;
    if (negative) value = -value;
    return value;
}

std::string number_in_base(const mpz_class& value, int base, bool leading) {
    std::string out;
    if (sgn(value) < 0) out += '-';
    if (base == 10) {
        // The bit length times log10(2) estimates the decimal digit count. For example, 2^20 has
        // 21 bits, which gives 6.32; it actually has 7 digits. Only values whose estimate passes
        // MAX_DECIMAL_DIGITS + 1 become "?".
        double digits = static_cast<double>(mpz_sizeinbase(value.get_mpz_t(), 2)) * LOG10_2;
        if (digits > static_cast<double>(MAX_DECIMAL_DIGITS) + 1) return "?";
    } else if (leading) {
        out += base == 16 ? "0x" : (base == 8 ? "0o" : "0b");
    }
    // The sign has already been written, so only the magnitude is converted. get_str of a negative
    // value would add a second "-", and -31 in base 16 with `leading` would come out wrong instead
    // of "-0x1f".
    mpz_class magnitude = abs(value);
    out += magnitude.get_str(base);
    return out;
}

}  // namespace velmora
