#pragma once
// The forms of a color value in the COLORS section of the settings file and their escape
// sequences: named colors ("Fore.RED", "Back.CYAN"), 256-color ("f196"), 24-bit ("b10;20;30")
// and raw SGR parameters ("[1;31m").

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

/// CONFIG_VALID_COLOR: "f" or "b" (any case), then one number 0-255 or three separated by ";",
/// written without leading zeros; the whole text must match.
bool is_config_valid_color(std::string_view value);
/// CONFIG_VALID_ANSI: "[", then only ASCII digits and ";", then "m"; the whole text must match.
bool is_config_valid_ansi(std::string_view value);

/// The escape sequence of a 256-color or 24-bit value (see is_config_valid_color), or nullopt.
std::optional<std::string> numeric_color_escape(std::string_view value);

/// The sequence of a named color: table "Fore" is the foreground table, any other table text
/// the background table; the name is compared exactly. nullopt when the table lacks the name.
std::optional<std::string> named_color_escape(std::string_view table, std::string_view name);

enum class ColorValueKind {
    NUMERIC,       ///< 256-color or 24-bit form
    RAW,           ///< raw SGR parameters
    NAMED,         ///< "table.name" with a name the table has
    UNKNOWN_NAME,  ///< "table.name" with a name the table lacks: the key keeps its default
    INVALID,       ///< none of the forms
};

struct ColorValue {
    ColorValueKind kind = ColorValueKind::INVALID;
    std::string escape;  ///< the sequence for NUMERIC, RAW and NAMED
};

/// Classifies a stored value, first match wins: numeric, raw, exactly one "." (named), invalid.
ColorValue parse_color_value(std::string_view value);

}  // namespace velmora
