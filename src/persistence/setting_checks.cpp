/*
 * Holds one validator per kind of setting value, all sharing the Validator signature so
 * dkw_validator can pick one from the check kind of a DKW key. Called with show_help, a validator
 * logs its help line and returns false without looking at the value; otherwise it returns whether
 * the text is any text, a decimal count no larger than 9223372036854775807, a positive such count,
 * a word accepted by is_bool_word, or a name accepted by is_known_encoding.
 */
#include "persistence/setting_checks.hpp"

#include <algorithm>

#include "service/status/logger.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

namespace {

// Decimal digits whose number fits the settings' integer type: a larger number is no usable size
// or count, and converting it would overflow.
bool all_decimal_digits(std::string_view s) {
    if (s.empty() ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // Leading zeros are ignored before the length test: "0009" compares as "9", and "000" leaves
    // an empty string, which passes.
    std::string_view significant = s.substr(std::min(s.find_first_not_of('0'), s.size()));
    constexpr std::string_view LIMIT = "9223372036854775807";
    // Same-length digit strings compare as numbers, so "9223372036854775808" fails while the limit
    // itself passes.
    return significant.size() < LIMIT.size() ||
           (significant.size() == LIMIT.size() && significant <= LIMIT);
}

bool positive_number(std::string_view s) {
    // Called only after all_decimal_digits, so any digit other than '0' means the value is above
    // zero; "00" is rejected.
    return std::any_of(s.begin(), s.end(), [](char c) { return c != '0'; });
}

}  // namespace

bool validator_string(std::string_view, bool show_help) {
    if (show_help) {
        logger.info("Any UTF-8 String (unicode-escaped) without Nullbytes");
        return false;
    }
    return true;
}

bool validator_int(std::string_view value, bool show_help) {
    if (show_help) {
        logger.info("Integers greater than Zero or Zero");
        return false;
    }
    return all_decimal_digits(value);
}

bool validator_int_pos(std::string_view value, bool show_help) {
    if (show_help) {
        logger.info("Integers greater than Zero");
        return false;
    }
    return all_decimal_digits(value) && positive_number(value);
}

bool validator_bool(std::string_view value, bool show_help) {
    if (show_help) {
        logger.info("['TRUE', 'YES', 'Y', '1'] & ['FALSE', 'NO', 'N', '0'] (not case sensitive)");
        return false;
    }
    return is_bool_word(value);
}

bool validator_encoding(std::string_view value, bool show_help) {
    if (show_help) {
        logger.info(
            "Any text encoding name or alias known to ICU, e.g. utf-8, latin-1, cp1252, utf-16");
        return false;
    }
    return is_known_encoding(value);
}

Validator dkw_validator(DKW key) {
    switch (dkw_check(key)) {
        case SettingCheck::ANY_TEXT:
            return validator_string;
        case SettingCheck::COUNT:
            return validator_int;
        case SettingCheck::POSITIVE_COUNT:
            return validator_int_pos;
        case SettingCheck::BOOLEAN:
            return validator_bool;
        case SettingCheck::ENCODING:
            return validator_encoding;
    }
    // Reached only for a SettingCheck value outside the listed cases.
    return validator_string;
}

}  // namespace velmora
