/*
 * Unit tests for the query engine's handling of colored terminal lines: removing escape sequences,
 * mapping plain positions back into the colored line, finding literal and pattern hits, expanding
 * replacement templates, replacing, highlighting and slicing. Most tests are tables of cases, each
 * run through one function and compared with expected strings or intervals built from the sequence
 * constants below. The highlighting tests first run a QueryManager over the plain text and then
 * give its marks to highlight_line, so marks are always positions in the plain line. The later
 * tests check that the byte-offset route gives the same output as the character route, and that
 * multi-megabyte lines still complete.
 */
#include "service/query/query_engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "service/lru_cache.hpp"
#include "service/query/ansi_line.hpp"

namespace velmora {
namespace {

// These escape sequences color the test inputs and also spell the expected outputs. YELLOW, FOUND,
// RFOUND, MATCHED and RMATCHED are compared with what ColorDic::defaults() emits, so they must
// stay equal to those defaults.
const std::string RED = "\x1b[31m";
const std::string BLUE = "\x1b[34m";
const std::string BOLD = "\x1b[1m";
const std::string RESET = "\x1b[0m";
const std::string YELLOW = "\x1b[33m";  // substring_replacement
const std::string FOUND = "\x1b[31m";   // found_keyword
const std::string RFOUND = "\x1b[39m";
const std::string MATCHED = "\x1b[46m";
const std::string RMATCHED = "\x1b[49m";

Query literal(std::string text, bool ignore_case = false) {
    return Query{std::move(text), ignore_case};
}
// DOTALL is always set, so "." also matches a line feed. IGNORECASE is added only when asked, and
// the flag is also stored on the Query itself. The compiled Regex is held as a shared pointer to
// const, so copies of the Query share one pattern.
Query pattern(const std::string& source, bool ignore_case = false) {
    std::uint32_t flags = Regex::DOTALL | (ignore_case ? std::uint32_t{Regex::IGNORECASE} : 0u);
    return Query{std::make_shared<const Regex>(source, flags), ignore_case};
}

// Turns brace pairs of (start, end) into Intervals so the expected tables stay short.
std::vector<Interval> iv(std::initializer_list<std::pair<std::size_t, std::size_t>> pairs) {
    std::vector<Interval> out;
    for (auto [s, e] : pairs) out.push_back({s, e});
    return out;
}

// --- escape sequences ---------------------------------------------------------------------

TEST(RemoveAnsiCodes, RemovesExactlyTheControlSequences) {
    // Each case gives a line and its text with the sequences removed. A sequence needs ESC, '[',
    // digits or semicolons and a final letter. The 0x01/0x02 markers go only when they wrap a
    // sequence, and anything cut short or malformed stays as text.
    struct Case {
        std::string line;
        std::string plain;
    } cases[] = {
        {"plain text", "plain text"},
        {RED + "red" + RESET, "red"},
        {"a\x1b[1;38;5;200mb\x1b[Kc", "abc"},
        {"\x01\x1b[32m\x02green", "green"},                // editor markers around the sequence
        {"\x01x\x02", "\x01x\x02"},                        // markers alone stay
        {"\x02\x1b[32mx", "\x02x"},                        // an end marker before ESC is text
        {"\x1b[31", "\x1b[31"},                            // cut short: no letter
        {"a\x1b", "a\x1b"},                                // lone ESC at the end
        {"\x1b]0;title\x07rest", "\x1b]0;title\x07rest"},  // not a control sequence
        {"\x1b[3 1m", "\x1b[3 1m"},                        // a blank is no parameter
        {"\x1b[\xd9\xa3m\xc3\xa9", "\xc3\xa9"},  // any decimal digit counts (Arabic three)
        {"\x1b[\x1b[31mx", "\x1b[x"},            // a broken sequence, then a good one
        {"\xef\xbf\xbd" + RED + "\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    // Streaming c.line names the failing input in the report.
    for (const Case& c : cases) EXPECT_EQ(remove_ansi_codes_from_line(c.line), c.plain) << c.line;
}

// color_sequence_length returns the byte length of a sequence starting at the offset, or 0. It
// sets open when the text ends where more bytes could still change that answer. For example, RED +
// "x" gives 5 bytes (ESC [ 3 1 m) and is not open, while RED alone is open because a closing
// marker could follow.
TEST(ColorSequenceLength, TellsTheLengthOrThatTheTextEndsTooEarly) {
    struct Case {
        std::string text;
        SequenceDigits digits;
        std::size_t length;
        bool open;
    } cases[] = {
        {RED + "x", SequenceDigits::ASCII, 5, false},
        {"\x01\x1b[1m\x02x", SequenceDigits::ASCII, 6, false},  // both markers belong to it
        {RED, SequenceDigits::ASCII, 5, true},                   // a U+0002 may still follow
        {"\x1b[31", SequenceDigits::ASCII, 0, true},              // the letter may still come
        {"\x1b", SequenceDigits::ASCII, 0, true},
        {"\x01", SequenceDigits::ASCII, 0, true},
        {"\x1b(Bx", SequenceDigits::ASCII, 0, false},
        {"\x1b[\xd9\xa3mx", SequenceDigits::ANY, 5, false},  // an Arabic three is a digit of "\d"
        {"\x1b[\xd9\xa3mx", SequenceDigits::ASCII, 0, false},
        {"\x1b[\xd9", SequenceDigits::ANY, 0, true},  // the digit is cut by the end
        {"\x1b[\xd9", SequenceDigits::ASCII, 0, false},
    };
    for (const Case& c : cases) {
        // open starts as the opposite of the expected value, so the check below fails if the
        // function never writes it.
        bool open = !c.open;
        EXPECT_EQ(color_sequence_length(c.text, 0, open, c.digits), c.length) << c.text;
        EXPECT_EQ(open, c.open) << c.text;
    }
}

TEST(StripAnsiText, RemovesSequencesOfAsciiDigitsAcrossLines) {
    // The sequences are removed on both sides of the line feed, and the markers around BOLD go
    // with it.
    EXPECT_EQ(strip_ansi_text("a" + RED + "b\n\x01" + BOLD + "\x02" + "c" + RESET), "ab\nc");
    // Unlike remove_ansi_codes_from_line, only ASCII digits count here, so a sequence with a
    // non-ASCII digit is kept as text.
    EXPECT_EQ(strip_ansi_text("\x1b[\xd9\xa3mx"), "\x1b[\xd9\xa3mx");
}

// The function is memoized and registered in CacheRegistry under its own name. The test reads that
// entry's counters before and after a repeated call.
TEST(RemoveAnsiCodes, IsMemoizedUnderItsName) {
    const std::string line = BLUE + "memo" + RESET;
    // The first call puts the line in the cache, so the call checked below must count as a hit.
    remove_ansi_codes_from_line(line);
    // If no entry has the name, before stays default-constructed and the ASSERT below stops the
    // test.
    CacheInfo before{};
    for (const CacheInfo& info : CacheRegistry::instance().infos()) {
        if (info.name == "remove_ansi_codes_from_line") before = info;
    }
    ASSERT_EQ(before.name, "remove_ansi_codes_from_line");
    EXPECT_EQ(before.maxsize, 256u);
    EXPECT_EQ(remove_ansi_codes_from_line(line), "memo");
    for (const CacheInfo& info : CacheRegistry::instance().infos()) {
        if (info.name == "remove_ansi_codes_from_line") {
            // Exactly one more hit is expected, which assumes nothing else calls the function in
            // between.
            EXPECT_EQ(info.hits, before.hits + 1);
        }
    }
}

// map_display_pos turns a plain character index into a character index in the display line, placed
// past any sequences before that character. With RED + "ab" + RESET + "c", plain 2 is 5 + 2 + 4 =
// 11. An index past the end, such as 9, is clamped to the length, 12. Counting is by character, so
// "é" + BOLD + "ü" maps plain 1 to 1 + 4 = 5.
TEST(MapDisplayPos, PointsAtTheCharacterAfterItsSequences) {
    const std::string line = RED + "ab" + RESET + "c";  // 5 + 2 + 4 + 1 characters
    struct Case {
        std::string display;
        std::size_t plain;
        std::size_t display_pos;
    } cases[] = {
        {line, 0, 5},      {line, 1, 6},
        {line, 2, 11},     {line, 3, 12},
        {line, 9, 12},     {"abc", 2, 2},
        {"abc", 3, 3},     {"\xc3\xa9" + BOLD + "\xc3\xbc", 1, 5},  // characters, not bytes
        {"x" + RED, 1, 6},  // the end lies after trailing sequences
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_display_pos(c.display, c.plain), c.display_pos) << c.display;
}

// build_ansi_restore gives, for each plain position, the sequences active there: everything seen
// since the last reset. RESET equals the reset argument, so "d" at position 3 is unstyled. The
// entry just past the end carries the trailing BLUE, yet only 1, 2 and 3 are listed as change
// positions.
TEST(BuildAnsiRestore, StyleMapAndChangeSet) {
    const std::string line = "a" + RED + "b" + BOLD + "c" + RESET + "d" + BLUE;
    StyleMap styles = build_ansi_restore(RESET, line);
    EXPECT_EQ(styles.at(0), "");
    EXPECT_EQ(styles.at(1), RED);
    EXPECT_EQ(styles.at(2), RED + BOLD);
    EXPECT_EQ(styles.at(3), "");
    EXPECT_EQ(styles.at(4), BLUE);  // the entry just past the end
    EXPECT_EQ(styles.change_positions(), (std::vector<std::size_t>{1, 2, 3}));

    // Without colors the reset sequence is no reset: it is appended like any other.
    StyleMap uncolored = build_ansi_restore("", line);
    // With an empty reset argument nothing clears the styles, so position 3 holds all three
    // sequences.
    EXPECT_EQ(uncolored.at(3), RED + BOLD + RESET);
    EXPECT_TRUE(build_ansi_restore(RESET, "no escapes").change_positions().empty());
}

// --- searching ------------------------------------------------------------------------------

TEST(FindLiterals, OverlappingAndNot) {
    // Intervals are character positions in the text, lower-cased when case is ignored. For "aa" in
    // "aaaa", the overlapping search starts a hit at 0, 1 and 2, while the separate search resumes
    // after each hit and finds 0 and 2. An empty query hits every position including the end,
    // which is n + 1 intervals.
    struct Case {
        std::string query;
        std::string text;
        bool ignore_case;
        std::vector<Interval> overlapping;
        std::vector<Interval> separate;
    } cases[] = {
        {"aa", "aaaa", false, iv({{0, 2}, {1, 3}, {2, 4}}), iv({{0, 2}, {2, 4}})},
        {"", "abc", false, iv({{0, 0}, {1, 1}, {2, 2}, {3, 3}}),
         iv({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"", "", false, iv({{0, 0}}), iv({{0, 0}})},
        {"AB", "xaBab", true, iv({{1, 3}, {3, 5}}), iv({{1, 3}, {3, 5}})},
        {"AB", "xaBab", false, {}, {}},
        {"\xc3\xbc", "a\xc3\xbc\xc3\xbc", false, iv({{1, 2}, {2, 3}}), iv({{1, 2}, {2, 3}})},
        {"\xc3\xbc\xc3\xbc", "\xc3\xbc\xc3\xbc\xc3\xbc", false, iv({{0, 2}, {1, 3}}), iv({{0, 2}})},
        // The capital I with dot lower-cases to two characters; positions are those of the
        // lower-cased text.
        {"\xc4\xb0", "x\xc4\xb0y", true, iv({{1, 3}}), iv({{1, 3}})},
        {"y", "x\xc4\xb0y", true, iv({{3, 4}}), iv({{3, 4}})},
        {"i", "\xc4\xb0", true, iv({{0, 1}}), iv({{0, 1}})},
        // Full mapping with context: the final capital sigma becomes a final small sigma.
        {"\xcf\x83", "\xce\x9f\xce\x94\xce\x9f\xce\xa3", true, {}, {}},
        {"\xcf\x82", "\xce\x9f\xce\x94\xce\x9f\xce\xa3", true, iv({{3, 4}}), iv({{3, 4}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_literals(c.query, c.text, c.ignore_case), c.overlapping)
            << c.query << " in " << c.text;
        EXPECT_EQ(find_literals_no_overlap(c.query, c.text, c.ignore_case), c.separate)
            << c.query << " in " << c.text;
    }
}

// After an empty match the search moves on one character, and an empty match at the end of a
// non-empty one is still reported. For "a*" on "baab" this gives 0-0 before "b", 1-3 for "aa", 3-3
// right after it and 4-4 at the end. Spans count characters, so "é+" on "xééyé" gives 1-3 and 4-5.
TEST(FindRegex, EmptyMatchRule) {
    struct Case {
        std::string pattern;
        std::string text;
        std::vector<Interval> hits;
    } cases[] = {
        {"a*", "baab", iv({{0, 0}, {1, 3}, {3, 3}, {4, 4}})},
        {"x*", "axb", iv({{0, 0}, {1, 2}, {2, 2}, {3, 3}})},
        {"", "ab", iv({{0, 0}, {1, 1}, {2, 2}})},
        {"b|", "abc", iv({{0, 0}, {1, 2}, {2, 2}, {3, 3}})},
        {"\\d+", "a12b345", iv({{1, 3}, {4, 7}})},
        {"\xc3\xa9+", "x\xc3\xa9\xc3\xa9y\xc3\xa9", iv({{1, 3}, {4, 5}})},  // characters
        {"z", "abc", {}},
    };
    for (const Case& c : cases) {
        // Only DOTALL is set, as in the pattern helper without case folding.
        EXPECT_EQ(find_regex(Regex(c.pattern, Regex::DOTALL), c.text), c.hits)
            << c.pattern << " in " << c.text;
    }
}

// --- replacement templates -------------------------------------------------------------------

TEST(ReplaceTemplate, ExpandsLikeTheSubstitutionSyntax) {
    // With ColorDic::empty() no codes are added, so display must equal plain. In the octal case,
    // "\101" gives 'A', "\0" and "\07" give NUL and bell, and "\08" is NUL followed by a literal
    // '8'. The expected value is built with an explicit length of 6 because it contains NUL bytes.
    // "\11" refers to group 11 when eleven groups exist.
    struct Case {
        std::string pattern;
        std::string replacement;
        std::string line;
        std::string plain;
    } cases[] = {
        {"(\\w+)@(\\w+)", "\\2 at \\1", "me@host", "host at me"},
        {"(?P<u>\\w+)@(?P<h>\\w+)", "\\g<h>/\\g<u>/\\g<0>", "me@host", "host/me/me@host"},
        {"(a)|(b)", "[\\1\\2]", "ab", "[a][b]"},  // a group that took no part inserts nothing
        {"(a)", "\\101\\0\\07\\08x", "a",
         std::string("A\0\a\0"
                     "8x",
                     6)},
        {"(a)", "\\t\\n\\\\\\.\\-", "a", "\t\n\\\\.\\-"},
        {"(a)", "\\a\\b\\f\\r\\v", "a", "\a\b\f\r\v"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\11\\10\\1", "abcdefghijk", "kja"},
        {"(a)", "\\177", "a", "\x7f"},
        {"(a)", "\\g<01>\\g<1>", "a", "aa"},
        {"(a)", "\xc3\xa9\\1", "a",
         "\xc3\xa9"
         "a"},
        {"a*", "-", "baab", "-b--b-"},
    };
    for (const Case& c : cases) {
        std::vector<Query> queries{pattern(c.pattern)};
        // replace_queries_in_line returns the display line and the plain line as a pair.
        auto [display, plain] =
            replace_queries_in_line(c.line, queries, {c.replacement}, ColorDic::empty());
        EXPECT_EQ(plain, c.plain) << c.pattern << " / " << c.replacement;
        EXPECT_EQ(display, c.plain);
    }
}

// Template faults throw VelmoraError with a kind and a message. Positions count characters of the
// template, so "é\q" reports position 1. The pattern "(a)" has one group, so references 2, 8 and
// 18 are invalid. An unknown name is reported with kind IndexError and no position.
TEST(ReplaceTemplate, FaultsNameThePosition) {
    struct Case {
        std::string replacement;
        std::string kind;
        std::string message;
    } cases[] = {
        {"\xc3\xa9\\q", "re.error", "bad escape \\q at position 1"},
        {"\\18", "re.error", "invalid group reference 18 at position 1"},
        {"\\8", "re.error", "invalid group reference 8 at position 1"},
        {"\\2", "re.error", "invalid group reference 2 at position 1"},
        {"\\g<2>", "re.error", "invalid group reference 2 at position 3"},
        {"\\g<007>", "re.error", "invalid group reference 7 at position 3"},
        {"\\g<99999999999999999999999>", "re.error",
         "invalid group reference 99999999999999999999999 at position 3"},
        {"\\g<x>", "IndexError", "unknown group name 'x'"},
        {"\\g<1", "re.error", "missing >, unterminated name at position 3"},
        {"\\g", "re.error", "missing < at position 2"},
        {"\\g<>", "re.error", "missing group name at position 3"},
        {"\\g<a-b>", "re.error", "bad character in group name 'a-b' at position 3"},
        // the name as messages quote texts: the other quote, escapes for what cannot be shown
        {"\\g<a'b>", "re.error", "bad character in group name \"a'b\" at position 3"},
        {"\\g<a\tb>", "re.error", "bad character in group name 'a\\tb' at position 3"},
        {"\\g<\u00e9\u200bx>", "re.error",
         "bad character in group name '\u00e9\\u200bx' at position 3"},
        {"x\\", "re.error", "bad escape (end of pattern) at position 1"},
        {"\\q\\", "re.error", "bad escape (end of pattern) at position 2"},
        {"ab\ncd\\z", "re.error", "bad escape \\z at position 5 (line 2, column 3)"},
    };
    Regex re("(a)");
    for (const Case& c : cases) {
        try {
            // Building the template alone must throw; reaching ADD_FAILURE means it did not.
            ReplaceTemplate t(c.replacement, re);
            ADD_FAILURE() << "no error for " << c.replacement;
        } catch (const VelmoraError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.replacement;
            EXPECT_EQ(std::string(e.what()), c.message) << c.replacement;
        }
    }
    // The fault ends the run even when the line has no hit.
    std::vector<Query> queries{pattern("zzz")};
    // The template is checked even though "zzz" never matches "abc", so the run still fails.
    EXPECT_THROW(replace_queries_in_line("abc", queries, {"\\9"}, ColorDic::empty()), VelmoraError);
}

TEST(ReplaceTemplate, OctalCodesAboveByteRangeGiveThatCharacter) {
    // Octal 400 is 256, above one byte, so the result is the character with code 256, two bytes in
    // UTF-8.
    std::vector<Query> queries{pattern("a")};
    EXPECT_EQ(replace_queries_in_line("a", queries, {"\\400"}, ColorDic::empty()).second,
              "\xc4\x80");
}

// --- replacing -----------------------------------------------------------------------------

TEST(ReplaceQueriesInLine, KeepsTheLineColorsAroundReplacements) {
    // With the defaults, each replacement is wrapped in YELLOW and RESET, and the styles active
    // after the hit are then replayed, as in the first case. In the chained case, "a"->"b" makes
    // "bb" with the first "b" already yellow. "b"->"c" then replaces both, which nests the codes
    // as YELLOW YELLOW.
    const ColorDic colors = ColorDic::defaults();
    struct Case {
        std::string line;
        std::vector<Query> queries;
        std::vector<std::string> replacements;
        std::string display;
        std::string plain;
    } cases[] = {
        // Inside a red part: the replacement color, the reset, then red again.
        {RED + "hello world, bye" + RESET,
         {literal("world")},
         {"X"},
         RED + "hello " + YELLOW + "X" + RESET + RED + ", bye" + RESET,
         "hello X, bye"},
        // Replacing the very end of the red part: what was active after the hit is restored.
        {RED + "ab" + RESET + "c",
         {literal("b")},
         {"Y"},
         RED + "a" + YELLOW + "Y" + RESET + "c",
         "aYc"},
        // Non-overlapping hits.
        {"aaaa", {literal("aa")}, {"X"}, YELLOW + "X" + RESET + YELLOW + "X" + RESET, "XX"},
        // Each query sees the line as left by the ones before it.
        {"ab",
         {literal("a"), literal("b")},
         {"b", "c"},
         YELLOW + YELLOW + "c" + RESET + YELLOW + "c" + RESET,
         "cc"},
        // Only the first as many queries as there are replacements are replaced.
        {"ab", {literal("a"), literal("b")}, {"Z"}, YELLOW + "Z" + RESET + "b", "Zb"},
        {"ab",
         {literal("")},
         {"-"},
         YELLOW + "-" + RESET + "a" + YELLOW + "-" + RESET + "b" + YELLOW + "-" + RESET,
         "-a-b-"},
        {"no hit", {literal("zz")}, {"-"}, "no hit", "no hit"},
        {BLUE + "x" + RESET, {literal("zz")}, {"-"}, BLUE + "x" + RESET, "x"},
        {"\xc3\xa9t\xc3\xa9",
         {pattern("t")},
         {"\\g<0>\\g<0>"},
         "\xc3\xa9" + YELLOW + "tt" + RESET + "\xc3\xa9",
         "\xc3\xa9tt\xc3\xa9"},
    };
    // A line with no hit comes back unchanged, with its colors as given.
    for (const Case& c : cases) {
        auto [display, plain] = replace_queries_in_line(c.line, c.queries, c.replacements, colors);
        EXPECT_EQ(display, c.display) << c.line;
        EXPECT_EQ(plain, c.plain) << c.line;
    }
}

TEST(ReplaceQueriesInLine, IgnoreCaseNeverCutsAChangedCharacter) {
    // "İ" lower-cases to two characters; replacing must still hit the right characters and
    // keep the rest of the line.
    struct Case {
        // Every case replaces the case-insensitive literal with "Y". For "ABC" on "xabcX", only
        // "abc" is replaced and the final capital X stays. The empty query on "İ" hits only before
        // and after it, never between its two lower-cased characters.
        std::string query;
        std::string line;
        std::string plain;
    } cases[] = {
        {"X", "\xc4\xb0x\xc4\xb0x", "\xc4\xb0Y\xc4\xb0Y"},
        {"I",
         "a\xc4\xb0"
         "b",
         "aYb"},
        {"\xc4\xb0", "\xc4\xb0i\xcc\x87", "YY"},
        {"", "\xc4\xb0", "Y\xc4\xb0Y"},
        {"ABC", "xabcX", "xYX"},
    };
    for (const Case& c : cases) {
        std::vector<Query> queries{literal(c.query, true)};
        EXPECT_EQ(replace_queries_in_line(c.line, queries, {"Y"}, ColorDic::empty()).second,
                  c.plain)
            << c.line;
    }
}

// --- keywords and highlighting ---------------------------------------------------------------

TEST(QueryManager, MarksFoundAndMatchedSeparately) {
    using M = KeywordMark;
    // Marks are listed from the highest position down. found counts literal hits and matched
    // counts pattern hits, while overlapping or touching hits of one kind merge into a single
    // marked span. For "aa" in "aaaa", three hits become one span from 0 to 4.
    struct Case {
        std::vector<Query> queries;
        std::string plain;
        std::vector<KeywordMark> marks;
        std::size_t found;
        std::size_t matched;
    } cases[] = {
        {{literal("aa")}, "aaaa", {M{4, CKW::RESET_FOUND}, M{0, CKW::FOUND}}, 3, 0},
        {{literal("bc"), pattern("c+d")},
         "abccd",
         {M{5, CKW::RESET_MATCHED}, M{3, CKW::RESET_FOUND}, M{2, CKW::MATCHED}, M{1, CKW::FOUND}},
         1,
         1},
        {{literal("ab"), pattern("b")},
         "ab",
         {M{2, CKW::RESET_MATCHED}, M{2, CKW::RESET_FOUND}, M{1, CKW::MATCHED}, M{0, CKW::FOUND}},
         1,
         1},
        // touching intervals merge
        {{literal("ab"), literal("cd")}, "abcd", {M{4, CKW::RESET_FOUND}, M{0, CKW::FOUND}}, 2, 0},
        {{literal("")},
         "ab",
         {M{2, CKW::RESET_FOUND}, M{2, CKW::FOUND}, M{1, CKW::RESET_FOUND}, M{1, CKW::FOUND},
          M{0, CKW::RESET_FOUND}, M{0, CKW::FOUND}},
         3,
         0},
        {{literal("zz"), pattern("q")}, "abc", {}, 0, 0},
    };
    for (const Case& c : cases) {
        QueryManager manager(c.queries);
        Keywords kw = manager.find_keywords(c.plain);
        EXPECT_EQ(kw.marks, c.marks) << c.plain;
        EXPECT_EQ(kw.found.size(), c.found) << c.plain;
        EXPECT_EQ(kw.matched.size(), c.matched) << c.plain;
    }
}

// Both lists are ordered by start whatever the order of the queries, and each hit carries the text
// of its query.
TEST(QueryManager, ListsAreSortedByStartWithTheirQueryText) {
    QueryManager manager({literal("cd"), literal("ab"), pattern("[bc]")});
    Keywords kw = manager.find_keywords("abcd");
    ASSERT_EQ(kw.found.size(), 2u);
    EXPECT_EQ(kw.found[0], (QueryHit{"ab", {0, 2}}));
    EXPECT_EQ(kw.found[1], (QueryHit{"cd", {2, 4}}));
    ASSERT_EQ(kw.matched.size(), 2u);
    EXPECT_EQ(kw.matched[0], (QueryHit{"[bc]", {1, 2}}));
    EXPECT_EQ(kw.matched[1], (QueryHit{"[bc]", {2, 3}}));
}

// "(a|aa)+$" on 200 'a's and a 'b' backtracks without end. find_keywords puts a message mentioning
// backtracking into errors instead of throwing, and it still returns the literal's hits.
TEST(QueryManager, CatastrophicPatternGivesAMessageNotAHang) {
    QueryManager manager({literal("a"), pattern("(a|aa)+$")});
    const std::string line = std::string(200, 'a') + "b";
    Keywords kw = manager.find_keywords(line);
    ASSERT_EQ(kw.errors.size(), 1u);
    EXPECT_NE(kw.errors[0].find("backtracking"), std::string::npos) << kw.errors[0];
    EXPECT_TRUE(kw.matched.empty());
    EXPECT_EQ(kw.found.size(), 200u);  // the literal query still works on that line

    std::vector<std::string> errors;
    std::string display, plain;
    LineReplacer replacer({pattern("(a|aa)+$")}, {"X"});
    // With an error list, apply returns false and records the message. Without one, the same
    // failure throws RegexError.
    EXPECT_FALSE(replacer.apply(line, ColorDic::empty(), display, plain, &errors));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_THROW(replacer.apply(line, ColorDic::empty(), display, plain), RegexError);
}

// highlight_line takes an AnsiLine, which holds the display line and its plain text, together with
// marks in plain positions. After a span ends, the line's own styles are replayed so the rest
// keeps its color. Found and matched each have their own closing code, so ending one leaves the
// other on.
TEST(HighlightLine, KeepsTheLineColorsIntact) {
    const ColorDic colors = ColorDic::defaults();
    struct Case {
        std::string display;
        std::vector<Query> queries;
        std::string expected;
    } cases[] = {
        {"abcd", {literal("bc")}, "a" + FOUND + "bc" + RFOUND + "d"},
        // A hit right after a sequence is marked after it, so the found color wins.
        {"x" + BLUE + "abc" + RESET,
         {literal("ab")},
         "x" + BLUE + FOUND + "ab" + RFOUND + BLUE + "c" + RESET},
        // Inside the span the found color comes back after every change of the line's styles.
        {BLUE + "ab" + BOLD + "cd" + RESET + "ef",
         {literal("bcde")},
         BLUE + "a" + FOUND + "b" + BOLD + FOUND + "cd" + RESET + FOUND + "e" + RFOUND + "f"},
        // After the span the blue resumes.
        {BLUE + "abcd" + RESET,
         {literal("bc")},
         BLUE + "a" + FOUND + "bc" + RFOUND + BLUE + "d" + RESET},
        // Found and matched overlap; each reset ends only its own color.
        {"abccd",
         {literal("bc"), pattern("c+d")},
         "a" + FOUND + "b" + MATCHED + "c" + RFOUND + "cd" + RMATCHED},
        // Empty hits: the closing code comes before the opening one at the same position.
        {"ab", {literal("")}, RFOUND + FOUND + "a" + RFOUND + FOUND + "b" + RFOUND + FOUND},
        {"\xc3\xa9t\xc3\xa9", {literal("t\xc3\xa9")}, "\xc3\xa9" + FOUND + "t\xc3\xa9" + RFOUND},
    };
    for (const Case& c : cases) {
        QueryManager manager(c.queries);
        AnsiLine line(c.display);
        Keywords kw = manager.find_keywords(line.plain());
        EXPECT_EQ(highlight_line(line, kw.marks, colors), c.expected) << c.display;
    }
}

TEST(HighlightLine, MarksBeyondTheLineStayAtItsEnd) {
    // The capital I with dot makes lower-cased positions run past the plain line.
    QueryManager manager({literal("y", true)});
    // "İ" lower-cases to two characters, so "y" sits at lower-cased position 3 although the plain
    // line has only 3 characters.
    const std::string line = "x\xc4\xb0y";
    Keywords kw = manager.find_keywords(line);
    ASSERT_EQ(kw.found.size(), 1u);
    EXPECT_EQ(kw.found[0].interval, (Interval{3, 4}));
    // The marks at 3 and 4 lie past the end, so both codes are appended after the whole line.
    EXPECT_EQ(highlight_line(line, kw.marks, ColorDic::defaults()), line + FOUND + RFOUND);
}

TEST(HighlightPlainBytes, GivesTheSameLineAsTheCharacterRoute) {
    // Lines without escape sequences: marks at byte offsets, inserted straight into the line,
    // must give what the character positions give through the general route.
    const ColorDic colors = ColorDic::defaults();
    // Every set must allow the byte route. A case-ignoring pattern qualifies, but a case-ignoring
    // literal does not, as the last check shows.
    const std::vector<std::vector<Query>> query_sets = {
        {literal("the")},
        {literal("aa")},
        {literal("")},
        {literal("\xc3\xa9"), pattern("t.")},
        {pattern("[\\x{e9}\\x{65e5}]+"), literal("ab")},
        {pattern("(?=b)"), literal("b")},
        {pattern("b", true), literal("bc")},
    };
    const std::string alphabet[] = {
        "a", "b", "c", "t", "h", "e", " ", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x98\x80"};
    // A fixed seed keeps the 400 random lines per set the same on every run. Each line has up to
    // 23 symbols taken from characters of one to four bytes.
    std::mt19937 next(12345);
    for (const auto& queries : query_sets) {
        QueryManager manager(queries);
        ASSERT_TRUE(manager.finds_bytes());
        // These objects are reused for every line, so the test relies on each call replacing what
        // the previous line left.
        Keywords by_chars;
        Keywords by_bytes;
        std::string highlighted;
        for (int n = 0; n < 400; ++n) {
            std::string line;
            const std::size_t length = next() % 24;
            for (std::size_t k = 0; k < length; ++k) line += alphabet[next() % std::size(alphabet)];
            manager.find_keywords(line, by_chars);
            manager.find_keyword_bytes(line, by_bytes);
            EXPECT_EQ(by_chars.has_hits(), by_bytes.has_hits()) << line;
            highlight_plain_bytes(line, by_bytes.marks, colors, highlighted);
            EXPECT_EQ(highlighted, highlight_line(line, by_chars.marks, colors)) << line;
        }
    }
    EXPECT_FALSE(QueryManager({literal("x", true)}).finds_bytes());
}

// --- cutting ---------------------------------------------------------------------------------

TEST(CutLine, KeepsEveryCharacterInItsColor) {
    // cut_line slices the plain characters with start, stop and step, then writes each character
    // after the styles active at it. Reversing RED + "ab" + RESET + "cd" gives "dc" + RED + "ba" +
    // RESET. "c" after RED then BLUE is written with both sequences, and a RESET closes output
    // that ends styled. A start beyond the end gives an empty line, and a step of 0 throws.
    const std::string red_ab = RED + "ab" + RESET + "cd";
    struct Case {
        std::string line;
        Slice slice;
        std::string expected;
    } cases[] = {
        {red_ab, {0, 2, std::nullopt}, RED + "ab" + RESET},
        {red_ab, {std::nullopt, std::nullopt, -1}, "dc" + RED + "ba" + RESET},
        {red_ab, {2, std::nullopt, std::nullopt}, "cd"},
        {"a" + RED + "b" + BLUE + "c",
         {0, 3, std::nullopt},
         "a" + RED + "b" + RED + BLUE + "c" + RESET},
        {"abcd", {1, 3, std::nullopt}, "bc"},
        {"h\xc3\xa9llo", {1, std::nullopt, std::nullopt}, "\xc3\xa9llo"},
        {"h\xc3\xa9llo", {std::nullopt, std::nullopt, 2}, "hlo"},
        {"h\xc3\xa9llo", {std::nullopt, std::nullopt, -2}, "olh"},
        {BLUE + "\xc3\xa9" + RESET + "x",
         {std::nullopt, std::nullopt, -1},
         "x" + BLUE + "\xc3\xa9" + RESET},
        {"ab", {5, std::nullopt, std::nullopt}, ""},
        {"", {std::nullopt, std::nullopt, std::nullopt}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cut_line(c.line, c.slice, RESET), c.expected) << c.line;
    EXPECT_THROW(cut_line("abc", {std::nullopt, std::nullopt, 0}, RESET), VelmoraError);
}

// --- large lines -----------------------------------------------------------------------------

TEST(LargeLines, SeveralMegabytesStayLinear) {
    // 4 MB of text with a color change every 1000 characters and three hits.
    std::string line;
    // The line has 4000 blocks, each with one sequence and 1000 'x's, and "needle" after blocks 1,
    // 2000 and 3999. That makes 4,000,018 plain characters. The first hit is at 2000, after the
    // two blocks of 'x's before it.
    line.reserve(4'500'000);
    for (int block = 0; block < 4000; ++block) {
        line += (block % 2 ? BLUE : RESET);
        line += std::string(1000, 'x');
        if (block == 1 || block == 2000 || block == 3999) line += "needle";
    }
    AnsiLine layout(line);
    EXPECT_EQ(layout.plain().size(), 4000u * 1000 + 18);
    QueryManager manager({literal("needle"), pattern("ne+dle")});
    Keywords kw = manager.find_keywords(layout.plain());
    ASSERT_EQ(kw.found.size(), 3u);
    EXPECT_EQ(kw.found[0].interval, (Interval{2000, 2006}));
    EXPECT_EQ(kw.matched.size(), 3u);
    std::string highlighted = highlight_line(layout, kw.marks, ColorDic::defaults());
    EXPECT_EQ(remove_ansi_codes_from_line(highlighted), layout.plain());

    // An empty query hits every position of a 1 MB line.
    std::string plain(1'000'000, 'y');
    QueryManager everywhere({literal("")});
    Keywords all = everywhere.find_keywords(plain);
    // An empty query on n characters hits n + 1 positions, and each hit adds an opening and a
    // closing mark.
    EXPECT_EQ(all.found.size(), plain.size() + 1);
    EXPECT_EQ(all.marks.size(), 2 * (plain.size() + 1));

    std::vector<Query> queries{literal("needle")};
    auto [display, replaced] =
        replace_queries_in_line(line, queries, {"pin"}, ColorDic::defaults());
    // Three 6-character needles become 3-character "pin"s, which is 9 characters fewer than the
    // plain line.
    EXPECT_EQ(replaced.size(), 4000u * 1000 + 9);
    EXPECT_EQ(remove_ansi_codes_from_line(display), replaced);
    std::string cut = cut_line(line, {std::nullopt, std::nullopt, -1}, RESET);
    // Reversing keeps every character, so only the order and the sequences change.
    EXPECT_EQ(remove_ansi_codes_from_line(cut).size(), layout.plain().size());
}

TEST(LargeLines, StylesThatNeverResetStayLinear) {
    // "\x1b[m" is no reset_all: every sequence adds to the active styles. 50000 of them must not
    // cost memory per position in proportion to the styles seen so far.
    std::string line;
    // Each "\x1b[m" is 3 bytes, so after 50000 of them the active styles are 150000 bytes long.
    for (int i = 0; i < 50000; ++i) line += "y\x1b[m";
    line += "x";
    StyleMap styles = build_ansi_restore(RESET, line);
    EXPECT_EQ(styles.at(50000).size(), 50000u * 3);
    EXPECT_EQ(styles.at(1).size(), 3u);
    QueryManager manager({literal("yx")});
    AnsiLine layout(line);
    Keywords kw = manager.find_keywords(layout.plain());
    std::string highlighted = highlight_line(layout, kw.marks, ColorDic::defaults());
    // The expected size allows two FOUND codes, one RFOUND and one replay of all 50000 accumulated
    // sequences.
    EXPECT_EQ(highlighted.size(), line.size() + 2 * FOUND.size() + RFOUND.size() + 50000u * 3);
}

}  // namespace
}  // namespace velmora
