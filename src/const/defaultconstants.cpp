/*
 * Holds the single table of settings: for each DKW value, its key text, typed default, value check
 * and manual description. The accessors index or search that table by the enum's integer value.
 * dkw_type reads the type off the default's variant alternative, and ConstDic::defaults copies
 * every default into a new dictionary. The boolean-word helpers compare an ASCII upper-cased copy
 * of the word.
 */
#include "const/defaultconstants.hpp"

namespace velmora {

namespace {

struct SettingRow {
    const char* key;
    SettingValue default_value;
    SettingCheck check;
    const char* description;  // for the manual
};

// Row i belongs to DKW value i, because every accessor indexes by the enum value. Integer defaults
// carry the LL suffix and text defaults are built as std::string, so each variant holds the
// alternative that dkw_type reports and that ConstDic's std::get calls expect. For example,
// large_file_size is 104857600 bytes, which is 100 × 1024 × 1024.
const std::array<SettingRow, DKW_COUNT>& rows() {
    static const std::array<SettingRow, DKW_COUNT> table = {{
        {"default_command_line", std::string(), SettingCheck::ANY_TEXT,
         "words put in front of every typed command line (split like a POSIX shell)"},
        {"default_file_encoding", std::string("utf-8"), SettingCheck::ENCODING,
         "the encoding of all content when no enc= word names one"},
        {"large_file_size", 104857600LL, SettingCheck::COUNT,
         "bytes of input from which a warning is shown and large files are read with a progress "
         "bar"},
        {"strip_color_on_pipe", true, SettingCheck::BOOLEAN,
         "no colors when the output is not a terminal; escape sequences in piped file content are "
         "removed"},
        {"ignore_unknown_bytes", false, SettingCheck::BOOLEAN,
         "bytes that cannot be decoded are dropped instead of replaced"},
        {"end_marker_symbol", std::string("$"), SettingCheck::ANY_TEXT,
         "the line-end marker of -e"},
        {"squeeze_collapse_suffixes", true, SettingCheck::BOOLEAN,
         "-u shows how often a line was repeated"},
        {"blank_remove_ws_lines", false, SettingCheck::BOOLEAN,
         "-b also hides lines of only white space"},
        {"peek_size", 5LL, SettingCheck::POSITIVE_COUNT, "lines kept at each end by -p"},
        {"summary_unique_elements", false, SettingCheck::BOOLEAN,
         "the file and directory lists of -f and -d show every file or directory once"},
        {"strings_minimum_sequence_length", 4LL, SettingCheck::POSITIVE_COUNT,
         "the shortest run of printable characters that --strings shows"},
        {"strings_delimeter", std::string("\n"), SettingCheck::ANY_TEXT,
         "the text put between the runs that --strings shows"},
        {"grep_context_lines", 0LL, SettingCheck::COUNT,
         "lines shown before and after every grep hit"},
        {"grep_query_separator", std::string(","), SettingCheck::ANY_TEXT,
         "the separator between the hits that -G shows"},
        {"editor_indentation", std::string("\t"), SettingCheck::ANY_TEXT,
         "the text that Tab inserts in the editor"},
        {"editor_auto_indent", false, SettingCheck::BOOLEAN,
         "a new line in the editor starts with the indentation of the line above"},
        {"hex_editor_columns", 16LL, SettingCheck::POSITIVE_COUNT,
         "bytes per row of the hex editor"},
        {"more_step_length", 0LL, SettingCheck::COUNT,
         "lines per step of the pager after the first screen; 0 means one screen"},
        {"unicode_escaped_echo", true, SettingCheck::BOOLEAN,
         "escape sequences in -E words are decoded"},
        {"unicode_escaped_editor_search", true, SettingCheck::BOOLEAN,
         "escape sequences in the search text of the editors are decoded"},
        {"unicode_escaped_editor_replace", true, SettingCheck::BOOLEAN,
         "escape sequences in the replacement text of the editor are decoded"},
        {"unicode_escaped_editor_insert", true, SettingCheck::BOOLEAN,
         "escape sequences in the text inserted with ^N in the hex editor are decoded"},
        {"unicode_escaped_find", true, SettingCheck::BOOLEAN,
         "escape sequences in find= words are decoded"},
        {"unicode_escaped_replace", true, SettingCheck::BOOLEAN,
         "escape sequences in replace= words are decoded"},
    }};
    return table;
}

// Changes only the bytes a to z and leaves digits, punctuation and non-ASCII bytes as they are, so
// the result does not depend on the locale.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

std::string_view dkw_key(DKW key) { return rows()[static_cast<int>(key)].key; }

// Exact, case-sensitive linear search over all rows; a key with different case or spacing gives
// nullopt.
std::optional<DKW> dkw_from_key(std::string_view text) {
    for (int i = 0; i < DKW_COUNT; ++i) {
        if (text == rows()[i].key) return static_cast<DKW>(i);
    }
    return std::nullopt;
}

// There is no separate type column: the default's alternative decides, and bool is whatever is
// neither text nor integer. For example, peek_size's 5LL gives INTEGER.
SettingType dkw_type(DKW key) {
    const SettingValue& v = dkw_default(key);
    if (std::holds_alternative<std::string>(v)) return SettingType::TEXT;
    if (std::holds_alternative<long long>(v)) return SettingType::INTEGER;
    return SettingType::BOOLEAN;
}

const SettingValue& dkw_default(DKW key) { return rows()[static_cast<int>(key)].default_value; }

SettingCheck dkw_check(DKW key) { return rows()[static_cast<int>(key)].check; }

std::string_view dkw_description(DKW key) { return rows()[static_cast<int>(key)].description; }

// Accepts any letter case, so yes, Yes and Y all pass. Any other word, including the empty string
// and ON, gives false.
bool is_bool_positive(std::string_view word) {
    std::string up = upper_ascii(word);
    return up == "TRUE" || up == "YES" || up == "Y" || up == "1";
}

// Accepts the four positive words plus FALSE, NO, N and 0, so no counts as a boolean word even
// though is_bool_positive rejects it.
bool is_bool_word(std::string_view word) {
    std::string up = upper_ascii(word);
    return is_bool_positive(word) || up == "FALSE" || up == "NO" || up == "N" || up == "0";
}

// Each value starts as a copy of its row's default, so every typed getter of the result matches
// dkw_type for that key.
ConstDic ConstDic::defaults() {
    ConstDic dic;
    for (int i = 0; i < DKW_COUNT; ++i) dic.values_[i] = rows()[i].default_value;
    return dic;
}

}  // namespace velmora
