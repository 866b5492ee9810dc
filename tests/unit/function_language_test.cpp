// The transform prompt's function language: queries and what they give for a text, or the exact
// message of their failure; the limits on query length, nesting, text length and integers; and
// the text methods compared with python3's str methods, which they follow.

#include "service/function_language/function_language.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "python_oracle.hpp"
#include "run_binary.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {
namespace {

/// What a function gives as a short text: true / false, an integer, a quoted text, or
/// "error: {message}".
std::string run(const std::string& query, const std::string& text,
                const FunctionLimits& limits = {}) {
    // The query and the text are converted to UTF-32 first, so indexes and lengths count code
    // points. Both building and applying can throw FunctionError, which becomes the error text.
    // The three result kinds print as true or false, decimal digits, or Python-style quoted text.
    try {
        FunctionResult result = Function::build(to_u32(query), limits).apply(to_u32(text));
        if (const bool* truth = std::get_if<bool>(&result)) return *truth ? "true" : "false";
        if (const long long* integer = std::get_if<long long>(&result)) {
            return std::to_string(*integer);
        }
        return quoted_form(to_utf8(std::get<std::u32string>(result)));
    } catch (const FunctionError& e) {
        return std::string("error: ") + e.what();
    }
}

// One case: the query, the input text, and the short text run should give.
struct Case {
    const char* query;
    const char* text;
    const char* expected;
};

// A failing case reports its query and its input in quoted form, so blanks and invisible
// characters stay visible.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.query, c.text), c.expected) << c.query << " on " << quoted_form(c.text);
    }
}

TEST(FunctionLanguage, LiteralsAndEscapes) {
    check({
        {R"(lambda x: 'a\tb')", "", R"('a\tb')"},
        {R"(lambda x: "it's")", "", R"("it's")"},
        {R"(lambda x: 'it\'s \"q\" \\')", "", R"('it\'s "q" \\')"},
        {R"(lambda x: '\u0041\x42\n\r')", "", R"('AB\n\r')"},
        {R"(lambda x: 42)", "", "42"},
        {R"(lambda x: true)", "", "true"},
        {R"(lambda x: false)", "", "false"},
        {R"(lambda x: x)", "héllo", "'héllo'"},
        {R"(lambda x:x)", "a", "'a'"},
    });
}

// Multiplication binds tighter than addition, and minus is left-associative (7 - 2 - 1 = 4). A
// text times an integer repeats it in either order, and a negative count gives ''. Comparisons
// chain as in Python, so 3 > 2 > 2 means 3 > 2 and 2 > 2, which is false. Truth values order false
// before true, and conditional expressions nest to the right.
TEST(FunctionLanguage, OperatorsAndPrecedence) {
    check({
        {"lambda x: 1 + 2 * 3", "", "7"},
        {"lambda x: (1 + 2) * 3", "", "9"},
        {"lambda x: -2 * 3 + 1", "", "-5"},
        {"lambda x: 7 - 2 - 1", "", "4"},
        {"lambda x: x + '!'", "hi", "'hi!'"},
        {"lambda x: x * 3", "ab", "'ababab'"},
        {"lambda x: 2 * x", "ab", "'abab'"},
        {"lambda x: x * -1", "ab", "''"},
        {"lambda x: not x == 'a'", "a", "false"},
        {"lambda x: not not true", "", "true"},
        {"lambda x: 'y' if x == 'a' else 'n'", "a", "'y'"},
        {"lambda x: 'y' if x == 'a' else 'n' if x == 'b' else '?'", "c", "'?'"},
        {"lambda x: 'b' in x and 'z' not in x", "abc", "true"},
        {"lambda x: 1 < 2 < 3", "", "true"},
        {"lambda x: 3 > 2 > 2", "", "false"},
        {"lambda x: 'ab' < 'b'", "", "true"},
        {"lambda x: false < true", "", "true"},
        {"lambda x: 1 != 2 or x", "", "true"},
        // The right operand is not evaluated when the left one decides.
        {"lambda x: len(x) > 0 and x[0] == 'a'", "", "false"},
        {"lambda x: true or x[5]", "", "true"},
        {"lambda x: x[5] if false else 'ok'", "", "'ok'"},
    });
}

// Indexes run from -len to len - 1, while slices clamp their bounds, so x[10:] is '' rather than
// an error. x[4:1:-2] takes indexes 4 and 2, giving 'ec'. A zero step fails, and a bad index
// reports the types of the operand and the index.
TEST(FunctionLanguage, IndexesAndSlices) {
    check({
        {"lambda x: x[0]", "abcdef", "'a'"},
        {"lambda x: x[-1]", "abcdef", "'f'"},
        {"lambda x: x[6]", "abcdef", "error: index out of range"},
        {"lambda x: x[-7]", "abcdef", "error: index out of range"},
        {"lambda x: x[1:3]", "abcdef", "'bc'"},
        {"lambda x: x[-2:]", "abcdef", "'ef'"},
        {"lambda x: x[:-4]", "abcdef", "'ab'"},
        {"lambda x: x[::2]", "abcdef", "'ace'"},
        {"lambda x: x[::-1]", "abcdef", "'fedcba'"},
        {"lambda x: x[4:1:-2]", "abcdef", "'ec'"},
        {"lambda x: x[10:]", "abcdef", "''"},
        {"lambda x: x[:]", "abcdef", "'abcdef'"},
        {"lambda x: x[::0]", "abcdef", "error: slice step cannot be zero"},
        {"lambda x: x[1:][0]", "abc", "'b'"},
        {"lambda x: x['a']", "abc", "error: unsupported operand types for []: text and text"},
        {"lambda x: 5[0]", "", "error: unsupported operand types for []: integer and integer"},
        {"lambda x: x[:'a']", "abc", "error: unsupported operand types for [:]: text and text"},
    });
}

// Case changes use the full Unicode mappings, which can change length: ß uppercases to SS, ŉ to
// two characters, and İ lowercases to i plus a combining dot. Σ lowercases to ς at the end of a
// word and to σ elsewhere. ǆ titlecases to ǅ, and title treats the apostrophe as a word break,
// which gives Re and S.
TEST(FunctionLanguage, CaseMethodsUseFullUnicodeMappings) {
    check({
        {"lambda x: x.upper()", "straße", "'STRASSE'"},
        {"lambda x: x.upper()", "ŉ", "'ʼN'"},
        {"lambda x: x.lower()", "ΣΑΣ ΣΑΣ", "'σας σας'"},
        {"lambda x: x.lower()", "İ", "'i̇'"},
        {"lambda x: x.casefold()", "Straße ẞ", "'strasse ss'"},
        {"lambda x: x.title()", "they're bill's 2nd ǆemal", "\"They'Re Bill'S 2Nd ǅemal\""},
        {"lambda x: x.capitalize()", "ǆEMAL", "'ǅemal'"},
        {"lambda x: x.capitalize()", "ﬁre", "'Fire'"},
        {"lambda x: x.swapcase()", "aBß", "'AbSS'"},
        {"lambda x: x.swapcase()", "ΑΣ", "'ας'"},
    });
}

// Empty text fails the class tests but counts as printable and ASCII. ǅ is titlecase rather than
// lowercase, so islower fails and istitle holds. istitle needs at least one cased character, so
// '1' fails. isdecimal accepts ٣ but not ², which isdigit does accept.
TEST(FunctionLanguage, TextTests) {
    check({
        {"lambda x: x.isalpha()", "abc", "true"},
        {"lambda x: x.isalpha()", "", "false"},
        {"lambda x: x.isalnum()", "a1²", "true"},
        {"lambda x: x.isdecimal()", "٣4", "true"},
        {"lambda x: x.isdecimal()", "²", "false"},
        {"lambda x: x.isdigit()", "²", "true"},
        {"lambda x: x.isnumeric()", "Ⅻ½", "true"},
        {"lambda x: x.isspace()", " \t", "true"},
        {"lambda x: x.isspace()", "", "false"},
        {"lambda x: x.isprintable()", "", "true"},
        {"lambda x: x.isprintable()", "a\tb", "false"},
        {"lambda x: x.isascii()", "", "true"},
        {"lambda x: x.isascii()", "é", "false"},
        {"lambda x: x.isidentifier()", "_a1", "true"},
        {"lambda x: x.isidentifier()", "1a", "false"},
        {"lambda x: x.islower()", "ab1", "true"},
        {"lambda x: x.islower()", "ǅ", "false"},
        {"lambda x: x.isupper()", "AB1", "true"},
        {"lambda x: x.istitle()", "Ab Cd", "true"},
        {"lambda x: x.istitle()", "ǅemal", "true"},
        {"lambda x: x.istitle()", "AB", "false"},
        {"lambda x: x.istitle()", "1", "false"},
    });
}

// replace with an empty pattern inserts at every boundary, both ends included. count and replace
// take non-overlapping matches, so 'aa' occurs twice in 'aaaaa' and the empty pattern occurs len +
// 1 times. center puts the odd fill character on the left only when both padding and width are
// odd: 'ab' to 5 pads 3 and gives '**ab*', while 'abc' to 6 pads 3 and gives '*abc**'. int()
// allows surrounding blanks, single underscores between digits and any Unicode decimal digits, and
// reaches the 64-bit minimum.
TEST(FunctionLanguage, OtherMethodsAndFunctions) {
    check({
        {"lambda x: x.strip()", "  a b \t", "'a b'"},
        {"lambda x: x.lstrip()", "  a ", "'a '"},
        {"lambda x: x.rstrip()", "  a ", "'  a'"},
        {"lambda x: x.strip('xy')", "xyaxx", "'a'"},
        {"lambda x: x.rstrip('')", "a ", "'a '"},
        {"lambda x: x.replace('a', 'bb')", "aXa", "'bbXbb'"},
        {"lambda x: x.replace('', '-')", "ab", "'-a-b-'"},
        {"lambda x: x.replace('aa', '')", "aaaaa", "'a'"},
        {"lambda x: x.startswith('ab')", "abc", "true"},
        {"lambda x: x.endswith('abcd')", "abc", "false"},
        {"lambda x: x.count('aa')", "aaaaa", "2"},
        {"lambda x: x.count('')", "abc", "4"},
        {"lambda x: x.find('c')", "abc", "2"},
        {"lambda x: x.find('z')", "abc", "-1"},
        {"lambda x: x.zfill(5)", "-42", "'-0042'"},
        {"lambda x: x.zfill(1)", "42", "'42'"},
        {"lambda x: x.center(5, '*')", "ab", "'**ab*'"},
        {"lambda x: x.center(6, '*')", "abc", "'*abc**'"},
        {"lambda x: x.ljust(4)", "ab", "'ab  '"},
        {"lambda x: x.rjust(4, '.')", "ab", "'..ab'"},
        {"lambda x: len(x)", "héllo", "5"},
        {"lambda x: str(len(x)) + 'x'", "ab", "'2x'"},
        {"lambda x: str(-7)", "", "'-7'"},
        {"lambda x: int(x) + 1", " -1_000 ", "-999"},
        {"lambda x: int(x)", "٣٤", "34"},
        {"lambda x: int(x)", "-9223372036854775808", "-9223372036854775808"},
    });
}

// Errors in the lambda header give 'not a function' with no column. Columns are 1-based over the
// whole query: 'lambda x: ' is 10 characters, so an empty body fails at column 11 and the trailing
// + in 'lambda x: x +' fails at 14. Arity errors name the method and its allowed counts, and type
// errors name the operand types in order.
TEST(FunctionLanguage, FailuresHaveExactMessages) {
    check({
        {"lambda", "", "error: not a function"},
        {"lambda x", "", "error: not a function"},
        {"lambda x, y: x", "", "error: not a function"},
        {"lambda: 1", "", "error: not a function"},
        {"lambdax: x", "", "error: not a function"},
        {"lambda 'x: x", "", "error: not a function"},
        {"lambda x: ", "", "error: syntax error at column 11: unexpected end of query"},
        {"lambda x: x +", "", "error: syntax error at column 14: unexpected end of query"},
        {"lambda x: x x", "", "error: syntax error at column 13: unexpected 'x'"},
        {"lambda x: x @ 1", "", "error: syntax error at column 13: unexpected character '@'"},
        {"lambda x: x = 1", "", "error: syntax error at column 13: unexpected character '='"},
        {"lambda x: 'abc", "", "error: syntax error at column 11: unterminated text"},
        {R"(lambda x: 'a\q')", "", "error: syntax error at column 13: invalid escape sequence"},
        {R"(lambda x: '\x4')", "", "error: syntax error at column 12: invalid escape sequence"},
        {R"(lambda x: '\ud800')", "", "error: syntax error at column 12: invalid escape sequence"},
        {"lambda x: (x", "",
         "error: syntax error at column 13: expected ')' before the end of query"},
        {"lambda x: x[1", "",
         "error: syntax error at column 14: expected ']' before the end of query"},
        {"lambda x: x if true", "", "error: syntax error at column 20: expected 'else'"},
        {"lambda x: len", "", "error: syntax error at column 14: expected '(' after 'len'"},
        {"lambda x: x.upper", "",
         "error: syntax error at column 18: expected '(' before the end of query"},
        {"lambda x: y", "", "error: unknown name 'y'"},
        {"lambda x: print(x)", "", "error: unknown name 'print'"},
        {"lambda x: x.foo()", "", "error: unknown method 'foo'"},
        {"lambda x: x.upper(1)", "", "error: upper() takes 0 arguments"},
        {"lambda x: x.strip(1, 2)", "", "error: strip() takes 0 or 1 arguments"},
        {"lambda x: x.center()", "", "error: center() takes 1 or 2 arguments"},
        {"lambda x: len()", "", "error: len() takes 1 arguments"},
        {"lambda x: x - 1", "a", "error: unsupported operand types for -: text and integer"},
        {"lambda x: 'a' + 1", "", "error: unsupported operand types for +: text and integer"},
        {"lambda x: 1 == 'a'", "", "error: unsupported operand types for ==: integer and text"},
        {"lambda x: 1 in x", "", "error: unsupported operand types for in: integer and text"},
        {"lambda x: x or true", "",
         "error: unsupported operand types for or: text and truth value"},
        {"lambda x: -x", "", "error: unsupported operand type for -: text"},
        {"lambda x: not 1", "", "error: unsupported operand type for not: integer"},
        {"lambda x: 1 if x else 2", "", "error: unsupported operand type for if: text"},
        {"lambda x: len(1)", "", "error: unsupported operand type for len(): integer"},
        {"lambda x: (1).upper()", "", "error: unsupported operand type for upper(): integer"},
        {"lambda x: x.zfill('a')", "",
         "error: unsupported operand types for zfill(): text and text"},
        {"lambda x: x.center(5, 'ab')", "",
         "error: the fill character must be exactly one character long"},
        {"lambda x: int(x)", "1e3", "error: invalid literal for int(): '1e3'"},
        {"lambda x: int(x)", "1__0", "error: invalid literal for int(): '1__0'"},
        {"lambda x: int(x)", "", "error: invalid literal for int(): ''"},
    });
}

// Overflow is reported, never wrapped, for literals, +, -, unary minus and *. For example,
// 3037000500 squared is 9223372037000250000, just above 2^63 - 1. The minimum is accepted when
// written with a leading minus, but negating it again overflows.
TEST(FunctionLanguage, IntegersStayWithin64Bits) {
    check({
        {"lambda x: 9223372036854775807", "", "9223372036854775807"},
        {"lambda x: -9223372036854775808", "", "-9223372036854775808"},
        {"lambda x: 9223372036854775808", "", "error: integer out of range"},
        {"lambda x: 99999999999999999999999", "", "error: integer out of range"},
        {"lambda x: 9223372036854775807 + 1", "", "error: integer out of range"},
        {"lambda x: -9223372036854775808 - 1", "", "error: integer out of range"},
        {"lambda x: --9223372036854775808", "", "error: integer out of range"},
        {"lambda x: 3037000500 * 3037000500", "", "error: integer out of range"},
        {"lambda x: int(x)", "9223372036854775808", "error: integer out of range"},
    });
}

// The result length is computed from the operands before any text is built, and only on the branch
// that runs. So the untaken branch with a huge repeat succeeds, and an empty text times any count
// stays ''.
TEST(FunctionLanguage, TextsAreCheckedBeforeTheyAreBuilt) {
    // Would need hundreds of gigabytes: refused at once.
    EXPECT_EQ(run("lambda x: x * 99999999999", "a"), "error: result too long");
    EXPECT_EQ(run("lambda x: x.zfill(99999999999)", "a"), "error: result too long");
    EXPECT_EQ(run("lambda x: x * 99999999999 if false else 'ok'", "a"), "'ok'");
    EXPECT_EQ(run("lambda x: x * 99999999999", ""), "''");

    // text_length caps each new text at 10 characters, and produced_total caps all new characters
    // in one evaluation at 25; the input text itself is not counted. The first limit is broken by
    // 'a' * 11, by 6 + 5 = 11, by center(11), by replace adding 7 * 2 characters to 6 (20), and by
    // doubling before upper (12).
    FunctionLimits small;
    small.text_length = 10;
    small.produced_total = 25;
    struct LimitCase {
        const char* query;
        const char* expected;
    } cases[] = {
        {"lambda x: 'a' * 10", "'aaaaaaaaaa'"},
        {"lambda x: 'a' * 11", "error: result too long"},
        {"lambda x: ('a' * 6) + ('b' * 5)", "error: result too long"},
        {"lambda x: x.center(11)", "error: result too long"},
        {"lambda x: x.replace('', '--')", "error: result too long"},
        {"lambda x: (x * 2).upper()", "error: result too long"},
        {"lambda x: x.upper()", "'ABCDEF'"},
        // Parts of a text are views, not new texts.
        {"lambda x: x[1:][1:][1:].strip()", "'def'"},
        {"lambda x: len(x.upper() + x.lower())", "error: result too long"},
        // Four texts of 6 characters fit in 25, a fifth does not.
        {"lambda x: len(x.upper()) + len(x.lower()) + len(x.title()) + len(x.swapcase())", "24"},
        {"lambda x: len(x.upper()) + len(x.lower()) + len(x.title()) + len(x.swapcase()) + "
         "len(x.casefold())",
         "error: result too long"},
    };
    // Every limit case runs on the six-character text abcdef.
    for (const LimitCase& c : cases)
        EXPECT_EQ(run(c.query, "abcdef", small), c.expected) << c.query;
}

TEST(FunctionLanguage, QueryLengthAndNestingAreLimited) {
    // 'lambda x: x' is 11 characters, so 989 spaces make exactly 1000, the longest query accepted;
    // one more space fails at column 1001.
    std::string longest = "lambda x: x" + std::string(1000 - 11, ' ');
    EXPECT_EQ(run(longest, "a"), "'a'");
    EXPECT_EQ(run(longest + " ", "a"),
              "error: syntax error at column 1001: query longer than 1000 characters");

    // 64 parentheses are accepted; the 65th opens at column 10 + 65 = 75, where the nesting error
    // is reported.
    auto parenthesized = [](int depth) {
        return "lambda x: " + std::string(depth, '(') + "x" + std::string(depth, ')');
    };
    EXPECT_EQ(run(parenthesized(64), "a"), "'a'");
    EXPECT_EQ(run(parenthesized(65), "a"),
              "error: syntax error at column 75: nesting deeper than 64");

    // Each 'not ' adds one level, and 64 of them fill columns 11 to 266, so the 65th starts at
    // column 267 and fails. Sixty-four minus signs stay within the limit and cancel in pairs,
    // giving 1.
    std::string negations = "lambda x: ";
    for (int i = 0; i < 65; ++i) negations += "not ";
    EXPECT_EQ(run(negations + "true", ""),
              "error: syntax error at column 267: nesting deeper than 64");
    std::string minus = "lambda x: " + std::string(64, '-') + "1";
    EXPECT_EQ(run(minus, ""), "1");

    // Long flat chains are not nesting; they end within the query's length.
    std::string chain = "lambda x: x";
    while (chain.size() + 4 <= 1000) chain += "+x+x";
    // The chain grows by four characters while it fits and ends at 11 + 247 * 4 = 999 characters.
    // On empty text every x is '', so the sum is ''.
    EXPECT_EQ(run(chain, ""), "''");
}

TEST(FunctionLanguage, SearchesStayLinearOnRepetitiveTexts) {
    // A quadratic search would take minutes here.
    std::string text(200000, 'a');
    // The pattern x[1:] + 'b' is as long as the text and ends in b, so it matches nowhere. find of
    // x[1:] matches at position 0.
    EXPECT_EQ(run("lambda x: x.count(x[1:] + 'b')", text), "0");
    EXPECT_EQ(run("lambda x: (x[1:] + 'b') in x", text), "false");
    EXPECT_EQ(run("lambda x: x.find(x[1:])", text), "0");
    // x[2:] has 199998 characters and matches at 0; replacing it with 'b' leaves 'b' plus the last
    // two a's, length 3. Stripping with the text itself as the character set removes everything.
    EXPECT_EQ(run("lambda x: len(x.replace(x[2:], 'b'))", text), "3");
    EXPECT_EQ(run("lambda x: x.strip(x)", text), "''");
}

// --- differential test against python3 ------------------------------------------------------

/// Texts from characters whose case and class properties are the same in the Unicode versions
/// of python3 and of ICU: letters with special full mappings, sigma, digits of several kinds,
/// blanks, an apostrophe, a combining mark.
std::vector<std::string> random_texts(std::size_t count) {
    // The seed is fixed, so the texts are the same on every run, each 0 to 9 characters long. The
    // six fixed texts come first, so the empty text and a lone or trailing sigma are always
    // covered.
    const std::u32string alphabet =
        U"aZb09 _'.-\tßẞŉǆǅǄİıΣσςΑάΐﬁﬀᾳᾼǇǈǉ٣²Ⅻ½\u00a0\u2028\u0301\u0345中ωΩxyzXYZ";
    std::mt19937 random(20240518);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 9);
    std::vector<std::string> texts = {"", "a", "A", "Σ", "aΣ", "aΣ b"};
    while (texts.size() < count) {
        std::u32string text;
        for (int i = length(random); i > 0; --i) text.push_back(alphabet[pick(random)]);
        texts.push_back(to_utf8(text));
    }
    return texts;
}

TEST(FunctionLanguage, TextMethodsAgreeWithPython) {
    // An empty path means no interpreter was found, and the test is skipped.
    std::string python = test::find_python3();
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    const std::vector<std::string> expressions = {
        "x.isalnum()",     "x.isalpha()",         "x.isascii()",
        "x.isdecimal()",   "x.isdigit()",         "x.isidentifier()",
        "x.islower()",     "x.isnumeric()",       "x.isprintable()",
        "x.isspace()",     "x.istitle()",         "x.isupper()",
        "x.capitalize()",  "x.casefold()",        "x.lower()",
        "x.swapcase()",    "x.title()",           "x.upper()",
        "x.strip()",       "x.lstrip()",          "x.rstrip()",
        "x.strip('a_')",   "x.replace('a', '-')", "x.count('a')",
        "x.find('σ')",     "x.zfill(6)",          "x.center(9, '*')",
        "x.ljust(7, '=')", "x[1:-1:2]",           "x[::-3]",
        "len(x)",          "x.startswith('a')",   "x.endswith('ς')",
    };
    std::vector<std::string> texts = random_texts(250);

    // One line per case: the expression's index, the text in hex; python prints the value as
    // "b:True", "i:42" or "t:<hex of UTF-8>".
    std::string input;
    // Texts are sent as hex so that tabs, spaces and line separators inside them cannot break the
    // one-line, space-separated format the script splits.
    for (std::size_t e = 0; e < expressions.size(); ++e) {
        for (const std::string& text : texts) {
            input += std::to_string(e) + " " + test::to_hex(text) + "\n";
        }
    }
    std::string script = "import sys\nexprs = [";
    // Each expression is pasted into a double-quoted Python string; the expressions themselves use
    // only single quotes.
    for (const std::string& e : expressions) script += "\"" + e + "\",";
    // bool is checked before int because Python's bool is a subclass of int; without that order,
    // True would print as i:1.
    script +=
        "]\n"
        "for line in sys.stdin:\n"
        "    e, h = line.split(' ')\n"
        "    v = eval(exprs[int(e)], {}, {'x': bytes.fromhex(h.strip()).decode()})\n"
        "    if isinstance(v, bool): print('b:' + str(v).lower())\n"
        "    elif isinstance(v, int): print('i:' + str(v))\n"
        "    else: print('t:' + v.encode().hex())\n";
    test::RunOptions options;
    options.stdin_text = input;
    // All 33 expressions on 250 texts, 8250 evaluations, run in one python3 process bounded by a
    // two-minute timeout.
    options.timeout = std::chrono::milliseconds(120000);
    test::RunResult result = test::run_binary(python, {"-c", script}, options);
    ASSERT_EQ(result.status, 0) << result.err;

    std::size_t line_start = 0;
    int mismatches = 0;
    // The script answers in input order, expression by expression, so repeating the same nested
    // loops pairs each output line with its case. Each expression is built once and applied to
    // every text.
    for (std::size_t e = 0; e < expressions.size(); ++e) {
        Function function = Function::build(to_u32("lambda x: " + expressions[e]));
        for (const std::string& text : texts) {
            std::size_t line_end = result.out.find('\n', line_start);
            ASSERT_NE(line_end, std::string::npos) << "python printed too few lines";
            std::string expected = result.out.substr(line_start, line_end - line_start);
            line_start = line_end + 1;
            FunctionResult value = function.apply(to_u32(text));
            std::string actual;
            if (const bool* truth = std::get_if<bool>(&value)) {
                actual = std::string("b:") + (*truth ? "true" : "false");
            } else if (const long long* integer = std::get_if<long long>(&value)) {
                actual = "i:" + std::to_string(*integer);
            } else {
                actual = "t:" + test::to_hex(to_utf8(std::get<std::u32string>(value)));
            }
            // Every mismatch is counted, but only the first ten are reported so a broad
            // disagreement does not flood the log. The final check fails on any nonzero count.
            if (actual != expected && ++mismatches <= 10) {
                ADD_FAILURE() << expressions[e] << " on " << quoted_form(text) << ": python "
                              << expected << ", ours " << actual;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace velmora
