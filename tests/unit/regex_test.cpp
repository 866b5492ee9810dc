/*
 * Tests of the Regex wrapper: translating the pattern dialect into the underlying engine's syntax,
 * searching, group lookup, the empty-match rule of find_all, errors from bad patterns and the
 * limit on backtracking. Spans from Regex are byte offsets. The last test turns them into
 * character indices and compares them, job by job, with python3's re.finditer run through
 * run_binary on the same patterns and subjects. That test is skipped when no python3 is found.
 */
#include "service/query/regex.hpp"

#include <gtest/gtest.h>

#include "python_oracle.hpp"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace velmora {
namespace {

using Spans = std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>;

// Collects the byte span of group 0 for every match found by find_all.
Spans spans_of(const Regex& re, std::string_view subject) {
    Spans spans;
    for (const Regex::Match& m : re.find_all(subject)) spans.push_back(m.groups[0]);
    return spans;
}

TEST(TranslatePattern, RewritesTheDialect) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"(?P<year>\\d+)", "(?<year>\\d+)"},
        {"(?P<a>x)(?P=a)", "(?<a>x)\\k<a>"},
        {"a\\Z", "a\\z"},
        {"\\u00e4\\U0001F600", "\\x{00e4}\\x{0001F600}"},
        {"a{,3}", "a{0,3}"},
        {"a{,}", "a{0,}"},
        {"a{2,3}", "a{2,3}"},
        {"\\N{LATIN SMALL LETTER A WITH DIAERESIS}", "\\x{E4}"},
        {"[[:alpha:]]", "[\\[:alpha:]]"},
        {"[]a]", "[\\]a]"},
        {"\\(?P<x>", "\\(?P<x>"},  // an escaped parenthesis is no group
        {"[(?P<x>]", "[(?P<x>]"},  // nor inside a set
        {"\\\\Z", "\\\\Z"},        // an escaped backslash followed by Z
        {"\\s", "[\\s\\x{1C}-\\x{1F}\\x{85}]"},
        {"\\S+", "[^\\s\\x{1C}-\\x{1F}\\x{85}]+"},
        {"[^\\s]", "[^\\s\\x{1C}-\\x{1F}\\x{85}]"},
        {"\\B", "(?!\\A\\z)\\B"},
        {"\\u12", "\\u12"},  // incomplete: left for the compiler to reject
    };
    for (const Case& c : cases) EXPECT_EQ(translate_pattern(c.in), c.out) << c.in;
}

// Each case searches from offset 0 and checks only whether anything was found.
TEST(Regex, DialectFeatures) {
    struct Case {
        const char* pattern;
        std::uint32_t flags;
        const char* subject;
        bool found;
    } cases[] = {
        {"(?P<y>\\d+)-(?P=y)", 0, "12-12", true},
        {"^(?P<y>\\d+)-(?P=y)$", 0, "12-13", false},
        {"a(?i:b)c", 0, "aBc", true},
        {"a(?i:b)c", 0, "ABC", false},
        {"(?i)abc", 0, "ABC", true},
        {"(?<=a)b", 0, "cb", false},
        {"(?<=a)b", 0, "ab", true},
        {"(?<!a)b", 0, "ab", false},
        {"\\Aab", 0, "cab", false},
        {"a\\Z", 0, "a\n", false},   // \Z is the very end
        {"a$", 0, "a\n", true},      // $ also before a final line feed
        {"\\d", 0, "\u0663", true},  // ARABIC-INDIC DIGIT THREE
        {"\\w", 0, "\u00df", true},
        {"\\s", 0, "\u2003", true},
        {"\\s", 0, "\x1c", true},
        {"\\s", 0, "\u0085", true},
        {"\\S", 0, "\x1f", false},
        {"a.b", 0, "a\nb", false},
        {"a.b", Regex::DOTALL, "a\nb", true},
        {"\u00e4", Regex::IGNORECASE, "\u00c4", true},
        {"\\u00e4", 0, "\u00e4", true},
        {"[[:alpha:]]", 0, "x", false},
        {"[[:alpha:]]", 0, "a]", true},
        {"x{,2}y", 0, "xxy", true},
        {"^x{,2}y", 0, "xxxy", false},
        {"a+?", 0, "aaa", true},
    };
    for (const Case& c : cases) {
        Regex re(c.pattern, c.flags);
        Regex::Match m;
        EXPECT_EQ(re.search(c.subject, 0, m), c.found) << c.pattern << " on " << c.subject;
    }
}

TEST(Regex, NamedGroupsAndMatchAnchors) {
    Regex re("(?P<word>[a-z]+)(?P<num>\\d+)?");
    EXPECT_EQ(re.group_count(), 2);
    EXPECT_EQ(re.group_index("num"), 2);
    EXPECT_EQ(re.group_index("nope"), -1);
    Regex::Match m;
    ASSERT_TRUE(re.search("--abc--", 0, m));
    // An optional group that took no part reports (-1, -1).
    EXPECT_EQ(m.groups[1], std::make_pair(std::ptrdiff_t{2}, std::ptrdiff_t{5}));
    EXPECT_EQ(m.groups[2], std::make_pair(std::ptrdiff_t{-1}, std::ptrdiff_t{-1}));
    EXPECT_FALSE(re.match_at_start("--abc"));
    EXPECT_TRUE(re.match_at_start("abc--"));
    EXPECT_FALSE(re.full_match("abc--"));
    EXPECT_TRUE(re.full_match("abc12"));
}

// "" on "aé" gives 0, 1 and 3, because spans are bytes and "é" takes two.
TEST(Regex, FindAllFollowsTheEmptyMatchRule) {
    struct Case {
        const char* pattern;
        const char* subject;
        Spans expected;
    } cases[] = {
        {"\\w*", "ab cd", {{0, 2}, {2, 2}, {3, 5}, {5, 5}}},
        {"a*", "baaa", {{0, 0}, {1, 4}, {4, 4}}},
        {"a|", "baa", {{0, 0}, {1, 2}, {2, 3}, {3, 3}}},
        {"", "a\u00e9", {{0, 0}, {1, 1}, {3, 3}}},  // empty matches only at character starts
        {"x", "", {}},
        {"", "", {{0, 0}}},
        {"aa", "aaaaa", {{0, 2}, {2, 4}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans_of(Regex(c.pattern), c.subject), c.expected) << c.pattern;
}

TEST(Regex, InvalidPatternsThrowWithTheCompilerMessage) {
    // Each pattern must fail when the Regex is built. Only the kind is fixed; the message comes
    // from the compiler and is checked only to be non-empty.
    for (const char* bad : {"(", "a{2,1}", "[b-a]", "(?P<1>x)", "\\u12", "*", "(?<=a+)b"}) {
        try {
            Regex re(bad);
            ADD_FAILURE() << "compiled: " << bad;
        } catch (const RegexError& e) {
            EXPECT_EQ(e.kind(), "re.error");
            EXPECT_NE(std::string(e.what()), "") << bad;
        }
    }
}

TEST(Regex, CatastrophicBacktrackingEndsWithAnError) {
    // Nested quantifiers on 40 'a's followed by a 'b' must hit the backtracking limit and throw.
    Regex re("(a+)+$");
    std::string subject(40, 'a');
    subject += 'b';
    Regex::Match m;
    EXPECT_THROW(re.search(subject, 0, m), RegexError);
}

// ---------------------------------------------------------------------------------------------
// Differential: spans of all matches (in characters) against Python's re.finditer.


constexpr const char* PYTHON_FINDITER = R"PY(
import re, sys
lines = sys.stdin.read().split("\0")
for i in range(0, len(lines) - 1, 3):
    pattern, flags, subject = lines[i], int(lines[i + 1]), lines[i + 2]
    f = re.DOTALL | (re.IGNORECASE if flags else 0)
    print(" ".join("%d,%d" % m.span() for m in re.finditer(pattern, subject, f)))
)PY";

// Counts the bytes before the offset that are not UTF-8 continuation bytes (10xxxxxx), which gives
// the character index. For example, byte 3 of "aé" is character 2.
std::size_t char_index(std::string_view s, std::ptrdiff_t byte) {
    std::size_t n = 0;
    for (std::ptrdiff_t i = 0; i < byte; ++i)
        n += (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0xC0) != 0x80;
    return n;
}

TEST(Regex, FindAllAgreesWithPython) {
    std::string python = test::find_python3();
    if (python.empty()) GTEST_SKIP() << "python3 not found on PATH; differential test skipped";
    const std::vector<std::string> patterns = {
        "\\w+",
        "\\W",
        "\\d+",
        "\\s+",
        "\\S+",
        "\\b\\w",
        "\\B",
        "a*",
        "(?i)stra\u00dfe",
        "x?",
        "^\\w*$",
        "(?m)^\\w",
        "\\Z",
        "\\A.",
        ".",
        "(?<=\\d)\\D",
        "(?<![a-z])[a-z]+",
        "(\\w)\\1",
        "(?P<c>[aeiou])(?P=c)",
        "[^a-z\\s]+",
        "\\u00e9|e\\u0301",
        "(?i:A)b",
        "(?x) a  b # c",
        "\\bfoo\\b",
        "o{,2}",
        "[\\s\\d]+",
        "(?s:.)",
        "$",
        "\\$",
    };
    const std::vector<std::string> subjects = {
        "Hello, World 42!",
        "  tab\there\nnew line\n",
        "\u00e9t\u00e9 e\u0301t\u00e9 \u0663\u0664 \u00df",
        "aa bb cc aab abba",
        "STRASSE Stra\u00dfe strasse",
        "foo foobar barfoo foo",
        "x\x1cy\u0085z\u2028w\u00a0v",
        "ooooo",
        "",
        "line1\nline2\n",
    };
    struct Job {
        std::string pattern, subject;
        bool ignore_case;
    };
    std::vector<Job> jobs;
    std::string input;
    // Each pattern, subject and case setting becomes one job. The input holds NUL-separated
    // triples in job order, and the script prints one line of spans per triple in that same order.
    for (const std::string& p : patterns) {
        for (const std::string& s : subjects) {
            for (bool ic : {false, true}) {
                jobs.push_back({p, s, ic});
                input += p + '\0' + (ic ? "1" : "0") + '\0' + s + '\0';
            }
        }
    }
    test::RunOptions options;
    options.stdin_text = input;
    // Makes the interpreter's output UTF-8 whatever the locale.
    options.env["PYTHONIOENCODING"] = "utf-8";
    test::RunResult result = test::run_binary(python, {"-c", PYTHON_FINDITER}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::size_t index = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(index, jobs.size());
        const Job& job = jobs[index++];
        // The flags mirror the script, which always uses DOTALL and adds IGNORECASE when the flag
        // is 1.
        Regex re(job.pattern, job.ignore_case ? Regex::DOTALL | Regex::IGNORECASE : Regex::DOTALL);
        std::string ours;
        for (const Regex::Match& m : re.find_all(job.subject)) {
            if (!ours.empty()) ours += ' ';
            ours += std::to_string(char_index(job.subject, m.groups[0].first)) + ',' +
                    std::to_string(char_index(job.subject, m.groups[0].second));
        }
        EXPECT_EQ(ours, line) << "pattern " << job.pattern << " ignore case " << job.ignore_case
                              << " on '" << job.subject << "'";
    }
    // Equal counts prove the script printed exactly one line for every job.
    EXPECT_EQ(index, jobs.size());
}

}  // namespace
}  // namespace velmora
