#pragma once
// Setting keys with their types, defaults and the values they take, and the boolean words.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

enum class DKW : int {
    DEFAULT_COMMAND_LINE,
    DEFAULT_FILE_ENCODING,
    LARGE_FILE_SIZE,
    STRIP_COLOR_ON_PIPE,
    IGNORE_UNKNOWN_BYTES,
    END_MARKER_SYMBOL,
    SQUEEZE_COLLAPSE_SUFFIXES,
    BLANK_REMOVE_WS_LINES,
    PEEK_SIZE,
    SUMMARY_UNIQUE_ELEMENTS,
    STRINGS_MIN_SEQUENCE_LENGTH,
    STRINGS_DELIMETER,
    GREP_CONTEXT_LINES,
    GREP_QUERY_SEPARATOR,
    EDITOR_INDENTATION,
    EDITOR_AUTO_INDENT,
    HEX_EDITOR_COLUMNS,
    MORE_STEP_LENGTH,
    UNICODE_ESCAPED_ECHO,
    UNICODE_ESCAPED_EDITOR_SEARCH,
    UNICODE_ESCAPED_EDITOR_REPLACE,
    UNICODE_ESCAPED_EDITOR_INSERT,
    UNICODE_ESCAPED_FIND,
    UNICODE_ESCAPED_REPLACE,
};
inline constexpr int DKW_COUNT = static_cast<int>(DKW::UNICODE_ESCAPED_REPLACE) + 1;

/// A setting's value; its alternative is the setting's type (text, integer, boolean).
using SettingValue = std::variant<std::string, long long, bool>;

enum class SettingType { TEXT, INTEGER, BOOLEAN };

/// Which values a setting takes; the settings reader checks them.
enum class SettingCheck {
    ANY_TEXT,        ///< any text
    COUNT,           ///< a whole number of zero or more
    POSITIVE_COUNT,  ///< a whole number above zero
    BOOLEAN,         ///< one of the boolean words
    ENCODING,        ///< the name of a text encoding
};

std::string_view dkw_key(DKW key);
std::optional<DKW> dkw_from_key(std::string_view text);
SettingType dkw_type(DKW key);
const SettingValue& dkw_default(DKW key);
SettingCheck dkw_check(DKW key);
/// What the setting changes, in a few words (the manual lists it).
std::string_view dkw_description(DKW key);

/// True when the upper-case form of the word is TRUE, YES, Y or 1.
bool is_bool_positive(std::string_view word);
/// True when the upper-case form is one of the eight boolean words.
bool is_bool_word(std::string_view word);

/// The settings of a run, one typed value per key.
class ConstDic {
  public:
    static ConstDic defaults();

    const SettingValue& operator[](DKW key) const { return values_[static_cast<int>(key)]; }
    SettingValue& operator[](DKW key) { return values_[static_cast<int>(key)]; }
    const std::string& text(DKW key) const { return std::get<std::string>((*this)[key]); }
    long long integer(DKW key) const { return std::get<long long>((*this)[key]); }
    bool boolean(DKW key) const { return std::get<bool>((*this)[key]); }

  private:
    std::array<SettingValue, DKW_COUNT> values_{};
};

}  // namespace velmora
