/*
 * Scans a settings value once, left to right: plain bytes are only checked for NUL, and each
 * backslash escape is checked against a fixed grammar and its resolved code tested for zero, with
 * \N{name} resolved through ICU character names. The first malformed escape ends the scan at once,
 * so MALFORMED takes precedence over a NUL seen earlier.
 */
#include "persistence/escape_check.hpp"

#include <unicode/uchar.h>

#include <string>

namespace velmora {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of a character name (aliases included), or -1.
long name_code(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
    if (U_SUCCESS(status)) return c;
    // Reset before the alias look-up, since an ICU call returns at once when handed a status that
    // already reports failure.
    status = U_ZERO_ERROR;
    c = u_charFromName(U_CHAR_NAME_ALIAS, name.c_str(), &status);
    if (U_SUCCESS(status)) return c;
    return -1;
}

}  // namespace

EscapeCheck check_escapes(std::string_view text) {
    bool has_nul = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c != '\\') {
            has_nul = has_nul || c == '\0';
            ++i;
            continue;
        }
        if (i + 1 >= n) return EscapeCheck::MALFORMED;  // a backslash at the very end
        char e = text[i + 1];
        i += 2;
        if (e >= '0' && e <= '7') {
            long code = e - '0';
            // At most three octal digits in all: "\101" gives 65, while "\08" stops after "\0",
            // counts as a NUL and leaves '8' as a plain character.
            for (int k = 0; k < 2 && i < n && text[i] >= '0' && text[i] <= '7'; ++k, ++i) {
                code = code * 8 + (text[i] - '0');
            }
            has_nul = has_nul || code == 0;
        } else if (e == 'x' || e == 'u' || e == 'U') {
            std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            long long code = 0;
            for (std::size_t k = 0; k < digits; ++k, ++i) {
                if (i >= n || hex_value(text[i]) < 0) return EscapeCheck::MALFORMED;
                code = code * 16 + hex_value(text[i]);
            }
            if (code > 0x10FFFF) return EscapeCheck::MALFORMED;
            has_nul = has_nul || code == 0;
        } else if (e == 'N') {
            if (i >= n || text[i] != '{') return EscapeCheck::MALFORMED;
            std::size_t close = text.find('}', i + 1);
            if (close == std::string_view::npos || close == i + 1) return EscapeCheck::MALFORMED;
            long code = name_code(std::string(text.substr(i + 1, close - i - 1)));
            if (code < 0) return EscapeCheck::MALFORMED;
            has_nul = has_nul || code == 0;
            i = close + 1;
        }
        // Every other escape (\\, \', \", \a ... \v, backslash + line feed, or an unknown letter
        // kept as it is) yields no NUL.
    }
    return has_nul ? EscapeCheck::HAS_NUL : EscapeCheck::OK;
}

}  // namespace velmora
