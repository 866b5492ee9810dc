/*
 * Tests the Summary reports written to the output stream returned by out(): file and directory
 * lists with sizes, line-count sums, and word and character counts, plus the tokenizing and
 * ordering helpers behind them. Summary keeps its colors and a flag in static state. The fixture
 * therefore sets empty colors and clears the flag before each test and clears the flag again
 * afterwards. With the flag set, each report counts a repeated entry only once.
 */
#include "service/report/summary.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "service/io/output.hpp"
#include "service/text/text_escapes.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

std::string captured(const std::function<void()>& report) {
    // Flushing before the capture keeps earlier buffered output out of it, and flushing after
    // moves the report's own buffered output into it.
    out().flush();
    ::testing::internal::CaptureStdout();
    report();
    out().flush();
    return ::testing::internal::GetCapturedStdout();
}

class SummaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ColorDic colors = ColorDic::empty();
        Summary::set_colors(colors);
        Summary::set_flags(false);
    }
    void TearDown() override { Summary::set_flags(false); }
    File file(const std::string& name, const std::string& content) {
        return File(dir.write(name, content), name);
    }
    velmora::test::TempDir dir;
};

TEST_F(SummaryTest, FileListShowsSizesMarkersSumAndAmount) {
    std::vector<File> files{file("a.txt", std::string(1536, 'a')), file("empty", "")};
    // contains_queried marks a file with *, and a file that is not plaintext gets -.
    files[0].set_contains_queried(true);
    files[1].set_plaintext(false);
    files.push_back(files[0]);  // the same file twice counts twice
    // Sizes are scaled by 1024: 1536 bytes is 1.5 KB, and the two copies together make 3.0 KB.
    EXPECT_EQ(captured([&] { Summary::show_files(files, true); }),
              "found FILE(s):\n"
              "         1.5 KB *a.txt\n"
              "           0  B- empty\n"
              "         1.5 KB *a.txt\n"
              "Sum:     3.0 KB\n"
              "Amount:\t3\n");
    EXPECT_EQ(files[0].file_size, 1536);  // the measured size is kept in the record

    Summary::set_flags(true);
    // With the flag on, the second a.txt is dropped from both the list and the sum. The false
    // argument only switches the header to "applied".
    EXPECT_EQ(captured([&] { Summary::show_files(files, false); }),
              "applied FILE(s):\n"
              "         1.5 KB *a.txt\n"
              "           0  B- empty\n"
              "Sum:     1.5 KB\n"
              "Amount:\t2\n");
    std::vector<File> none;
    EXPECT_EQ(captured([&] { Summary::show_files(none, true); }), "No files have been found!\n");
}

TEST_F(SummaryTest, ColorsWrapEveryPiece) {
    ColorDic colors = ColorDic::empty();
    // Only the summary and reset colors are set, and every printed piece is wrapped in them.
    colors[CKW::SUMMARY] = "<S>";
    colors[CKW::RESET_ALL] = "<R>";
    Summary::set_colors(colors);
    std::vector<File> files{file("a", "xyz")};
    EXPECT_EQ(captured([&] { Summary::show_files(files, true); }),
              "<S>found FILE(s):<R>\n"
              "     <S>    3.0  B  a<R>\n"
              "<S>Sum:     3.0  B<R>\n"
              "<S>Amount:\t1<R>\n");
    EXPECT_EQ(captured([&] {
                  Summary::show_sum(files, true, {{files[0].path, 1}}, 2);
              }),
              "<S>" + std::string("File").append(files[0].path.size() + 1 - 4, ' ') +
                  "<R><S>LineCount<R>\n<S>" + files[0].path + "  1<R>\n\n<S>Lines (Sum): 1<R>\n");
}

TEST_F(SummaryTest, DirectoryList) {
    std::filesystem::create_directories(dir.path() / "d" / "e");
    dir.write("d/x", std::string(2048, 'x'));
    dir.write("d/e/y", std::string(1024, 'y'));
    std::string d = dir.file("d");
    std::string e = dir.file("d/e");
    EXPECT_EQ(captured([&] {
                  // d holds 2 KB directly and 1 KB in e, so its size is 3.0 KB. Repeats are listed
                  // and summed each time: 3 + 1 + 3 = 7 KB.
                  Summary::show_dirs({d, e, d});
              }),
              "found DIR(s):\n"
              "         3.0 KB  " +
                  d +
                  "\n"
                  "         1.0 KB  " +
                  e +
                  "\n"
                  "         3.0 KB  " +
                  d +
                  "\n"
                  "Sum:     7.0 KB\n"
                  "Amount:\t3\n");
    Summary::set_flags(true);
    EXPECT_EQ(captured([&] {
                  // With the flag on, the duplicate d is listed and counted once.
                  Summary::show_dirs({d, d});
              }),
              "found DIR(s):\n         3.0 KB  " + d + "\nSum:     3.0 KB\nAmount:\t1\n");
    EXPECT_EQ(captured([&] { Summary::show_dirs({}); }), "No directores have been found!\n");
}

TEST_F(SummaryTest, LineSumsPlainAndDetailed) {
    std::vector<File> files{File("a.txt", "a"), File("long/b.txt", "b"), File("a.txt", "a")};
    std::map<std::string, long long> lines{{"a.txt", 3}, {"long/b.txt", 120}};
    // The plain sum counts a.txt twice: 3 + 120 + 3 = 126. With the flag on it counts once, giving
    // 123.
    EXPECT_EQ(captured([&] { Summary::show_sum(files, false, lines, 3); }), "Lines (Sum): 126\n");
    EXPECT_EQ(captured([&] { Summary::show_sum(files, true, lines, 3); }),
              "File       LineCount\n"
              "a.txt        3\n"
              "long/b.txt 120\n"
              "a.txt        3\n"
              "\n"
              "Lines (Sum): 126\n");
    Summary::set_flags(true);
    EXPECT_EQ(captured([&] { Summary::show_sum(files, false, lines, 3); }), "Lines (Sum): 123\n");
    // Empty input still prints a zero total.
    EXPECT_EQ(captured([&] { Summary::show_sum({}, true, {}, 0); }), "Lines (Sum): 0\n");
}

TEST(WordTokens, RunsOfWordCharactersAndSingleOthers) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a+b  c_1", {"a", "+", "b", "c_1"}},
        {"don't stop!!", {"don", "'", "t", "stop", "!", "!"}},
        {"x\u00A0y\u2003z\u3000", {"x", "y", "z"}},  // Unicode spaces separate
        {"\u00E9t\u00E9 \u0661\u0662 \u00BD", {"\u00E9t\u00E9", "\u0661\u0662", "\u00BD"}},
        {"e\u0301", {"e", "\u0301"}},  // a combining mark is no word character
        {"\t\n\r\x1c\u0085\u2028", {}},
        {"", {}},
    };
    // A run of word characters forms one token, and any other visible character is a token on its
    // own. Unicode spaces and line or record separators split tokens and are dropped.
    for (const auto& c : cases) EXPECT_EQ(Summary::word_tokens(c.text), c.tokens) << c.text;
}

TEST_F(SummaryTest, WordCountOrdersByCountThenText) {
    std::vector<File> files{file("one.txt", "b a b\n"), File(dir.file("missing"), "missing"),
                            file("two.txt", "c B")};
    // The missing file is skipped quietly and left out of the file list. Ties at count 1 are in
    // code point order: B, a, c.
    EXPECT_EQ(captured([&] { Summary::show_wordcount(files, "utf-8"); }),
              "The word count includes the following files:\n"
              "\tone.txt\n"
              "\ttwo.txt\n"
              "\n"
              "b: 2\n"
              "B: 1\n"
              "a: 1\n"
              "c: 1\n");
    std::vector<File> unreadable{File(dir.file("missing"), "missing")};
    // When no file could be read, a fixed message replaces the counts.
    EXPECT_EQ(captured([&] { Summary::show_wordcount(unreadable, "utf-8"); }),
              "The word count could not be calculated.\n");
    EXPECT_EQ(captured([&] { Summary::show_charcount(unreadable, "utf-8"); }),
              "The char count could not be calculated.\n");
}

TEST_F(SummaryTest, CharCountQuotesWhiteSpace) {
    std::vector<File> files{file("crlf.txt", "a\r\n\u00E9\u00E9")};
    // CRLF counts as two characters, \n and \r, and both are printed through quoted_form. After
    // e-acute at 2, the ties follow code point order: \n (10), \r (13), then a (97).
    EXPECT_EQ(captured([&] { Summary::show_charcount(files, "utf-8"); }),
              "The char count includes the following files:\n"
              "\tcrlf.txt\n"
              "\n"
              "\u00E9: 2\n" +
                  quoted_form("\n") + ": 1\n" + quoted_form("\r") + ": 1\na: 1\n");
}

TEST(OrderedCounts, HighestFirstThenCodePointOrder) {
    // Ties at count 2 come in ascending code point order: z, then U+00E9, then U+1F600.
    Summary::CountMap counts{{"\u00E9", 2}, {"z", 2}, {"A", 1}, {"\U0001F600", 2}, {"a", 5}};
    std::vector<std::pair<std::string, long long>> expected{
        {"a", 5}, {"z", 2}, {"\u00E9", 2}, {"\U0001F600", 2}, {"A", 1}};
    EXPECT_EQ(Summary::ordered_counts(counts), expected);
}

}  // namespace
}  // namespace velmora
