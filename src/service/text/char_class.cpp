/*
 * Answers character-class questions for single code points and whole texts by asking ICU for each
 * character's general category, bidi direction or numeric type. The per-character tests do not
 * depend on each other. The all_* functions run one test over every character of a text through
 * all_of_class, which returns false for an empty text; all_printable lets the empty text through
 * before calling it.
 */
#include "service/text/char_class.hpp"

#include <unicode/uchar.h>

#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

UCharCategory category(char32_t c) {
    return static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
}

int numeric_type(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
}

template <typename Test>
bool all_of_class(std::u32string_view s, Test test) {
    // The empty text belongs to no class here, so all_printable has to make its own exception
    // before calling in.
    if (s.empty()) return false;
    for (char32_t c : s) {
        if (!test(c)) return false;
    }
    return true;
}

}  // namespace

namespace charclass {

bool is_space(char32_t c) {
    if (category(c) == U_SPACE_SEPARATOR) return true;
    // Bidi classes WS, B and S catch separators that are not Zs, such as tab (S) and line feed or
    // carriage return (B).
    switch (u_charDirection(static_cast<UChar32>(c))) {
        case U_WHITE_SPACE_NEUTRAL:
        case U_BLOCK_SEPARATOR:
        case U_SEGMENT_SEPARATOR:
            return true;
        default:
            return false;
    }
}

bool is_alpha(char32_t c) {
    switch (category(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

bool is_decimal(char32_t c) { return category(c) == U_DECIMAL_DIGIT_NUMBER; }

bool is_digit(char32_t c) {
    // The numeric type also takes in characters that have a digit value without being Nd, such as
    // superscript digits.
    int type = numeric_type(c);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool is_numeric(char32_t c) {
    int type = numeric_type(c);
    // Adding numeric type "numeric" takes in characters such as vulgar fractions, which have a
    // value but are not digits.
    return type == U_NT_DECIMAL || type == U_NT_DIGIT || type == U_NT_NUMERIC;
}

// Every Nd character has the numeric type decimal, so is_numeric covers is_decimal.
bool is_alnum(char32_t c) { return is_alpha(c) || is_numeric(c); }

bool is_printable(char32_t c) { return is_printable_character(c); }

bool all_space(std::u32string_view s) { return all_of_class(s, is_space); }
bool all_alnum(std::u32string_view s) { return all_of_class(s, is_alnum); }
bool all_alpha(std::u32string_view s) { return all_of_class(s, is_alpha); }
bool all_decimal(std::u32string_view s) { return all_of_class(s, is_decimal); }
bool all_printable(std::u32string_view s) { return s.empty() || all_of_class(s, is_printable); }

}  // namespace charclass

}  // namespace velmora
