// The diff engine: sequence matcher, line differ and the rows read from its output. Table tests
// of the cases that decide what a user sees, then a differential test against
// diff_engine_reference.py, a second implementation of the same rules in Python.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "service/diff/difflib_parser.hpp"
#include "service/diff/line_differ.hpp"
#include "service/diff/sequence_matcher.hpp"
#include "service/io/subprocess.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf32.hpp"

namespace velmora {
namespace {

using Lines = std::vector<std::string>;

// Gives readable names in failure messages and the same names the reference writes in its JSON.
// "?" covers values outside the four kinds.
std::string kind_name(DifflibID id) {
    switch (id) {
        case DifflibID::EQUAL:
            return "EQUAL";
        case DifflibID::INSERT:
            return "INSERT";
        case DifflibID::DELETE:
            return "DELETE";
        case DifflibID::CHANGED:
            return "CHANGED";
    }
    return "?";
}

// "-" marks absent positions and "[]" marks present but empty ones, so the two cases stay distinct
// in expectations; [3,6,9] prints as "[3,6,9]".
std::string positions_text(const std::optional<std::vector<int>>& positions) {
    if (!positions) return "-";
    std::string text = "[";
    for (std::size_t k = 0; k < positions->size(); ++k) {
        if (k > 0) text += ',';
        text += std::to_string((*positions)[k]);
    }
    return text + "]";
}

// One row as "KIND lineno|line1|line2 changes1 changes2"; changes print "-" when absent.
std::string describe(const DifflibItem& row) {
    return kind_name(row.code) + " " + row.lineno + "|" + row.line1 + "|" + row.line2 + " " +
           positions_text(row.changes1) + " " + positions_text(row.changes2);
}

// Describes every row of the parser's output, in order.
std::vector<std::string> describe_rows(const DifflibParser& parser) {
    std::vector<std::string> rows;
    for (const DifflibItem& row : parser.get_diff()) rows.push_back(describe(row));
    return rows;
}

// Turns a brace list into a vector, so that table entries can be written as ids({9, 7}).
std::vector<std::uint32_t> ids(std::initializer_list<std::uint32_t> values) { return values; }

// --- Sequence matcher -------------------------------------------------------------------------

TEST(SequenceMatcher, RatiosAndOpcodesOfSmallSequences) {
    // ratio is 2*M/T, where M is the number of matched elements and T the total length.
    // quick_ratio counts common elements regardless of order, and real_quick_ratio uses only the
    // lengths, 2*min/(la+lb). For "abcd" and "bcde", M = 3 and T = 8, so the ratio is 0.75, while
    // real_quick is 2*4/8 = 1.0. Two empty sequences give 1.0.
    struct Case {
        std::u32string a, b;
        double ratio, quick, real_quick;
        std::vector<Opcode> opcodes;
    } cases[] = {
        {U"", U"", 1.0, 1.0, 1.0, {}},
        {U"abc", U"", 0.0, 0.0, 0.0, {{OpTag::DELETE, 0, 3, 0, 0}}},
        {U"", U"ab", 0.0, 0.0, 0.0, {{OpTag::INSERT, 0, 0, 0, 2}}},
        {U"abcd",
         U"bcde",
         0.75,
         0.75,
         1.0,
         {{OpTag::DELETE, 0, 1, 0, 0}, {OpTag::EQUAL, 1, 4, 0, 3}, {OpTag::INSERT, 4, 4, 3, 4}}},
        // Crossed: the block found first (in a) wins, the other letter is left over.
        {U"ab",
         U"ba",
         0.5,
         1.0,
         1.0,
         {{OpTag::INSERT, 0, 0, 0, 1}, {OpTag::EQUAL, 0, 1, 1, 2}, {OpTag::DELETE, 1, 2, 2, 2}}},
        {U"abcDefghiJkl",
         U"abcdefGhijkl",
         0.75,
         0.75,
         1.0,
         {{OpTag::EQUAL, 0, 3, 0, 3},
          {OpTag::REPLACE, 3, 4, 3, 4},
          {OpTag::EQUAL, 4, 6, 4, 6},
          {OpTag::REPLACE, 6, 7, 6, 7},
          {OpTag::EQUAL, 7, 9, 7, 9},
          {OpTag::REPLACE, 9, 10, 9, 10},
          {OpTag::EQUAL, 10, 12, 10, 12}}},
        // Of two equally long blocks the one earlier in a is taken.
        {U"xyQxy",
         U"xy",
         4.0 / 7.0,
         4.0 / 7.0,
         4.0 / 7.0,
         {{OpTag::EQUAL, 0, 2, 0, 2}, {OpTag::DELETE, 2, 5, 2, 2}}},
    };
    // SCOPED_TRACE names the failing pair in every expectation below.
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.a) + " / " + to_utf8(c.b));
        CharMatcher m(c.a, c.b);
        EXPECT_EQ(m.ratio(), c.ratio);
        EXPECT_EQ(m.quick_ratio(), c.quick);
        EXPECT_EQ(m.real_quick_ratio(), c.real_quick);
        EXPECT_EQ(m.get_opcodes(), c.opcodes);
    }
}

// In a second sequence of 200 or more elements, an element seen more than len/100 + 1 times
// cannot start a block, but a block may grow over it.
TEST(SequenceMatcher, PopularElementsOnlyJoinBlocksFoundElsewhere) {
    // Builds a sequence of `length` elements: 1, 7, 2, then distinct fillers from 100, then
    // sevens-1 more 7s, for `sevens` 7s in all. At length 200 the limit is 200/100 + 1 = 3, so
    // four 7s are popular and three are not.
    auto second = [](std::size_t length, std::size_t sevens) {
        std::vector<std::uint32_t> b{1, 7, 2};
        for (std::uint32_t k = 100; b.size() < length - (sevens - 1); ++k) b.push_back(k);
        for (std::size_t k = 1; k < sevens; ++k) b.push_back(7);
        return b;
    };
    // Each block is {start in a, start in b, size}. The list ends with the sentinel {len(a),
    // len(b), 0}.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> a, b;
        std::vector<MatchingBlock> blocks;
    } cases[] = {
        {"4 of 200 is popular: no block", ids({9, 7}), second(200, 4), {{2, 200, 0}}},
        {"3 of 200 is not popular", ids({9, 7}), second(200, 3), {{1, 1, 1}, {2, 200, 0}}},
        {"4 of 199: no popular rule below 200",
         ids({9, 7}),
         second(199, 4),
         {{1, 1, 1}, {2, 199, 0}}},
        {"grows over the popular element",
         ids({1, 7, 2}),
         second(200, 4),
         {{0, 0, 3}, {3, 200, 0}}},
        {"grows from the range's corner",
         ids({7, 9}),
         second(200, 4) /* b[0] is 1 */,
         {{2, 200, 0}}},
    };
    cases[4].b[0] = 7;  // now a[0] == b[0]: the empty match at (0, 0) grows over it
    // b[0] is now a fifth 7, which is still popular, yet the block {0, 0, 1} appears.
    cases[4].blocks = {{0, 0, 1}, {2, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // LineMatcher works on integer ids, the form lines take once numbered.
        LineMatcher m(c.a, c.b);
        EXPECT_EQ(m.get_matching_blocks(), c.blocks);
    }
}

// --- Line differ ------------------------------------------------------------------------------

TEST(CustomDiffer, MarksChangedCharactersUnderTheirLines) {
    // The output follows ndiff: "- ", "+ " and "  " prefixes, plus "? " guide lines that mark
    // replaced (^), added (+) and removed (-) characters. A guide line appears only under a line
    // that has marks. In the first case 9 of 12 characters match on each side, so the ratio is
    // 18/24 = 0.75, which is exactly the cutoff and still pairs.
    struct Case {
        Lines a, b;
        std::vector<std::string> output;
    } cases[] = {
        {{"abcDefghiJkl"},
         {"abcdefGhijkl"},
         {"- abcDefghiJkl", "?    ^  ^  ^", "+ abcdefGhijkl", "?    ^  ^  ^"}},
        {{"hello world"},
         {"hello world!!"},
         {"- hello world", "+ hello world!!", "?            ++"}},
        {{"hello world!!"},
         {"hello world"},
         {"- hello world!!", "?            --", "+ hello world"}},
        {{"same", "old line here"},
         {"same", "old lines here"},
         {"  same", "- old line here", "+ old lines here", "?         +"}},
    };
    for (const Case& c : cases) {
        // The views refer to the strings in c, which outlive the compare call.
        std::vector<std::string_view> a(c.a.begin(), c.a.end());
        std::vector<std::string_view> b(c.b.begin(), c.b.end());
        EXPECT_EQ(CustomDiffer(0.74, 0.75).compare(a, b), c.output);
    }
}

// --- Rows -------------------------------------------------------------------------------------

struct RowCase {
    const char* what;
    Lines a, b;
    double best_ratio, cutoff;
    std::vector<std::string> rows;
};

// The case name is attached to every failure of the comparison.
void expect_rows(const RowCase& c) {
    SCOPED_TRACE(c.what);
    DifflibParser parser(c.a, c.b, c.best_ratio, c.cutoff);
    EXPECT_EQ(describe_rows(parser), c.rows);
}

// A paired line becomes one CHANGED row with the 0-based positions of its differing characters on
// each side. An unpaired line becomes DELETE, numbered and with an empty second side, or INSERT,
// with a blank number. The overview setting (-0.01, 0.0) pairs even dissimilar lines, and a cutoff
// of 1.0 pairs none that differ.
TEST(DifflibParser, RowsOfReplacedBlocks) {
    const RowCase cases[] = {
        {"changed letters are the change positions",
         {"abcDefghiJkl"},
         {"abcdefGhijkl"},
         0.74,
         0.75,
         {"CHANGED 1|abcDefghiJkl|abcdefGhijkl [3,6,9] [3,6,9]"}},
        {"a ratio just below the cutoff does not pair",
         {"abcDefghiJkl"},
         {"abcdefGhijkl"},
         0.75,
         0.76,
         {"DELETE 1|abcDefghiJkl| - -", "INSERT  ||abcdefGhijkl - -"}},
        {"characters added at the end only",
         {"hello world"},
         {"hello world!!"},
         0.74,
         0.75,
         {"CHANGED 1|hello world|hello world!! [] [11,12]"}},
        {"characters removed at the end only",
         {"hello world!!"},
         {"hello world"},
         0.74,
         0.75,
         {"CHANGED 1|hello world!!|hello world [11,12] []"}},
        {"plain replacement: shorter second side first",
         {"a", "b"},
         {"x"},
         0.74,
         0.75,
         {"INSERT  ||x - -", "DELETE 1|a| - -", "DELETE 2|b| - -"}},
        {"plain replacement: otherwise deletions first",
         {"a"},
         {"x", "y"},
         0.74,
         0.75,
         {"DELETE 1|a| - -", "INSERT  ||x - -", "INSERT  ||y - -"}},
        {"plain replacement of equal sizes",
         {"a", "b"},
         {"x", "y"},
         0.74,
         0.75,
         {"DELETE 1|a| - -", "DELETE 2|b| - -", "INSERT  ||x - -", "INSERT  ||y - -"}},
        // Crossed 2x2 block with equal ratios (0.8): the second text's line is the outer loop,
        // so wxyz1/wxyz2 (found at b[0]) wins over abcd1/abcd2.
        {"ties go to the first pair, second text outer",
         {"abcd1", "wxyz1"},
         {"wxyz2", "abcd2"},
         0.74,
         0.75,
         {"DELETE 1|abcd1| - -", "CHANGED 2|wxyz1|wxyz2 [4] [4]", "INSERT  ||abcd2 - -"}},
        {"the best pair first, then the lines before and after it",
         {"alpha one", "beta two", "gamma three"},
         {"alpha one!", "beta two!", "gamma three!"},
         0.74,
         0.75,
         {"CHANGED 1|alpha one|alpha one! [] [9]", "CHANGED 2|beta two|beta two! [] [8]",
          "CHANGED 3|gamma three|gamma three! [] [11]"}},
        {"the overview pairs dissimilar lines too",
         {"abc", "q"},
         {"xyz"},
         -0.01,
         0.0,
         {"CHANGED 1|abc|xyz [0,1,2] [0,1,2]", "DELETE 2|q| - -"}},
        {"a cutoff of 1.0 pairs nothing that differs",
         {"abcdefgh1"},
         {"abcdefgh2"},
         0.99,
         1.0,
         {"DELETE 1|abcdefgh1| - -", "INSERT  ||abcdefgh2 - -"}},
    };
    for (const RowCase& c : cases) expect_rows(c);
}

// The number field is as wide as the largest line number: with 10 lines, "1" is written " 1", and
// an inserted row's number is two blanks.
TEST(DifflibParser, EmptySidesAndLineNumbers) {
    const RowCase cases[] = {
        {"two empty texts", {}, {}, 0.74, 0.75, {}},
        {"empty first text", {}, {"x", "y"}, 0.74, 0.75, {"INSERT  ||x - -", "INSERT  ||y - -"}},
        {"empty second text", {"x", ""}, {}, 0.74, 0.75, {"DELETE 1|x| - -", "DELETE 2|| - -"}},
        {"an empty line against a line",
         {""},
         {"x"},
         0.74,
         0.75,
         {"DELETE 1|| - -", "INSERT  ||x - -"}},
        {"line numbers right-aligned, inserted rows blank",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"1", "new", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         0.74,
         0.75,
         {"EQUAL  1|1|1 - -", "INSERT   ||new - -", "EQUAL  2|2|2 - -", "EQUAL  3|3|3 - -",
          "EQUAL  4|4|4 - -", "EQUAL  5|5|5 - -", "EQUAL  6|6|6 - -", "EQUAL  7|7|7 - -",
          "EQUAL  8|8|8 - -", "EQUAL  9|9|9 - -", "EQUAL 10|10|10 - -"}},
    };
    for (const RowCase& c : cases) expect_rows(c);
}

TEST(DifflibParser, CountsAndLastLineNumber) {
    // last_lineno is the number of the first text's last line.
    DifflibParser same({"a", "b", "c"}, {"a", "b", "c"});
    EXPECT_EQ(same.count_equal(), 3u);
    EXPECT_EQ(same.last_lineno(), 3u);

    // A default parser has no rows, and every count is zero.
    DifflibParser empty;
    EXPECT_TRUE(empty.get_diff().empty());
    EXPECT_EQ(empty.count_equal() + empty.count_insert() + empty.count_delete() +
                  empty.count_changed() + empty.last_lineno(),
              0u);

    // "keep" is equal, "new" inserted, "gone" deleted, and the two twelve-letter lines are paired
    // as changed.
    DifflibParser mixed({"keep", "abcDefghiJkl", "gone"}, {"new", "keep", "abcdefGhijkl"});
    EXPECT_EQ(mixed.count_equal(), 1u);
    EXPECT_EQ(mixed.count_insert(), 1u);
    EXPECT_EQ(mixed.count_delete(), 1u);
    EXPECT_EQ(mixed.count_changed(), 1u);
    EXPECT_EQ(mixed.last_lineno(), 3u);

    // With an empty first text there is no line number: last_lineno is 0 and the inserted row's
    // number is a single blank.
    DifflibParser only_new({}, {"x"});
    EXPECT_EQ(only_new.last_lineno(), 0u);
    EXPECT_EQ(only_new.get_diff()[0].lineno, " ");
}

// An identical line inside a replaced block (here: popular in a long second text, so the line
// matcher cannot use it) splits the block when no pair is similar enough.
TEST(DifflibParser, IdenticalLineSynchronisesABlockWithoutSimilarPairs) {
    // "same" appears four times in b, more than 202/100 + 1 = 3, so it is popular and cannot
    // anchor a block.
    Lines a{"aaaa", "same", "bbbb"};
    Lines b{"cccc", "same", "dddd", "same", "same", "same"};
    // The filler brings b to 202 lines, since the popular rule applies only from 200 elements on.
    for (int k = 0; b.size() < 202; ++k) b.push_back("line " + std::to_string(k));
    DifflibParser parser(a, b);
    std::vector<std::string> rows = describe_rows(parser);
    // Only the first six rows are checked, up to where the synchronised lines end.
    rows.resize(6);
    EXPECT_EQ(rows, (std::vector<std::string>{"DELETE 1|aaaa| - -", "INSERT  ||cccc - -",
                                              "EQUAL 2|same|same - -", "DELETE 3|bbbb| - -",
                                              "INSERT  ||dddd - -", "INSERT  ||same - -"}));
    // Every line of b except the one synchronised "same" is inserted: 202 - 1 = 201.
    EXPECT_EQ(parser.count_insert(), 201u);
}

// Up to 40,000 pairs the block is searched for its best pairs; beyond, the k-th lines face
// each other. The texts are shifted by one line, so the exact search pairs line k of the first
// with line k + 1 of the second, and the positional pairing pairs nothing.
TEST(DifflibParser, HugeBlocksPairByPosition) {
    // The fixed seed gives the same random words on every run.
    std::mt19937 rng(7);
    auto word = [&rng] {
        std::string w;
        for (int k = 0; k < 12; ++k) w.push_back(static_cast<char>('a' + rng() % 26));
        return w;
    };
    // With 200 lines the block has 200*200 = 40,000 pairs, within the limit, so each word pairs
    // with its "!" copy: 199 changed lines. With 201 lines it has 40,401 pairs, so lines pair by
    // position and the shifted texts pair nothing.
    for (std::size_t lines : {200u, 201u}) {
        Lines a{"zzzz"};
        Lines b;
        while (a.size() < lines) {
            std::string line = word();
            a.push_back(line);
            b.push_back(line + "!");
        }
        // "qqqq" gives b as many lines as a, so the block has lines*lines pairs.
        b.push_back("qqqq");
        DifflibParser parser(a, b);
        if (lines * lines <= CustomDiffer::EXACT_PAIR_LIMIT) {
            EXPECT_EQ(parser.count_changed(), lines - 1);
        } else {
            EXPECT_EQ(parser.count_changed(), 0u);
            EXPECT_EQ(describe(parser.get_diff()[0]), "DELETE   1|zzzz| - -");
            EXPECT_EQ(describe(parser.get_diff()[1]), "INSERT    ||" + b[0] + " - -");
        }
        // No line is identical, since every b line ends with "!" or is "qqqq".
        EXPECT_EQ(parser.count_equal(), 0u);
    }

    // Identical and similar k-th lines, and the surplus of the longer side.
    Lines a;
    Lines b;
    for (int k = 0; k < 205; ++k) {
        a.push_back(k % 3 == 0 ? "common" : "left line " + std::to_string(k));
        b.push_back(k % 3 == 0 ? "common" : "left line " + std::to_string(k) + "x");
    }
    b.push_back("surplus");
    a[0] = "starts differently";  // keeps the popular "common" from matching at the corner
    a[4] = "abcDefghiJkl";        // a ratio of exactly 0.75 still pairs
    b[4] = "abcdefGhijkl";
    DifflibParser parser(a, b);
    const std::vector<DifflibItem>& rows = parser.get_diff();
    ASSERT_EQ(rows.size(), 207u);
    EXPECT_EQ(describe(rows[0]), "DELETE   1|starts differently| - -");
    EXPECT_EQ(describe(rows[2]), "CHANGED   2|left line 1|left line 1x [] [11]");
    EXPECT_EQ(describe(rows[4]), "EQUAL   4|common|common - -");
    EXPECT_EQ(describe(rows[5]), "CHANGED   5|abcDefghiJkl|abcdefGhijkl [3,6,9] [3,6,9]");
    EXPECT_EQ(describe(rows[206]), "INSERT    ||surplus - -");
}

// Each character that would not take exactly one column is shown as U+FFFD, and a tab as one
// blank, so change positions line up with the displayed text.
TEST(DifflibParser, NormalisesTabsAndSpecialCharacters) {
    const std::string shown = "\xEF\xBF\xBD";  // U+FFFD
    const std::string wide = "\xE6\x97\xA5";   // U+65E5, East Asian Width W
    struct Case {
        std::string line, shown;
    } texts[] = {
        {"a\tb", "a b"},
        {"a\x01z\x7f", "a" + shown + "z" + shown},  // Cc
        {"caf\xC3\xA9", "caf\xC3\xA9"},             // precomposed e-acute stays
        {"cafe\xCC\x81", "cafe" + shown},           // combining acute (Mn)
        {wide + wide, shown + shown},               // wide
        {"a\xE2\x80\x8Bz", "a" + shown + "z"},      // zero-width space (Cf)
        {"\xF0\x9F\x98\x80!", shown + "!"},         // emoji
        {std::string("\xFF") + "a", shown + "a"},   // malformed byte
    };
    // The input is streamed into the expectation to identify the case.
    for (const Case& c : texts) EXPECT_EQ(normalize_diff_text(c.line), c.shown) << c.line;

    // A tab and a blank both show as a blank, yet they still differ at position 3. Comparison uses
    // the original characters, and only the display text is normalised.
    const RowCase cases[] = {
        {"a tab is one blank and one position",
         {"abc\tdef"},
         {"abc def"},
         0.74,
         0.75,
         {"CHANGED 1|abc def|abc def [3] [3]"}},
        {"a short tab line pairs in the overview",
         {"a\tb"},
         {"a b"},
         -0.01,
         0.0,
         {"CHANGED 1|a b|a b [1] [1]"}},
        {"wide characters keep their positions",
         {wide + wide + wide + "a"},
         {wide + wide + wide + "b"},
         0.74,
         0.75,
         {"CHANGED 1|" + shown + shown + shown + "a|" + shown + shown + shown + "b [3] [3]"}},
    };
    for (const RowCase& c : cases) expect_rows(c);
}

// The viewer splits files with split_lines: every kind of line end compares equal.
TEST(DifflibParser, LineEndsDoNotMatterAfterSplitting) {
    const std::string reference = "one\ntwo\nthree\n";
    const char* variants[] = {
        "one\r\ntwo\r\nthree\r\n",
        "one\rtwo\rthree\r",
        "one\ntwo\nthree",
        "one\r\ntwo\nthree",
        "one\vtwo\fthree",
        "one\x1ctwo\x1dthree\x1e",
        "one\xC2\x85two\xE2\x80\xA8three\xE2\x80\xA9",
    };
    // Each variant below must split into the same three lines, with the line ends removed.
    std::vector<std::string_view> left = split_lines(reference);
    for (const char* variant : variants) {
        std::vector<std::string_view> right = split_lines(variant);
        DifflibParser parser(left, right);
        // PrintToString makes the control characters in the variant readable in the message.
        EXPECT_EQ(parser.count_equal(), 3u) << testing::PrintToString(std::string(variant));
        EXPECT_EQ(parser.get_diff().size(), 3u);
    }
}

// A row's similarity is 100 minus the mean of its two sides' changed percentages: 3 of 12 on each
// side gives 75. EQUAL rows give 100 and DELETE rows give 0. similarity1 averages the first text's
// three rows as fractions, and similarity2 divides the same sum by the second text's two lines.
TEST(DifflibParser, Similarities) {
    DifflibParser parser({"abcDefghiJkl", "same", "gone"}, {"abcdefGhijkl", "same"});
    const std::vector<DifflibItem>& rows = parser.get_diff();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(row_similarity(rows[0]), 75.0);
    EXPECT_EQ(row_similarity(rows[1]), 100.0);
    EXPECT_EQ(row_similarity(rows[2]), 0.0);
    EXPECT_DOUBLE_EQ(parser.similarity1(), (1.0 + 9.0 / 12.0) / 3.0);
    EXPECT_DOUBLE_EQ(parser.similarity2(), (1.0 + 9.0 / 12.0) / 2.0);
    EXPECT_EQ(DifflibParser().similarity1(), 0.0);

    // Characters only added: no change on the left, 2 of 13 on the right.
    DifflibParser grown({"hello world"}, {"hello world!!"});
    // 0 of 11 changed on the left and 2 of 13 on the right give 100 - (0 + 15.38)/2, about 92.3.
    EXPECT_DOUBLE_EQ(row_similarity(grown.get_diff()[0]), 100.0 - (0.0 + 200.0 / 13.0) / 2.0);
}

// --- Differential test against the Python reference -------------------------------------------

class CaseMaker {
  public:
    // A fixed seed gives the same case list on every run, so reported case numbers stay valid.
    explicit CaseMaker(unsigned seed) : rng_(seed) {}

    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Small alphabets produce many repeats, so matches and ties are frequent.
    std::vector<std::uint32_t> symbols(int length, int alphabet) {
        std::vector<std::uint32_t> s;
        for (int k = 0; k < length; ++k)
            s.push_back(static_cast<std::uint32_t>(pick(0, alphabet - 1)));
        return s;
    }

    // A long sequence: a few symbols are frequent enough to be popular, the rest are rare.
    std::vector<std::uint32_t> long_symbols(int length) {
        std::vector<std::uint32_t> s;
        for (int k = 0; k < length; ++k) {
            s.push_back(static_cast<std::uint32_t>(chance(30) ? pick(0, 3) : pick(10, 400)));
        }
        return s;
    }

    // Applies `edits` random insertions, deletions or replacements. `at` may equal the size, so an
    // insertion can append, while a deletion or replacement there is skipped. An empty sequence
    // always gets an insertion, and fresh supplies each new element.
    template <typename Seq, typename Fresh>
    Seq mutate(const Seq& s, int edits, Fresh fresh) {
        Seq out = s;
        for (int e = 0; e < edits; ++e) {
            int at = pick(0, static_cast<int>(out.size()));
            int action = pick(0, 2);
            if (action == 0 || out.empty()) {
                out.insert(out.begin() + at, fresh());
            } else if (at < static_cast<int>(out.size())) {
                if (action == 1) {
                    out.erase(out.begin() + at);
                } else {
                    out[at] = fresh();
                }
            }
        }
        return out;
    }

    std::u32string chars(int length, std::u32string_view pool) {
        std::u32string s;
        for (int k = 0; k < length; ++k)
            s.push_back(pool[pick(0, static_cast<int>(pool.size()) - 1)]);
        return s;
    }

    // A line of 0 to 6 words, possibly empty. Tabs, non-ASCII words and a combining sequence
    // exercise the normalisation.
    std::string line() {
        static const char* words[] = {"int",      "x",   "return",      "if",
                                      "(a)",      "{",   "}",           "foo",
                                      "bar",      "baz", "=",           "+",
                                      "1",        "\t",  "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                      "e\xCC\x81"};
        std::string text;
        for (int n = pick(0, 6); n > 0; --n) {
            if (!text.empty()) text += ' ';
            text += words[pick(0, 16)];
        }
        return text;
    }

    // Edits work on code points, so no UTF-8 sequence is split. The optional "!!" covers changes
    // only at the end of a line.
    std::string edit_line(const std::string& text) {
        static const std::u32string pool = U"abcxyz \t!\u00e9\u65e5";
        std::u32string chars = to_u32(text);
        chars = mutate(chars, pick(1, 3),
                       [&] { return pool[pick(0, static_cast<int>(pool.size()) - 1)]; });
        if (chance(20)) chars += U"!!";
        return to_utf8(chars);
    }

    // The second text from the first: lines kept, edited, dropped or added.
    Lines edit_lines(const Lines& a, int keep_percent) {
        Lines b;
        for (const std::string& text : a) {
            if (chance(10)) b.push_back(line());
            int roll = pick(1, 100);
            if (roll <= keep_percent) {
                b.push_back(text);
            } else if (roll <= keep_percent + (100 - keep_percent) * 2 / 3) {
                b.push_back(edit_line(text));
            }  // else dropped
        }
        if (chance(10)) b.push_back(line());
        return b;
    }

  private:
    std::mt19937 rng_;
};

// Each opcode is written as [tag name, a1, a2, b1, b2].
nlohmann::json opcodes_json(const std::vector<Opcode>& ops) {
    nlohmann::json list = nlohmann::json::array();
    for (const Opcode& op : ops) list.push_back({op_tag_name(op.tag), op.a1, op.a2, op.b1, op.b2});
    return list;
}

// The ratios are doubles compared for equality with the reference's values.
template <typename Symbol>
nlohmann::json matcher_json(SequenceMatcher<Symbol>& m) {
    return {{"ratio", m.ratio()},
            {"quick", m.quick_ratio()},
            {"real_quick", m.real_quick_ratio()},
            {"ops", opcodes_json(m.get_opcodes())}};
}

// Records, for one setting, the differ's text output, each row as [kind, line1, line2, lineno,
// changes1, changes2] with null for absent changes, and the four counts with last_lineno.
nlohmann::json differ_json(const Lines& a, const Lines& b, double best_ratio, double cutoff) {
    std::vector<std::string_view> av(a.begin(), a.end());
    std::vector<std::string_view> bv(b.begin(), b.end());
    DifflibParser parser(a, b, best_ratio, cutoff);
    nlohmann::json rows = nlohmann::json::array();
    for (const DifflibItem& row : parser.get_diff()) {
        auto changes = [](const std::optional<std::vector<int>>& c) {
            return c ? nlohmann::json(*c) : nlohmann::json(nullptr);
        };
        rows.push_back({kind_name(row.code), row.line1, row.line2, row.lineno,
                        changes(row.changes1), changes(row.changes2)});
    }
    return {{"out", CustomDiffer(best_ratio, cutoff).compare(av, bv)},
            {"rows", rows},
            {"counts",
             {parser.count_equal(), parser.count_insert(), parser.count_delete(),
              parser.count_changed(), parser.last_lineno()}}};
}

// input is sent to the reference as one JSON line, and actual is the C++ result that the
// reference's answer must equal.
struct DifferentialCase {
    nlohmann::json input;
    nlohmann::json actual;
};

// "t" names the kind of case ("m" for a matcher), so that the reference knows how to treat it.
void add_matcher_case(std::vector<DifferentialCase>& cases, const std::vector<std::uint32_t>& a,
                      const std::vector<std::uint32_t>& b) {
    LineMatcher m(a, b);
    cases.push_back({{{"t", "m"}, {"a", a}, {"b", b}}, matcher_json(m)});
}

void add_matcher_case(std::vector<DifferentialCase>& cases, const std::u32string& a,
                      const std::u32string& b) {
    CharMatcher m(a, b);
    // Characters are sent as UTF-8 text.
    cases.push_back({{{"t", "m"}, {"a", to_utf8(a)}, {"b", to_utf8(b)}}, matcher_json(m)});
}

// The viewer's settings: cutoff 0.75, the overview's 0.0, and the strictest 1.0.
void add_differ_cases(std::vector<DifferentialCase>& cases, const Lines& a, const Lines& b) {
    // Each pair is {best_ratio, cutoff}.
    const double settings[][2] = {{0.74, 0.75}, {-0.01, 0.0}, {0.99, 1.0}};
    for (const auto& [best_ratio, cutoff] : settings) {
        cases.push_back({{{"t", "d"}, {"a", a}, {"b", b}, {"best", best_ratio}, {"cutoff", cutoff}},
                         differ_json(a, b, best_ratio, cutoff)});
    }
}

// The case list holds 1000 + 40 + 600 + 30 matcher cases and (450 + 12 + 15 + 3) * 3 differ cases,
// 3110 in all.
std::vector<DifferentialCase> make_cases() {
    std::vector<DifferentialCase> cases;
    CaseMaker make(20240611);

    for (int n = 0; n < 1000; ++n) {
        int alphabet = make.pick(1, 6);
        auto a = make.symbols(make.pick(0, 25), alphabet);
        // Half the time b is a light edit of a, so long common blocks occur. Otherwise b is
        // unrelated to a.
        auto b = make.chance(50)
                     ? make.mutate(a, make.pick(1, 4), [&] { return make.symbols(1, alphabet)[0]; })
                     : make.symbols(make.pick(0, 25), alphabet);
        add_matcher_case(cases, a, b);
    }
    for (int n = 0; n < 40; ++n) {  // 200+ elements, with popular ones
        auto b = make.long_symbols(make.pick(200, 320));
        auto a = make.mutate(b, make.pick(1, 30), [&] { return make.long_symbols(1)[0]; });
        // Some long cases pair unrelated sequences instead of edits.
        if (make.chance(30)) a = make.long_symbols(make.pick(150, 300));
        add_matcher_case(cases, a, b);
    }
    const std::u32string pool = U"abcde \t\u00e9\u65e5\u0301\x01\u00df\U0001F600";
    for (int n = 0; n < 600; ++n) {
        auto a = make.chars(make.pick(0, 25), pool);
        auto b = make.chance(50)
                     ? make.mutate(a, make.pick(1, 4), [&] { return make.chars(1, pool)[0]; })
                     : make.chars(make.pick(0, 25), pool);
        add_matcher_case(cases, a, b);
    }
    const std::u32string wide_pool =
        U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    for (int n = 0; n < 30; ++n) {  // lines longer than 200 characters
        auto b = make.chars(make.pick(200, 300), wide_pool);
        auto a = make.mutate(b, make.pick(1, 20), [&] { return make.chars(1, wide_pool)[0]; });
        add_matcher_case(cases, a, b);
    }

    for (int n = 0; n < 450; ++n) {
        Lines a;
        for (int k = make.pick(0, 10); k > 0; --k) a.push_back(make.line());
        // An empty second text is made at times, and the swap below also makes empty first texts.
        Lines b = make.chance(15) ? Lines{} : make.edit_lines(a, make.pick(0, 70));
        if (make.chance(10)) std::swap(a, b);
        add_differ_cases(cases, a, b);
    }
    for (int n = 0; n < 12; ++n) {  // long texts whose frequent lines are popular
        static const char* frequent[] = {"", "}", "    return 0;", "{"};
        Lines a;
        for (int k = make.pick(220, 300); k > 0; --k) {
            a.push_back(make.chance(30) ? frequent[make.pick(0, 3)]
                                        : "statement " + std::to_string(make.pick(0, 5000)) + " " +
                                              make.line());
        }
        // Keeping 93% of the lines leaves long common runs in which the frequent lines are
        // popular.
        add_differ_cases(cases, a, make.edit_lines(a, 93));
    }
    for (int n = 0; n < 15; ++n) {  // long lines
        Lines a;
        for (int k = make.pick(1, 3); k > 0; --k)
            a.push_back(to_utf8(make.chars(make.pick(200, 260), wide_pool)));
        Lines b;
        for (const std::string& text : a) {
            b.push_back(make.chance(70)
                            ? to_utf8(make.mutate(to_u32(text), make.pick(1, 25),
                                                  [&] { return make.chars(1, wide_pool)[0]; }))
                            : to_utf8(make.chars(make.pick(200, 260), wide_pool)));
        }
        add_differ_cases(cases, a, b);
    }
    // Even the shortest sides give 205*205 = 42,025 pairs. Each of the 30 texts appears about
    // seven times, which makes them all popular.
    for (int n = 0; n < 3; ++n) {  // one block beyond 40,000 pairs, from a few repeated texts
        Lines texts;
        for (int k = 0; k < 30; ++k) texts.push_back(make.line() + " " + std::to_string(k % 7));
        Lines a;
        Lines b;
        for (int k = make.pick(205, 215); k > 0; --k) a.push_back(texts[make.pick(0, 29)]);
        for (int k = make.pick(205, 215); k > 0; --k) b.push_back(texts[make.pick(0, 29)]);
        add_differ_cases(cases, a, b);
    }
    return cases;
}

TEST(DiffEngine, AgreesWithTheReferenceImplementation) {
    std::optional<std::string> python = find_program("python3");
    // The test is skipped, not failed, when no interpreter is found.
    if (!python) GTEST_SKIP() << "python3 is not installed: the differential test needs it";
    const std::filesystem::path script =
        std::filesystem::path(__FILE__).parent_path() / "diff_engine_reference.py";
    ASSERT_TRUE(std::filesystem::exists(script)) << script;

    std::vector<DifferentialCase> cases = make_cases();
    std::string input;
    // One JSON object per line. The reference answers each with one line, in the same order.
    for (const DifferentialCase& c : cases) input += c.input.dump() + "\n";
    ProcessOptions options;
    options.input = input;
    // Five minutes for the whole batch.
    options.timeout_ms = 300000;
    ProcessResult result = run_process({*python, script.string()}, options);
    ASSERT_TRUE(result.ok()) << "the reference failed, status " << result.exit_status;

    std::vector<std::string> lines;
    std::istringstream out(result.output);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    // A count mismatch means the reference skipped or added answers, so no case-by-case comparison
    // would be meaningful.
    ASSERT_EQ(lines.size(), cases.size());

    int failures = 0;
    // Reporting stops after five mismatches, and each dump is cut short to keep the log readable.
    for (std::size_t k = 0; k < cases.size() && failures < 5; ++k) {
        nlohmann::json expected = nlohmann::json::parse(lines[k]);
        if (expected == cases[k].actual) continue;
        ++failures;
        ADD_FAILURE() << "case " << k << ": " << cases[k].input.dump().substr(0, 2000)
                      << "\nexpected " << expected.dump().substr(0, 3000) << "\nactual   "
                      << cases[k].actual.dump().substr(0, 3000);
    }
}

}  // namespace
}  // namespace velmora
