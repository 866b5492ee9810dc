// Queries, grep, peek and prefixes through the real vlx. Standard output is a pipe here, so the
// output carries no colors. These need the file loop and the line transformations; they are
// disabled until both are in the build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using test::run_vlx;
using test::TempDir;

// Lines "row1" to "rown", with " HIT" on the listed numbers and no line feed after the last line.
std::string numbered(int n, const std::vector<int>& hits) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += "row" + std::to_string(i);
        if (std::find(hits.begin(), hits.end(), i) != hits.end()) text += " HIT";
        if (i < n) text += "\n";
    }
    return text;
}

struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> args;  // the file's path is put first
    std::string expected;
};

// Each case gets a fresh directory and file, and every "{path}" in the expected text is replaced
// by the real path before comparing.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.write("f.txt", c.content);
        std::vector<std::string> args{path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run_vlx(args);
        std::string expected = c.expected;
        for (std::size_t at; (at = expected.find("{path}")) != std::string::npos;)
            expected.replace(at, 6, path);
        EXPECT_EQ(r.out, expected) << c.name << "\nstderr: " << r.err;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(OutputE2E, QueriesAndReplacements) {
    // Hit positions are a start index and an exclusive end: "ab" in "xab" is 1-3, and the three
    // overlapping "aa" in "aaaa" are 0-2, 1-3 and 2-4, though replacement yields "XX".
    run_cases({
        {"find with message",
         "xab\nno",
         {"find=ab"},
         "xab\n---------- Found:   ('ab' 1-3) ----------\nno\n"},
        {"find no break", "xab\nno", {"find=ab", "--nb"}, "xab\nno\n"},
        {"match with message",
         "a12b",
         {"match=[0-9]+"},
         "a12b\n---------- Matched: ('[0-9]+' 1-3) ----------\n"},
        {"overlapping hits",
         "aaaa",
         {"find=aa"},
         "aaaa\n---------- Found:   ('aa' 0-2) ('aa' 1-3) ('aa' 2-4) ----------\n"},
        {"ignore case", "xAB", {"FIND=ab", "--nb", "-g"}, "xAB\n"},
        {"replace", "aaaa", {"find=aa", "replace=X"}, "XX\n"},
        // the replacement is escape-decoded first, so groups are referenced with \g<n>
        {"replace groups", "me@host", {"match=(\\w+)@(\\w+)", "r=\\g<2> at \\g<1>"}, "host at me\n"},
        {"octal escapes become characters", "me@host", {"match=(\\w+)@(\\w+)", "r=\\2"}, "\x02\n"},
    });
}

TEST(OutputE2E, GrepVariants) {
    // -G prints only the hit texts of a line joined by commas, and the line without hits prints
    // nothing; --nk keeps only lines without the keyword, so combined with -g nothing is left.
    run_cases({
        {"grep", numbered(12, {5, 9}), {"find=HIT", "-g"}, "row5 HIT\nrow9 HIT\n"},
        {"grep only", "ab12ab\nnone", {"find=ab", "match=[0-9]+", "-G"}, "ab,12,ab\n"},
        {"no keyword", numbered(4, {2}), {"find=HIT", "--nk"}, "row1\nrow3\nrow4\n"},
        {"grep no keyword", numbered(4, {2}), {"find=HIT", "--nk", "-g"}, ""},
    });
}

TEST(OutputE2E, PeekSeparator) {
    std::string twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += 'l';
        twenty += std::to_string(i);
        if (i < 20) twenty += '\n';
    }
    // Of the 20 lines, peek keeps the first 5 and the last 5 and shows the count of the 10 skipped
    // between two colon lines.
    run_cases({
        {"peek",
         twenty,
         {"-p"},
         "l1\nl2\nl3\nl4\nl5\n           :\n          (10)\n           "
         ":\nl16\nl17\nl18\nl19\nl20\n"},
        {"peek with grep", twenty, {"-p", "-g", "find=l1"}, "l1\nl16\nl17\nl18\nl19\n"},
    });
}

TEST(OutputE2E, Prefixes) {
    // -l counts characters, not bytes: "héllo" is 6 bytes but length 5; --fp with -n joins path
    // and number as "path:1", while --FP puts the number first and shows the path as a file URI.
    run_cases({
        {"numbers", "a\nb\nc", {"-n"}, "1) a\n2) b\n3) c\n"},
        {"lengths", "h\xc3\xa9llo\nab", {"-l"}, "[5] h\xc3\xa9llo\n[2] ab\n"},
        {"file prefix", "a", {"--fp"}, "{path} a\n"},
        {"file prefix and numbers", "a", {"--fp", "-n"}, "{path}:1 a\n"},
        {"file uri and numbers", "a", {"--FP", "-n"}, "1) file://{path} a\n"},
    });
}

TEST(OutputE2E, LineNumbersAlignAcrossFiles) {
    TempDir dir;
    std::string nine, big;
    // b.txt holds 119 line feeds, so its line count needs three digits and sets the number width
    // for both files.
    for (int i = 1; i <= 8; ++i) nine += "n\n";  // 8 LF: 9 counted lines
    for (int i = 1; i <= 119; ++i) big += "b\n";
    std::string a = dir.write("a.txt", nine);
    std::string b = dir.write("b.txt", big);
    auto r = run_vlx({a, b, "-n"});
    // The file index comes first, then the line number right-aligned to that shared width: "1.
    // 1)" and "2.100)".
    EXPECT_EQ(r.out.substr(0, 9), "1.  1) n\n");
    EXPECT_NE(r.out.find("2.  1) b\n"), std::string::npos);
    EXPECT_NE(r.out.find("2.100) b\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora
