/*
 * Checks the charclass predicates one code point at a time and over whole texts, first against a
 * fixed table and then against the str methods of an installed Python 3. The table covers the edge
 * categories: C0 separators, NEL, NBSP, line separators, format, private-use, surrogate and
 * unassigned characters, and a value beyond U+10FFFF. The Python comparison first asks the
 * interpreter for its Unicode database version. It then keeps only code points below U+20000 that
 * ICU says were assigned no later than that version, and sends their numbers to a script. The
 * script prints one seven-flag line per code point, and each line is compared with the same flags
 * computed here.
 */
#include "service/text/char_class.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstring>
#include <string>
#include <vector>

#include "python_oracle.hpp"

namespace velmora {
namespace {

TEST(CharClass, ClassifiesCodePoints) {
    // The seven flags are in the same order as the predicates checked below, so each table row
    // reads left to right against them.
    struct Case {
        char32_t c;
        bool space, alpha, decimal, digit, numeric, alnum, printable;
    } cases[] = {
        // code point, then: space, alpha, decimal, digit, numeric, alnum, printable
        {U'\t', true, false, false, false, false, false, false},
        {U'\n', true, false, false, false, false, false, false},
        {0x1C, true, false, false, false, false, false, false},
        {0x1F, true, false, false, false, false, false, false},
        {U' ', true, false, false, false, false, false, true},
        {0x85, true, false, false, false, false, false, false},
        {0xA0, true, false, false, false, false, false, false},
        {0x2028, true, false, false, false, false, false, false},   // Zl
        {0x3000, true, false, false, false, false, false, false},   // ideographic space
        {0x200B, false, false, false, false, false, false, false},  // Cf
        {U'a', false, true, false, false, false, true, true},
        {0xE9, false, true, false, false, false, true, true},    // é
        {0x2B0, false, true, false, false, false, true, true},   // Lm
        {0x4E2D, false, true, false, false, false, true, true},  // Lo
        {U'7', false, false, true, true, true, true, true},
        {0x663, false, false, true, true, true, true, true},     // Arabic-Indic three
        {0xB2, false, false, false, true, true, true, true},     // ²
        {0xBD, false, false, false, false, true, true, true},    // ½
        {0x2160, false, false, false, false, true, true, true},  // Roman numeral one (Nl)
        {U'_', false, false, false, false, false, false, true},
        {0x301, false, false, false, false, false, false, true},  // combining acute
        {0x7F, false, false, false, false, false, false, false},
        {0xE000, false, false, false, false, false, false, false},    // private use
        {0x378, false, false, false, false, false, false, false},     // unassigned
        {0xD800, false, false, false, false, false, false, false},    // surrogate
        {0x110000, false, false, false, false, false, false, false},  // beyond Unicode
    };
    // The trace tags every failed expectation with the code point in hex, so a failure in a row
    // such as U+2028 names that row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(charclass::is_space(c.c), c.space);
        EXPECT_EQ(charclass::is_alpha(c.c), c.alpha);
        EXPECT_EQ(charclass::is_decimal(c.c), c.decimal);
        EXPECT_EQ(charclass::is_digit(c.c), c.digit);
        EXPECT_EQ(charclass::is_numeric(c.c), c.numeric);
        EXPECT_EQ(charclass::is_alnum(c.c), c.alnum);
        EXPECT_EQ(charclass::is_printable(c.c), c.printable);
    }
}

// The empty text belongs to no class except printable: every all_* call here is false on "" except
// all_printable.
TEST(CharClass, TextsAreOfAClassWhenNonEmptyAndEveryCharacterIs) {
    EXPECT_FALSE(charclass::all_space(U""));
    EXPECT_FALSE(charclass::all_alnum(U""));
    EXPECT_FALSE(charclass::all_alpha(U""));
    EXPECT_FALSE(charclass::all_decimal(U""));
    EXPECT_TRUE(charclass::all_printable(U""));

    EXPECT_TRUE(charclass::all_space(U" \t\u00a0\u0085"));
    EXPECT_FALSE(charclass::all_space(U" x "));
    EXPECT_TRUE(charclass::all_alnum(U"ab1\u00b2\u00bd"));
    EXPECT_FALSE(charclass::all_alnum(U"a b"));
    EXPECT_TRUE(charclass::all_alpha(U"\u00e9t\u00e9"));
    EXPECT_FALSE(charclass::all_alpha(U"abc1"));
    EXPECT_TRUE(charclass::all_decimal(U"0123\u0663"));
    EXPECT_FALSE(charclass::all_decimal(U"1\u00b2"));
    EXPECT_TRUE(charclass::all_printable(U"a b\u00e9"));
    EXPECT_FALSE(charclass::all_printable(U"a\u00a0b"));
    EXPECT_FALSE(charclass::all_printable(U"a\tb"));
}

// The classes are those of Python's str methods; compare them on the first two planes,
// leaving out characters newer than the Python's Unicode database.
TEST(CharClass, AgreesWithPythonStrMethods) {
    // The comparison needs a real interpreter, so the test is skipped rather than failed when
    // python3 is absent.
    if (!test::python3_available()) GTEST_SKIP() << "python3 is not installed";
    auto version = test::run_python("import unicodedata\nprint(unicodedata.unidata_version)\n", {});
    // The version script must print exactly one line, the database version, before it is parsed.
    ASSERT_TRUE(version && version->size() == 1);
    UVersionInfo python_unicode{};
    // The dotted version text becomes a UVersionInfo byte array, in the same form that u_charAge
    // fills, so the two can be compared bytewise.
    u_versionFromString(python_unicode, version->front().c_str());

    std::vector<char32_t> points;
    std::vector<std::string> inputs;
    for (char32_t c = 0; c < 0x20000; ++c) {
        UVersionInfo age;
        u_charAge(static_cast<UChar32>(c), age);
        // memcmp orders the version bytes major first, so a positive result means ICU dates the
        // character after Python's database, and Python would not know it. Characters with an
        // older or equal age are kept.
        if (std::memcmp(age, python_unicode, sizeof(UVersionInfo)) > 0) continue;
        points.push_back(c);
        // Each kept code point is sent as its decimal number, and the script reads these inputs as
        // `cases` and turns each back into a one-character string.
        inputs.push_back(std::to_string(static_cast<unsigned>(c)));
    }
    // Each printed line has one '1' or '0' per method, in the same order as the predicates are
    // listed when the `ours` string is built.
    auto lines = test::run_python(
        "for c in cases:\n"
        "    s = chr(int(c))\n"
        "    print(''.join('1' if f() else '0' for f in (s.isspace, s.isalpha, s.isdecimal,\n"
        "          s.isdigit, s.isnumeric, s.isalnum, s.isprintable)))\n",
        inputs);
    // The script must print exactly one line per kept code point, because the lines are matched to
    // `points` by index.
    ASSERT_TRUE(lines && lines->size() == points.size());
    int mismatches = 0;
    // The loop stops after 20 mismatches so that a systematic difference does not flood the log
    // with about 130000 failures.
    for (std::size_t i = 0; i < points.size() && mismatches < 20; ++i) {
        char32_t c = points[i];
        std::string ours;
        for (bool f : {charclass::is_space(c), charclass::is_alpha(c), charclass::is_decimal(c),
                       charclass::is_digit(c), charclass::is_numeric(c), charclass::is_alnum(c),
                       charclass::is_printable(c)}) {
            ours += f ? '1' : '0';
        }
        if (ours != (*lines)[i]) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": ours " << ours
                          << ", python " << (*lines)[i];
        }
    }
}

}  // namespace
}  // namespace velmora
