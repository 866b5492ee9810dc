#include "const/defaultconstants.hpp"

#include <algorithm>

#include "service/status/logger.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

namespace {

struct SettingRow {
    const char* key;
    SettingValue default_value;
    Validator validator;
    const char* description;  // for the manual
};

const std::array<SettingRow, DKW_COUNT>& rows() {
    static const std::array<SettingRow, DKW_COUNT> table = {{
        {"default_command_line", std::string(), validator_string,
         "words put in front of every typed command line (split like a POSIX shell)"},
        {"default_file_encoding", std::string("utf-8"), validator_encoding,
         "the encoding of all content when no enc= word names one"},
        {"large_file_size", 104857600LL, validator_int,
         "bytes of input from which a warning is shown and large files are read with a progress "
         "bar"},
        {"strip_color_on_pipe", true, validator_bool,
         "no colors when the output is not a terminal; escape sequences in piped file content are "
         "removed"},
        {"ignore_unknown_bytes", false, validator_bool,
         "bytes that cannot be decoded are dropped instead of replaced"},
        {"end_marker_symbol", std::string("$"), validator_string, "the line-end marker of -e"},
        {"squeeze_collapse_suffixes", true, validator_bool,
         "-u shows how often a line was repeated"},
        {"blank_remove_ws_lines", false, validator_bool, "-b also hides lines of only white space"},
        {"peek_size", 5LL, validator_int_pos, "lines kept at each end by -p"},
        {"summary_unique_elements", false, validator_bool,
         "the file and directory lists of -f and -d show every file or directory once"},
        {"strings_minimum_sequence_length", 4LL, validator_int_pos,
         "the shortest run of printable characters that --strings shows"},
        {"strings_delimeter", std::string("\n"), validator_string,
         "the text put between the runs that --strings shows"},
        {"grep_context_lines", 0LL, validator_int, "lines shown before and after every grep hit"},
        {"grep_query_separator", std::string(","), validator_string,
         "the separator between the hits that -G shows"},
        {"editor_indentation", std::string("\t"), validator_string,
         "the text that Tab inserts in the editor"},
        {"editor_auto_indent", false, validator_bool,
         "a new line in the editor starts with the indentation of the line above"},
        {"hex_editor_columns", 16LL, validator_int_pos, "bytes per row of the hex editor"},
        {"more_step_length", 0LL, validator_int,
         "lines per step of the pager after the first screen; 0 means one screen"},
        {"unicode_escaped_echo", true, validator_bool, "escape sequences in -E words are decoded"},
        {"unicode_escaped_editor_search", true, validator_bool,
         "escape sequences in the search text of the editors are decoded"},
        {"unicode_escaped_editor_replace", true, validator_bool,
         "escape sequences in the replacement text of the editor are decoded"},
        {"unicode_escaped_editor_insert", true, validator_bool,
         "escape sequences in the text inserted with ^N in the hex editor are decoded"},
        {"unicode_escaped_find", true, validator_bool,
         "escape sequences in find= words are decoded"},
        {"unicode_escaped_replace", true, validator_bool,
         "escape sequences in replace= words are decoded"},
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

std::string_view dkw_description(DKW key) { return rows()[static_cast<int>(key)].description; }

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
