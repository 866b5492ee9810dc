#include "const/defaultconstants.hpp"

#include <algorithm>

#include "service/text/encoding.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

struct SettingRow {
    const char* key;
    SettingValue default_value;
    Validator validator;
};

const std::array<SettingRow, DKW_COUNT>& rows() {
    static const std::array<SettingRow, DKW_COUNT> table = {{
        {"default_command_line", std::string(), validator_string},
        {"default_file_encoding", std::string("utf-8"), validator_encoding},
        {"large_file_size", 104857600LL, validator_int},
        {"strip_color_on_pipe", true, validator_bool},
        {"ignore_unknown_bytes", false, validator_bool},
        {"end_marker_symbol", std::string("$"), validator_string},
        {"squeeze_collapse_suffixes", true, validator_bool},
        {"blank_remove_ws_lines", false, validator_bool},
        {"peek_size", 5LL, validator_int_pos},
        {"summary_unique_elements", false, validator_bool},
        {"strings_minimum_sequence_length", 4LL, validator_int_pos},
        {"strings_delimeter", std::string("\n"), validator_string},
        {"grep_context_lines", 0LL, validator_int},
        {"grep_query_separator", std::string(","), validator_string},
        {"editor_indentation", std::string("\t"), validator_string},
        {"editor_auto_indent", false, validator_bool},
        {"hex_editor_columns", 16LL, validator_int_pos},
        {"more_step_length", 0LL, validator_int},
        {"unicode_escaped_echo", true, validator_bool},
        {"unicode_escaped_editor_search", true, validator_bool},
        {"unicode_escaped_editor_replace", true, validator_bool},
        {"unicode_escaped_editor_insert", true, validator_bool},
        {"unicode_escaped_find", true, validator_bool},
        {"unicode_escaped_replace", true, validator_bool},
    }};
    return table;
}

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Decimal digits whose number fits the settings' integer type: a larger number is no usable size
// or count, and converting it would overflow.
bool all_decimal_digits(std::string_view s) {
    if (s.empty() ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::string_view significant = s.substr(std::min(s.find_first_not_of('0'), s.size()));
    constexpr std::string_view LIMIT = "9223372036854775807";
    return significant.size() < LIMIT.size() ||
           (significant.size() == LIMIT.size() && significant <= LIMIT);
}

bool positive_number(std::string_view s) {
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

std::string_view dkw_key(DKW key) { return rows()[static_cast<int>(key)].key; }

std::optional<DKW> dkw_from_key(std::string_view text) {
    for (int i = 0; i < DKW_COUNT; ++i) {
        if (text == rows()[i].key) return static_cast<DKW>(i);
    }
    return std::nullopt;
}

SettingType dkw_type(DKW key) {
    const SettingValue& v = dkw_default(key);
    if (std::holds_alternative<std::string>(v)) return SettingType::TEXT;
    if (std::holds_alternative<long long>(v)) return SettingType::INTEGER;
    return SettingType::BOOLEAN;
}

const SettingValue& dkw_default(DKW key) { return rows()[static_cast<int>(key)].default_value; }

Validator dkw_validator(DKW key) { return rows()[static_cast<int>(key)].validator; }

bool is_bool_positive(std::string_view word) {
    std::string up = upper_ascii(word);
    return up == "TRUE" || up == "YES" || up == "Y" || up == "1";
}

bool is_bool_word(std::string_view word) {
    std::string up = upper_ascii(word);
    return is_bool_positive(word) || up == "FALSE" || up == "NO" || up == "N" || up == "0";
}

ConstDic ConstDic::defaults() {
    ConstDic dic;
    for (int i = 0; i < DKW_COUNT; ++i) dic.values_[i] = rows()[i].default_value;
    return dic;
}

}  // namespace velmora
