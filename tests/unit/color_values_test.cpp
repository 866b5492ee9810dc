/*
 * Checks parse_color_value and the two whole-value patterns. A stored color text is sorted into
 * numeric, raw, named, unknown-name or invalid, and numeric, raw and most named values yield an
 * escape sequence. Numeric values are an f/F (foreground) or b/B (background) prefix with a 0–255
 * index or three ';'-separated 0–255 parts. Raw values are a bracket sequence of ASCII digits and
 * ';' ending in 'm'. Named values are a table prefix, a dot and a case-sensitive member name.
 */
#include "persistence/color_values.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ColorValues, StoredFormsAndTheirSequences) {
    struct Case {
        const char* value;
        ColorValueKind kind;
        const char* escape;
    };
    // Leading zeros ("f012"), values above 255, and two or four parts are invalid. A prefix other
    // than exactly "Fore" selects the background table, so "Foo.RED" and even "fore.RED" give 41.
    // "Fore.NONE" is named but has an empty escape.
    const Case cases[] = {
        {"f196", ColorValueKind::NUMERIC, "\x1b[38;5;196m"},
        {"F196", ColorValueKind::NUMERIC, "\x1b[38;5;196m"},
        {"b0", ColorValueKind::NUMERIC, "\x1b[48;5;0m"},
        {"B255", ColorValueKind::NUMERIC, "\x1b[48;5;255m"},
        {"b10;20;30", ColorValueKind::NUMERIC, "\x1b[48;2;10;20;30m"},
        {"f1;2;3", ColorValueKind::NUMERIC, "\x1b[38;2;1;2;3m"},
        {"f255;0;199", ColorValueKind::NUMERIC, "\x1b[38;2;255;0;199m"},
        {"[1;31m", ColorValueKind::RAW, "\x1b[1;31m"},
        {"[m", ColorValueKind::RAW, "\x1b[m"},
        {"[41m", ColorValueKind::RAW, "\x1b[41m"},
        {"Fore.RED", ColorValueKind::NAMED, "\x1b[31m"},
        {"Back.LIGHTWHITE", ColorValueKind::NAMED, "\x1b[107m"},
        {"Fore.NONE", ColorValueKind::NAMED, ""},
        {"Fore.RESET", ColorValueKind::NAMED, "\x1b[39m"},
        {"Foo.RED", ColorValueKind::NAMED, "\x1b[41m"},  // any other table text: background
        {"Fore.PURPLE", ColorValueKind::UNKNOWN_NAME, ""},
        {"fore.RED", ColorValueKind::NAMED, "\x1b[41m"},  // "fore" is not "Fore": background
        {"Fore.red", ColorValueKind::UNKNOWN_NAME, ""},
        {"RED", ColorValueKind::INVALID, ""},
        {"f256", ColorValueKind::INVALID, ""},
        {"f012", ColorValueKind::INVALID, ""},
        {"f1;2", ColorValueKind::INVALID, ""},
        {"f1;2;3;4", ColorValueKind::INVALID, ""},
        {"f1;2;", ColorValueKind::INVALID, ""},
        {"x12", ColorValueKind::INVALID, ""},
        {"f", ColorValueKind::INVALID, ""},
        {"", ColorValueKind::INVALID, ""},
        {"[1;31", ColorValueKind::INVALID, ""},
        {"[1;31m ", ColorValueKind::INVALID, ""},
        {"[1a31m", ColorValueKind::INVALID, ""},
        {"[\xd9\xa3m", ColorValueKind::INVALID, ""},  // a non-ASCII digit
        {"Fore.RED.X", ColorValueKind::INVALID, ""},
        {"\"Fore.RED\"", ColorValueKind::UNKNOWN_NAME, ""},
    };
    // The trace names the stored text, so a failure points at its case even though every row runs
    // through the same checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ColorValue v = parse_color_value(c.value);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.escape, c.escape);
    }
}

TEST(ColorValues, PatternsMatchTheWholeValue) {
    EXPECT_TRUE(is_config_valid_color("f0"));
    EXPECT_TRUE(is_config_valid_color("B99"));
    // The color pattern must match the whole value: leading zeros, a trailing newline and a
    // leading space are all rejected.
    EXPECT_FALSE(is_config_valid_color("f00"));
    EXPECT_FALSE(is_config_valid_color("f1\n"));
    EXPECT_FALSE(is_config_valid_color(" f1"));
    EXPECT_TRUE(is_config_valid_ansi("[0;38;5;1m"));
    // The raw pattern needs a lowercase 'm' at the end and nothing before the '['.
    EXPECT_FALSE(is_config_valid_ansi("[0;38;5;1M"));
    EXPECT_FALSE(is_config_valid_ansi("x[0m"));
}

}  // namespace
}  // namespace velmora
