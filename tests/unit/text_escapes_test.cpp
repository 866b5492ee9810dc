/*
 * Checks the text helpers (escape decoding, quoted and visible forms, shell-word splitting and
 * line splitting) first against fixed tables of cases and then against python3 on thousands of
 * random inputs. Each oracle test builds its inputs from a pool of pieces with a fixed-seed
 * generator, so runs repeat exactly. It hands all of them to one script through test::run_python
 * and compares each printed line, in order, with the hex form of the C++ result. Tests of the
 * PythonOracle fixture are skipped when python3 cannot be found.
 */
#include "service/text/text_escapes.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/line_split.hpp"
#include "service/text/shell_words.hpp"

#include <gtest/gtest.h>

#include <random>

#include "python_oracle.hpp"
#include "service/text/encoding.hpp"

namespace velmora {
namespace {

using test::from_hex;
using test::to_hex;

// Every case goes through both the throwing and the optional-returning decoder, so the two must
// agree on all valid input. Octal escapes take at most three digits: "\\1234" reads 123 octal = 83
// = 'S', then a plain '4'. Unknown escapes such as \q, \8 and \9 keep their backslash, while
// backslash-newline disappears.
TEST(DecodeUnicodeEscapes, ResolvesEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\\tb", "a\tb"},
        {"\\\\n", "\\n"},
        {"\\q", "\\q"},
        {"a\\\nb", "ab"},
        {"\\'\\\"", "'\""},
        {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
        {"\\101\\0\\7a", std::string("A\0\aa", 4)},
        {"\\1234", "S4"},  // at most three octal digits
        {"\\xc3\\xa4", "\u00e4"},
        {"\\x41\\u0042\\U00000043", "ABC"},
        {"\u00e4 \u20ac", "\u00e4 \u20ac"},  // typed non-ASCII passes through
        {"\\N{LATIN SMALL LETTER A}\\N{DIGIT ONE}", "a1"},
        {"\\8\\9", "\\8\\9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_unicode_escapes(c.in), c.out) << c.in;
        EXPECT_EQ(try_decode_unicode_escapes(c.in), c.out) << c.in;
    }
}

TEST(DecodeUnicodeEscapes, Failures) {
    for (const char* in :
         {"abc\\", "\\777", "\\u00e4", "\\x4", "\\x4g", "\\u12", "\\U0011000000", "\\UFFFFFFFF",
          "\\N{NO SUCH CHARACTER NAME}", "\\N{}", "\\Nab", "\\N{A", "\\xff", "\\xc3"}) {
        EXPECT_FALSE(try_decode_unicode_escapes(in).has_value()) << in;
        EXPECT_THROW(decode_unicode_escapes(in), VelmoraError) << in;
    }
    // Position 2 is the index of the trailing backslash (byte 0x5c) in "ab\", and the kind string
    // uses the Python exception name.
    try {
        decode_unicode_escapes("ab\\");
        FAIL();
    } catch (const VelmoraError& e) {
        EXPECT_EQ(e.kind(), "UnicodeDecodeError");
        EXPECT_STREQ(
            e.what(),
            "'unicodeescape' codec can't decode byte 0x5c in position 2: \\ at end of string");
    }
}

// The second argument names the encoding that typed text and escapes are bytes of, and the result
// comes out as UTF-8. With cp1252 the typed ä becomes one byte and \x41 adds 'A', so decoding
// gives "äA". A character the encoding lacks, or an unknown encoding name, gives nullopt.
TEST(DecodeUnicodeEscapes, EscapesStandForBytesOfTheEncoding) {
    EXPECT_EQ(decode_unicode_escapes("\\xe4", "latin-1"), "\u00e4");
    EXPECT_EQ(decode_unicode_escapes("\\u00e4", "latin-1"), "\u00e4");
    EXPECT_EQ(decode_unicode_escapes("\u00e4\\x41", "cp1252"), "\u00e4A");
    EXPECT_FALSE(try_decode_unicode_escapes("\u20ac", "latin-1"));  // not encodable at all
    EXPECT_FALSE(try_decode_unicode_escapes("a", "no-such-encoding"));
}

TEST(QuotedForm, ChoosesQuotesAndEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc", "'abc'"},
        {"it's", "\"it's\""},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"\t", "'\\t'"},
        {"a\\b\n\r", "'a\\\\b\\n\\r'"},
        {std::string("\0\x1b\x7f", 3), "'\\x00\\x1b\\x7f'"},
        {"\u00e4\u4e2d\U0001F600", "'\u00e4\u4e2d\U0001F600'"},
        {"\u00a0\u00ad\u2028\u0378\ue000\u3000", "'\\xa0\\xad\\u2028\\u0378\\ue000\\u3000'"},
        {"\U000E0001\U0010FFFF", "'\\U000e0001\\U0010ffff'"},
        {"\x85", "'\\x85'"},  // not text: the byte is shown
        {"", "''"},
    };
    // Failures print the input in hex because it may hold control bytes.
    for (const Case& c : cases) EXPECT_EQ(quoted_form(c.in), c.out) << to_hex(c.in);
}

// Outside text in messages: names a terminal would act on are escaped; every other name, quotes,
// backslashes and wide or combining characters included, is shown exactly as it is.
TEST(VisibleForm, EscapesOnlyNamesWithControlCharacters) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"it's a \\ \"name\"", "it's a \\ \"name\""},
        {"caf\u00e9 \u4e2d\u00a0\u0301", "caf\u00e9 \u4e2d\u00a0\u0301"},
        {"", ""},
        {"odd\nname\x1b[31mred", "odd\\nname\\x1b[31mred"},
        {"back\\slash\t", "back\\\\slash\\t"},
        {"csi\u009b2J", "csi\\x9b2J"},
        {"bidi\u202etxt.exe", "bidi\\u202etxt.exe"},
        {"line\u2028sep", "line\\u2028sep"},
        {"bad\xff", "bad\\xff"},
        {"del\x7f", "del\\x7f"},
    };
    // A backslash is doubled only in names that also hold a control character ("back\\slash\t"). A
    // name with a backslash and nothing to escape is left alone.
    for (const Case& c : cases) {
        EXPECT_EQ(visible_form(c.in), c.out) << to_hex(c.in);
        // has_control_characters must be true exactly for the names visible_form changes.
        EXPECT_EQ(has_control_characters(c.in), c.in != c.out) << to_hex(c.in);
    }
}

// Inside double quotes a backslash escapes only " and \, so "a\x" keeps its backslash, and inside
// single quotes nothing is escaped. Quoted and unquoted parts next to each other join into one
// word. Empty quotes make an empty word only when nothing else is in the word: '' gives {""} but
// a'' gives {"a"}. #, $, ~ and * are ordinary characters.
TEST(SplitShellWords, PosixRules) {
    struct Case {
        std::string in;
        std::vector<std::string> words;
    } cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"a\\ b", {"a b"}},
        {"\"a\\x\"", {"a\\x"}},
        {"\"a\\\"b\\\\c\"", {"a\"b\\c"}},
        {"''", {""}},
        {"a''", {"a"}},
        {"'a\\b'", {"a\\b"}},
        {"x'y'\"z\"w", {"xyzw"}},
        {"  \t\r\n a \n b  ", {"a", "b"}},
        {"# not a comment", {"#", "not", "a", "comment"}},
        {"$HOME ~ *", {"$HOME", "~", "*"}},
        {"\\\"", {"\""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_shell_words(c.in), c.words) << c.in;
}

// The kind and message texts match the ValueError texts of Python's shlex, which the oracle test
// compares literally. A trailing backslash inside an open double quote reports the escape, not the
// missing quote.
TEST(SplitShellWords, Failures) {
    struct Case {
        std::string in, message;
    } cases[] = {
        {"\"abc", "No closing quotation"},
        {"'abc", "No closing quotation"},
        {"abc\\", "No escaped character"},
        {"\"abc\\", "No escaped character"},
    };
    for (const Case& c : cases) {
        try {
            split_shell_words(c.in);
            // ADD_FAILURE rather than FAIL, so the remaining cases still run.
            ADD_FAILURE() << c.in;
        } catch (const VelmoraError& e) {
            EXPECT_EQ(e.kind(), "ValueError");
            EXPECT_EQ(std::string(e.what()), c.message) << c.in;
        }
    }
}

// Breaks are \n, \r, \r\n (one break), \v, \f, \x1c to \x1e, U+0085, U+2028 and U+2029, but not
// \x1f or tab. A final break adds no empty line, so "\n" alone gives one empty line. In "\r\r\n"
// the first CR ends a line of its own before the CRLF. U+2027 differs from U+2028 only in its last
// UTF-8 byte, so it must not split.
TEST(SplitLines, TextBoundaries) {
    using V = std::vector<std::string_view>;
    struct Case {
        std::string in;
        V lines, with_ends;
    } cases[] = {
        {"a\r\nb\n", {"a", "b"}, {"a\r\n", "b\n"}},
        {"a\n\nb", {"a", "", "b"}, {"a\n", "\n", "b"}},
        {"\n", {""}, {"\n"}},
        {"", {}, {}},
        {"a\rb\r\r\n", {"a", "b", ""}, {"a\r", "b\r", "\r\n"}},
        {"1\v2\f3\x1c"
         "4\x1d"
         "5\x1e"
         "6",
         {"1", "2", "3", "4", "5", "6"},
         {"1\v", "2\f", "3\x1c", "4\x1d", "5\x1e", "6"}},
        {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}, {"a\u0085", "b\u2028", "c\u2029", "d"}},
        {"\u00c2x\u2027\u20ac", {"\u00c2x\u2027\u20ac"}, {"\u00c2x\u2027\u20ac"}},
        {"a\x1f\tb", {"a\x1f\tb"}, {"a\x1f\tb"}},
        {"0123456789abcdef0123456789\n0123456789abcdef\u2028x",
         {"0123456789abcdef0123456789", "0123456789abcdef", "x"},
         {"0123456789abcdef0123456789\n", "0123456789abcdef\u2028", "x"}},
    };
    // The returned views point into c.in, which lives through both comparisons.
    for (const Case& c : cases) {
        EXPECT_EQ(split_lines(c.in), c.lines) << to_hex(c.in);
        EXPECT_EQ(split_lines(c.in, true), c.with_ends) << to_hex(c.in);
    }
}

// Byte splitting breaks only at \n, \r and \r\n, so \v and U+2028 stay inside the first line.
TEST(SplitLines, BytesSplitAtLfCrOnly) {
    using V = std::vector<std::string_view>;
    std::string in = "a\vb\u2028c\r\nd\re\n\nlonger line of text here\n";
    EXPECT_EQ(split_byte_lines(in), (V{"a\vb\u2028c", "d", "e", "", "longer line of text here"}));
    EXPECT_EQ(split_byte_lines(in, true),
              (V{"a\vb\u2028c\r\n", "d\r", "e\n", "\n", "longer line of text here\n"}));
    EXPECT_TRUE(split_byte_lines("").empty());
}

// Python is the reference for the three functions that follow its semantics.
class PythonOracle : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body as well.
    void SetUp() override {
        if (!test::python3_available()) GTEST_SKIP() << "python3 is missing";
    }
};

// The backslash is listed three times so that escape starts are drawn more often. The script
// decodes unicode_escape and encodes latin-1 to recover the bytes the escapes stood for, then
// requires those bytes to be valid UTF-8. Any failure prints ERR, just as a nullopt does here.
TEST_F(PythonOracle, DecodeUnicodeEscapesMatchesPython) {
    std::mt19937 rng(7);
    const std::vector<std::string> pool = {
        "\\",
        "\\",
        "\\",
        "x",
        "u",
        "U",
        "N",
        "{",
        "}",
        "0",
        "1",
        "3",
        "7",
        "8",
        "a",
        "c",
        "F",
        "e",
        "n",
        "t",
        "'",
        "\"",
        " ",
        "\n",
        "\u00e4",
        "\u20ac",
        "z",
        "\\xc3\\xa4",
        "\\x",
        "\\u00",
        "\\U0000",
        "\\U0011",
        "\\N{BULLET}",
        "\\N{latin small letter a}",
        "\\N{NO SUCH}",
        "\\x0",
        "\\xe2\\x82\\xac",
        "\\377",
        "\\400",
        "\\N{ESC}",
        "\\N{line feed}",
        "\\N{NUL}",
        "\\N{DEL}",
        "\\N{NBSP}",
        "\\N{BELL}",
        "\\N{ALERT}",
        "\\N{SPACE}",
        "\\N{tab}",
    };
    std::vector<std::string> inputs;
    for (int k = 0; k < 4000; ++k) inputs.push_back(test::random_text(rng, pool, 7));
    const char* script =
        "for b in cases:\n"
        "    try:\n"
        "        print('OK ' + h(b.decode('unicode_escape').encode('latin-1').decode('utf-8')))\n"
        "    except (UnicodeError, ValueError):\n"
        "        print('ERR')\n";
    auto lines = test::run_python(script, inputs);
    // Without exactly one line per input, the pairwise loop below would read past the output or
    // miss inputs.
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        auto ours = try_decode_unicode_escapes(inputs[k]);
        std::string got = ours ? "OK " + to_hex(*ours) : "ERR";
        // ASSERT stops at the first mismatch and shows the input in quoted form.
        ASSERT_EQ(got, (*lines)[k]) << quoted_form(inputs[k]);
    }
}

// bytes_literal must equal Python's repr of the bytes. The body drops the two leading characters
// and the closing quote; for "a" the literal "b'a'" has size 4, and substr(2, 1) gives "a".
TEST_F(PythonOracle, BytesLiteralMatchesBytesRepr) {
    std::mt19937 rng(12);
    const std::vector<std::string> pool = {"a", "'", "\"", "\\", "\t", "\n", "\r",
                                           std::string(1, '\0'), "\x1f", " ", "~", "\x7f",
                                           "\x80", "\xc3", "\xff"};
    std::vector<std::string> inputs;
    for (int k = 0; k < 2000; ++k) inputs.push_back(test::random_text(rng, pool, 6));
    const char* script = "for b in cases:\n    print(h(repr(b)))\n";
    auto lines = test::run_python(script, inputs);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string literal = bytes_literal(inputs[k]);
        ASSERT_EQ(to_hex(literal), (*lines)[k]) << literal;
        EXPECT_EQ(bytes_literal_body(inputs[k]), literal.substr(2, literal.size() - 3));
    }
}

TEST_F(PythonOracle, QuotedFormMatchesRepr) {
    std::mt19937 rng(11);
    // Characters whose category is the same in the Unicode versions of Python and ICU.
    const std::vector<std::string> pool = {
        "a",          " ",          "'",
        "\"",         "\\",         "\t",
        "\n",         "\r",         std::string(1, '\0'),
        "\x01",       "\x1f",       "\x7f",
        "\u0080",     "\u009f",     "\u00a0",
        "\u00ad",     "\u00e4",     "\u0378",
        "\u200b",     "\u2028",     "\u2029",
        "\u3000",     "\u4e2d",     "\ue000",
        "\ufeff",     "\uffff",     "\U0001F600",
        "\U000E0001", "\U000F0000", "\U0010FFFF",
        "\u0301",     "\u1680",     "~",
    };
    std::vector<std::string> inputs;
    for (int k = 0; k < 3000; ++k) inputs.push_back(test::random_text(rng, pool, 6));
    // The script decodes each input as UTF-8, so the pool holds only whole characters.
    const char* script = "for b in cases:\n    print(h(repr(b.decode('utf-8'))))\n";
    auto lines = test::run_python(script, inputs);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        ASSERT_EQ(to_hex(quoted_form(inputs[k])), (*lines)[k])
            << quoted_form(inputs[k]) << " python: " << from_hex((*lines)[k]);
    }
}

// shlex with whitespace_split on and no commenters follows the same rules as split_shell_words.
// The word count is printed so that no words and one empty word give different lines.
TEST_F(PythonOracle, SplitShellWordsMatchesShlex) {
    std::mt19937 rng(3);
    const std::vector<std::string> pool = {"a",  "b",  " ", " ", "\t", "\n",     "\r", "\\", "\\",
                                           "\"", "\"", "'", "'", "#",  "\u00e4", "$x", "*",  "c"};
    std::vector<std::string> inputs;
    for (int k = 0; k < 4000; ++k) inputs.push_back(test::random_text(rng, pool, 9));
    const char* script =
        "import shlex\n"
        "for b in cases:\n"
        "    lex = shlex.shlex(b.decode('utf-8'), posix=True)\n"
        "    lex.whitespace_split = True\n"
        "    lex.commenters = ''\n"
        "    try:\n"
        "        words = list(lex)\n"
        "        print('OK ' + str(len(words)) + ' ' + ','.join(h(w) for w in words))\n"
        "    except ValueError as e:\n"
        "        print('ERR ' + str(e))\n";
    auto lines = test::run_python(script, inputs);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string got;
        try {
            auto words = split_shell_words(inputs[k]);
            got = "OK " + std::to_string(words.size()) + " ";
            for (std::size_t w = 0; w < words.size(); ++w) got += (w ? "," : "") + to_hex(words[w]);
        } catch (const VelmoraError& e) {
            // The error text must equal shlex's ValueError message exactly.
            got = std::string("ERR ") + e.what();
        }
        ASSERT_EQ(got, (*lines)[k]) << quoted_form(inputs[k]);
    }
}

// CR and LF are separate pool pieces, so random neighbours also produce CRLF pairs that must count
// as one break.
TEST_F(PythonOracle, SplitLinesMatchesStrSplitlines) {
    std::mt19937 rng(5);
    const std::vector<std::string> pool = {
        "a",      "bcdefghij", "\n",     "\r",     "\r\n", "\v",
        "\f",     "\x1c",      "\x1d",   "\x1e",   "\x1f", "\u0085",
        "\u2028", "\u2029",    "\u00e4", "\u20ac", "\t",   "0123456789abcdef"};
    std::vector<std::string> inputs;
    for (int k = 0; k < 2000; ++k) inputs.push_back(test::random_text(rng, pool, 10));
    const char* script =
        "for b in cases:\n"
        "    s = b.decode('utf-8')\n"
        "    print(','.join(h(x) for x in s.splitlines()) + '|' + "
        "','.join(h(x) for x in s.splitlines(True)) + '|' + str(len(s.splitlines())))\n";
    auto lines = test::run_python(script, inputs);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string got;
        auto plain = split_lines(inputs[k]);
        for (std::size_t w = 0; w < plain.size(); ++w) got += (w ? "," : "") + to_hex(plain[w]);
        got += "|";
        auto kept = split_lines(inputs[k], true);
        for (std::size_t w = 0; w < kept.size(); ++w) got += (w ? "," : "") + to_hex(kept[w]);
        // The line count is compared too, which catches a dropped empty line that the joined texts
        // could hide.
        got += "|" + std::to_string(plain.size());
        ASSERT_EQ(got, (*lines)[k]) << quoted_form(inputs[k]);
    }
}

}  // namespace
}  // namespace velmora
