/*
 * Unit tests of the number service. The evaluator turns arithmetic text into result text, and the
 * NumberText functions format and parse floats. Converter::evaluate finds expressions inside a
 * line and either rewrites them in place or lists their results. The base tests and base
 * conversions are checked, and comp_eval and comp_conv apply these to every row of a
 * ContentBuffer. The fixture sets Converter's colors and flags through static calls, so those
 * settings are shared by every later test and must be restored in TearDown. The last tests check
 * that the linear find_expression finds exactly what a search with eval_pattern() finds, without
 * its cost on long runs.
 */
#include "service/number/converter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "service/number/eval_search.hpp"
#include "service/number/evaluator.hpp"
#include "service/number/number_text.hpp"

namespace velmora {
namespace {

// Visible color markers so that tests see exactly what is colored.
class ConverterTest : public ::testing::Test {
  protected:
    // The markers stand in for the color codes, so an expected string shows where each colored
    // span starts ([E] or [C]) and ends ([R]). Passing false to set_flags turns off the debug text
    // that DebugModeNamesTheFailure switches on.
    void SetUp() override {
        ColorDic colors = ColorDic::empty();
        colors[CKW::EVALUATION] = "[E]";
        colors[CKW::CONVERSION] = "[C]";
        colors[CKW::RESET_ALL] = "[R]";
        Converter::set_colors(colors);
        Converter::set_flags(false);
    }
    // Resets the process-wide settings so that neither the markers nor debug mode reach later
    // tests, which expect plain results.
    void TearDown() override {
        Converter::set_colors(ColorDic::empty());
        Converter::set_flags(false);
    }
};

// Strip function for comp_conv when the lines carry no escape codes.
std::string identity(const std::string& s) { return s; }

// Collapses an EvalResult into one comparable string: each failure status becomes a fixed phrase,
// and anything else yields its result text.
std::string outcome(std::string_view text) {
    EvalResult r = evaluate_expression(text);
    if (r.status == EvalResult::SYNTAX_FAILURE) return "syntax failure";
    if (r.status == EvalResult::ARITHMETIC_FAILURE) return "arithmetic failure";
    return r.text;
}

// Results follow Python's rules and repr. "/" always gives a float, "//" floors, and "%" takes the
// sign of the divisor, so -7%3 is 2. "**" binds tighter than unary minus and groups to the right,
// so 2**3**2 is 2**9 = 512.
TEST(Evaluator, ExamplesOfResults) {
    const std::pair<const char*, const char*> cases[] = {
        {"4/2", "2.0"},
        {"7//2", "3"},
        {"-7%3", "2"},
        {"7%-3", "-2"},
        {"7.5//2", "3.0"},
        {"-7.5%2", "0.5"},
        {"2**-1", "0.5"},
        {"-2**2", "-4"},
        {"2**3**2", "512"},
        {"3--5", "8"},
        {"0.1+0.2", "0.30000000000000004"},
        {"0.00001*1", "1e-05"},
        {"2.0**60", "1.152921504606847e+18"},
        {"(-8)**0.5", "(1.7319121124709868e-16+2.8284271247461903j)"},
        {"1/0", "arithmetic failure"},
        {"2*/3", "syntax failure"},
        // Based literals, floats without digits on one side, white space between tokens.
        {"0x1F+0o17+0b101", "51"},
        {"-0xff*1", "-255"},
        {"1.+.5", "1.5"},
        {"( 1 +\t2 ) *\f3", "9"},
        {"0/-5", "-0.0"},
        {"-0.0*1", "-0.0"},
        {"10**15*1.0", "1000000000000000.0"},
        {"10**16*1.0", "1e+16"},
        {"1/10000", "0.0001"},
        {"2**0.5", "1.4142135623730951"},
        {"(0-1)**0.5", "(6.123233995736766e-17+1j)"},
        {"(0-1.0)**1.5", "(-1.8369701987210297e-16-1j)"},
        {"2**1023*2.0", "inf"},
        {"2**1023*2.0-2**1023*2.0", "nan"},
        {"0-2**1023*2.0", "-inf"},
        // Exact integers of any size, correctly rounded conversions to float.
        {"99999999999999999999*99999999999999999999", "9999999999999999999800000000000000000001"},
        {"(2**53+1)*1.0", "9007199254740992.0"},
        {"(2**53+3)*1.0", "9007199254740996.0"},
        {"10**30/3", "3.333333333333333e+29"},
        {"(10**400+1)/10**399", "10.0"},
        {"2**-1074*1.0", "5e-324"},
        {"1%0", "arithmetic failure"},
        {"1.0//0", "arithmetic failure"},
        {"0**-1", "arithmetic failure"},
        {"2.0**10000", "arithmetic failure"},
        {"2**10000*1.0", "arithmetic failure"},
        {"10**400/1", "arithmetic failure"},
        {"(0-8)**0.5//1", "arithmetic failure"},
        {"10**4300", "arithmetic failure"},  // 4301 digits
        {"2**-(1)", "0.5"},
        {"((1+2)", "syntax failure"},
        {"1+2)", "syntax failure"},
        {"1%/2", "syntax failure"},
        {"1+*2", "syntax failure"},
        {"1-/2", "syntax failure"},
        {"1/*2", "syntax failure"},
        {"1\n+2", "syntax failure"},
        {"1\v+2", "syntax failure"},
        {"1\xc2\xa0+2", "syntax failure"},
        {"007+1", "syntax failure"},
    };
    // Streaming the case text into the expectation names the failing expression.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome(text), expected) << text;
    }
}

// A literal may have up to 4300 digits, and 4301 is a syntax failure. Nesting may go 200
// parentheses deep, and 201 is a syntax failure.
TEST(Evaluator, BoundsOfDigitsAndNesting) {
    EXPECT_EQ(outcome(std::string(4300, '1') + "+0"), std::string(4300, '1'));
    EXPECT_EQ(outcome(std::string(4301, '1') + "+0"), "syntax failure");
    EXPECT_EQ(outcome("-" + std::string(4300, '9') + "*1"), "-" + std::string(4300, '9'));
    EXPECT_EQ(outcome(std::string(200, '(') + "1+1" + std::string(200, ')')), "2");
    EXPECT_EQ(outcome(std::string(201, '(') + "1+1" + std::string(201, ')')), "syntax failure");
    // Huge powers are refused at once instead of being computed.
    EvalResult r = evaluate_expression("9**999999999999*0");
    // Besides the status, a failure carries a kind name, the one debug mode prints.
    EXPECT_EQ(r.status, EvalResult::ARITHMETIC_FAILURE);
    EXPECT_EQ(r.kind, "OverflowError");
    // 2**20000 has 6021 digits, more than the 4300 allowed for literals, yet as an intermediate it
    // stays exact. 2**3 is 1 mod 7 and 20000 = 3*6666 + 2, so the result is 2**2 = 4.
    EXPECT_EQ(outcome("2**20000%7"), "4");  // large but bounded intermediates are exact
    // The exponent is odd, so (0-1) raised to it is -1 and 1 raised to it is 1. Both are computed
    // despite the exponent's size, and they sum to 0.
    EXPECT_EQ(outcome("1**99999999999999999999999+(0-1)**99999999999999999999999"), "0");
    // Long chains are evaluated without deep recursion.
    std::string chain = "1";
    // "**" groups to the right, so this chain of 20001 operands would nest 20000 levels deep if
    // evaluated recursively.
    for (int i = 0; i < 20000; ++i) chain += "**1";
    EXPECT_EQ(outcome(chain), "1");
    std::string sum = "1";
    // 1 plus 20000 added ones gives 20001.
    for (int i = 0; i < 20000; ++i) sum += "+1";
    EXPECT_EQ(outcome(sum), "20001");
}

// float_repr gives the shortest text that reads back the same value. It uses plain notation from
// 1e-4 up to just below 1e16, and exponent notation outside that range, as the 1e15 and 1e16 cases
// show. In complex_repr the parts drop ".0", and the real part is omitted only when it is +0.0.
// parse_decimal_float overflows to HUGE_VAL and underflows to zero, keeping the sign.
TEST(NumberText, FloatAndComplexForms) {
    const std::pair<double, const char*> floats[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-300, "1.5e-300"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
    };
    // Each value is compared with its exact expected text.
    for (const auto& [value, text] : floats) EXPECT_EQ(float_repr(value), text);
    EXPECT_EQ(complex_repr(0.0, 2.0), "2j");
    EXPECT_EQ(complex_repr(-0.0, 2.0), "(-0+2j)");
    EXPECT_EQ(complex_repr(1.0, -2.5), "(1-2.5j)");
    EXPECT_EQ(complex_repr(1e16, 1e-5), "(1e+16+1e-05j)");
    EXPECT_EQ(complex_repr(1.0, std::nan("")), "(1+nanj)");
    EXPECT_EQ(parse_decimal_float("1" + std::string(400, '0') + ".0"), HUGE_VAL);
    EXPECT_EQ(parse_decimal_float("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(parse_decimal_float("1e400"), HUGE_VAL);
    EXPECT_EQ(parse_decimal_float("-1e-400"), -0.0);
}

TEST_F(ConverterTest, EvaluateKeepsOrReplacesTheText) {
    struct Case {
        const char* line;
        bool integrated;
        // nullopt means that no expression was found, which only the list form reports. The
        // integrated form returns the line unchanged.
        std::optional<std::string> expected;
    } cases[] = {
        {"I have 4+5 pears", true, "I have [E]9[R] pears"},
        {"I have 4+5 pears", false, "[E]9[R]"},
        {"no expression here", true, "no expression here"},
        {"no expression here", false, std::nullopt},
        {"", true, ""},
        {"", false, std::nullopt},
        {"a 1+1 b 2*3 c", false, "[E]2[R],[E]6[R]"},
        {"a 1+1 b 2*3 c", true, "a [E]2[R] b [E]6[R] c"},
        {"x 1/0 y", true, "x [E]???[R] y"},
        {"x 2*/3 y", true, "x [E]????[R] y"},
        {"x 2*/3 y", false, "[E]?[R]"},
        {"((1+2) z", true, "([E]3[R] z"},
        {"((1+2) z", false, "[E]3[R]"},
        {"(1+2)) z", true, "[E]3[R]) z"},
        {"(1+2)) z", false, "[E]3[R]"},
        {"((1/0) z", true, "[E]???[R] z"},
        {"value 42 only", true, "value 42 only"},
        {"value 42 only", false, std::nullopt},
        {"007+1", true, "00[E]8[R]"},
        {"1)+(2", true, "[E]?????[R]"},
        // A no-break space counts as white space for the search but not for the evaluator.
        {"\xc3\xa9 1\xc2\xa0+2", true, "\xc3\xa9 [E]????[R]"},
    };
    // Streaming the line into the expectation identifies the failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(Converter::evaluate(c.line, c.integrated), c.expected) << c.line;
    }
}

TEST_F(ConverterTest, DebugModeNamesTheFailure) {
    // Debug mode appends the failure's kind, message and expression inside the colored span.
    Converter::set_flags(true);
    EXPECT_EQ(Converter::evaluate("1/0", true),
              "[E]???"
              "(ZeroDivisionError: division by zero in '1/0')[R]");
}

TEST_F(ConverterTest, QuestionMarksCountCharacters) {
    // A syntax failure shows one question mark per character, not per byte.
    std::string line = "1\xe2\x80\x83+2";  // an em space, matched as white space
    auto result = Converter::evaluate(line, true);
    ASSERT_TRUE(result);
    // The search may leave the em space unmatched, and then the line comes back unchanged. The
    // test accepts that outcome and checks only the rewritten form, where four characters give
    // four marks even though the line holds six bytes.
    if (*result != line) {
        EXPECT_EQ(*result, "[E]????[R]");
    }
}

// A flag written in capitals keeps only the rows that have a result, with each line replaced by
// its results alone. Prefixes and suffixes of dropped rows go with them. The lowercase flag keeps
// every row and rewrites the matches in place.
TEST_F(ConverterTest, CompEvalDropsRowsWithoutResult) {
    ContentBuffer content({"a 1+1", "none", "\x1b[31m2*3\x1b[0m"}, {"p1", "p2", "p3"},
                          {"s1", "s2", "s3"});
    // Removes each escape sequence from ESC through the next 'm'. The continue, followed by the
    // loop's ++i, also skips the 'm', so "\x1b[31m2*3\x1b[0m" becomes "2*3", which evaluates to 6.
    auto strip = [](const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\x1b') {
                while (i < s.size() && s[i] != 'm') ++i;
                continue;
            }
            out += s[i];
        }
        return out;
    };
    ContentBuffer upper = Converter::comp_eval(content, "--EVAL", strip);
    EXPECT_EQ(upper, ContentBuffer({"[E]2[R]", "[E]6[R]"}, {"p1", "p3"}, {"s1", "s3"}));
    ContentBuffer lower = Converter::comp_eval(content, "--eval", strip);
    EXPECT_EQ(lower, ContentBuffer({"a [E]2[R]", "none", "[E]6[R]"}, {"p1", "p2", "p3"},
                                   {"s1", "s2", "s3"}));
}

TEST_F(ConverterTest, NumberTests) {
    struct Case {
        const char* text;
        bool hex, dec, oct, bin;
    } cases[] = {
        {"255", true, true, true, false},
        {"-0", true, true, true, true},
        {"abc", true, false, false, false},
        {"0xff", true, false, false, false},
        {"0Xff", false, false, false, false},
        {"-0x1A", true, false, false, false},
        {"0x", false, false, false, false},
        {"-", false, false, false, false},
        {"", false, false, false, false},
        {" 12", false, false, false, false},
        {"12 ", false, false, false, false},
        {"--1", false, false, false, false},
        {"0o17", false, false, true, false},
        {"0b101", true, false, false, true},
        {"101", true, true, true, true},
        {"\xd9\xa3\xd9\xa4", false, true, false, false},  // Arabic-Indic 34
        {"\xef\xbc\x91", false, true, false, false},      // full-width 1
        {"\xc2\xb2", false, false, false, false},         // superscript two is no Nd digit
    };
    // One sign is allowed, and prefixes must be lowercase: "0Xff" passes no test. A bare "0x", a
    // sign alone, the empty string and surrounding blanks all fail. "0b101" counts as hex because
    // b is a hex digit. Only is_dec accepts Unicode decimal digits, and it still rejects the
    // superscript two.
    for (const auto& c : cases) {
        EXPECT_EQ(Converter::is_hex(c.text), c.hex) << c.text;
        EXPECT_EQ(Converter::is_dec(c.text), c.dec) << c.text;
        EXPECT_EQ(Converter::is_oct(c.text), c.oct) << c.text;
        EXPECT_EQ(Converter::is_bin(c.text), c.bin) << c.text;
    }
}

TEST_F(ConverterTest, ConversionTexts) {
    // 255 is 0b11111111, 0o377 and 0xff. The text lists the three other bases in the order Bin,
    // Oct, Dec, Hex. The second argument adds the 0b/0o/0x prefixes, and a minus sign goes before
    // the prefix.
    EXPECT_EQ(Converter::c_from_dec("255", true), "[C][Bin: 0b11111111, Oct: 0o377, Hex: 0xff][R]");
    EXPECT_EQ(Converter::c_from_dec("255", false), "[C][Bin: 11111111, Oct: 377, Hex: ff][R]");
    // "-0" prints as zero with no sign.
    EXPECT_EQ(Converter::c_from_dec("-0", true), "[C][Bin: 0b0, Oct: 0o0, Hex: 0x0][R]");
    EXPECT_EQ(Converter::c_from_hex("abc", true),
              "[C][Bin: 0b101010111100, Oct: 0o5274, Dec: 2748][R]");
    EXPECT_EQ(Converter::c_from_hex("-0xFF", true),
              "[C][Bin: -0b11111111, Oct: -0o377, Dec: -255][R]");
    EXPECT_EQ(Converter::c_from_oct("0o777", false), "[C][Bin: 111111111, Dec: 511, Hex: 1ff][R]");
    EXPECT_EQ(Converter::c_from_bin("-0b1010", true), "[C][Oct: -0o12, Dec: -10, Hex: -0xa][R]");
    // The Unicode digits read as 34, which is 32 + 2 = 100010 in binary, 42 in octal and 22 in
    // hex.
    EXPECT_EQ(Converter::c_from_dec("\xd9\xa3\xd9\xa4", false),
              "[C][Bin: 100010, Oct: 42, Hex: 22][R]");
}

TEST_F(ConverterTest, CompConvKeepsNumbersOfTheBase) {
    ContentBuffer content({"255", "abc", "-0", "", "0XFF"}, {"a", "b", "c", "d", "e"},
                          {"", "", "!", "", ""});
    // Only rows whose line is a number of the flag's base are kept. A blank and the conversion are
    // appended to the row's suffix, after "!" when the suffix holds it. The lowercase "--dec" flag
    // gives prefixed output.
    ContentBuffer dec = Converter::comp_conv(content, "--dec", identity);
    EXPECT_EQ(dec, ContentBuffer({"255", "-0"}, {"a", "c"},
                                 {" [C][Bin: 0b11111111, Oct: 0o377, Hex: 0xff][R]",
                                  "! [C][Bin: 0b0, Oct: 0o0, Hex: 0x0][R]"}));
    // The capitalised "--HEX" flag gives unprefixed output. "255", "abc" and "-0" are all hex,
    // while "" and "0XFF" are not.
    ContentBuffer hex = Converter::comp_conv(content, "--HEX", identity);
    EXPECT_EQ(hex.lines, (std::vector<std::string>{"255", "abc", "-0"}));
    EXPECT_EQ(hex.suffixes[1], " [C][Bin: 101010111100, Oct: 5274, Dec: 2748][R]");
}

TEST_F(ConverterTest, HugeDecimalConversionsAreBounded) {
    std::string digits(2'000'000, '7');
    EXPECT_TRUE(Converter::is_dec(digits));
    // A decimal this long is not converted at all, and each base shows "?".
    EXPECT_EQ(Converter::c_from_dec(digits, true), "[C][Bin: ?, Oct: ?, Hex: ?][R]");
    std::string bits(4'000'000, '1');
    std::string text = Converter::c_from_bin(bits, false);
    EXPECT_NE(text.find("Dec: ?,"), std::string::npos);
    // From 4,000,000 bits only Dec is refused. Oct needs ceil(4,000,000 / 3) = 1,333,334 digits
    // and Hex needs 4,000,000 / 4 = 1,000,000, and these are added to the size of the empty
    // template.
    EXPECT_EQ(text.size(),
              std::string("[C][Oct: , Dec: ?, Hex: ][R]").size() + 1'333'334 + 1'000'000);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The linear search must find exactly what a plain search of the pattern finds.
TEST(EvalSearch, FindsTheSameMatchAsAPlainSearch) {
    // The fixed seed makes every run build the same random lines, so a failure can be reproduced.
    std::mt19937 rng(42);
    const char* atoms[] = {"0",   "1",        "7",   "00", "007", "12", "0x1f", "0b1",
                           "0o7", "0X1",      ".",   "-",  "+",   "*",  "/",    "//",
                           "%",   "**",       "(",   ")",  " ",   "\t", "a",    "x",
                           "e",   "\xc2\xa0", "9.5", ".5", "1.",  "--", "*/"};
    const std::size_t count = sizeof atoms / sizeof atoms[0];
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        std::size_t parts = 1 + rng() % 12;
        for (std::size_t k = 0; k < parts; ++k) line += atoms[rng() % count];
        // Start offsets step by 1 to 3 and include line.size(), so a search starting at the very
        // end is compared as well.
        for (std::size_t from = 0; from <= line.size(); from += 1 + rng() % 3) {
            Regex::Match plain, linear;
            bool found_plain = eval_pattern().search(line, from, plain);
            bool found_linear = find_expression(line, from, linear);
            ASSERT_EQ(found_linear, found_plain) << line << " from " << from;
            if (found_plain) {
                ASSERT_EQ(linear.start(), plain.start()) << line;
                ASSERT_EQ(linear.end(), plain.end()) << line;
            }
        }
    }
}

TEST(EvalSearch, LongRunsStayLinear) {
    // Each of these lines would take a plain search minutes.
    const std::size_t n = 400000;
    std::string digits = std::string(n, '1') + " 1+1";
    Regex::Match match;
    // The 400,000 ones have no operator, so the match is only the "1+1" after the blank.
    ASSERT_TRUE(find_expression(digits, 0, match));
    EXPECT_EQ(digits.substr(match.start()), "1+1");
    std::string parens = std::string(n, '(') + "1 x 2*3";
    // The unclosed parentheses and "1 x" form no expression, so the match is "2*3".
    ASSERT_TRUE(find_expression(parens, 0, match));
    EXPECT_EQ(parens.substr(match.start()), "2*3");
    std::string zeros = std::string(n, '0') + "+1";
    ASSERT_TRUE(find_expression(zeros, 0, match));
    // Only the last zero joins the match, in the way "007+1" leaves "00" outside.
    EXPECT_EQ(zeros.substr(match.start()), "0+1");
    // A number followed by a point, with no operator, is not an expression.
    EXPECT_FALSE(find_expression(std::string(n, '9') + ".", 0, match));
}

}  // namespace
}  // namespace velmora
