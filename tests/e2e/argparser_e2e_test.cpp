// The command line through the real binary. These need the start-up sequence (parsing, the
// unknown-option report, the file loop); they are disabled until it is wired into vlx.
#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using test::run_vlx;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ArgParserE2E, UnknownOptionIsReportedBeforeAnythingElse) {
    test::RunResult r = run_vlx({"-x"});
    EXPECT_EQ(r.err, "Unknown argument: '-x'\n");  // no option is similar enough to suggest
    EXPECT_EQ(r.status, 0);
}

TEST(ArgParserE2E, MistypedOptionGetsASuggestion) {
    test::RunResult r = run_vlx({"--nubmer"});
    EXPECT_EQ(r.err, "Unknown argument: '--nubmer'\n\tDid you mean --number\n");
}

TEST(ArgParserE2E, CombinedShortOptionsNumberTheFileAndReportTheRest) {
    test::TempDir dir;
    std::string file = dir.write("notes.txt", "hello\nworld\n");
    test::RunResult combined = run_vlx({"-nz", file});
    test::RunResult plain = run_vlx({"-n", file});
    EXPECT_TRUE(contains(combined.err, "Unknown argument: '-z'\n")) << combined.err;
    EXPECT_EQ(combined.out, plain.out);
    EXPECT_TRUE(contains(combined.out, "hello")) << combined.out;
    EXPECT_TRUE(contains(combined.out, "1")) << combined.out;
    EXPECT_EQ(combined.status, 0);
}

TEST(ArgParserE2E, EchoStartsInsideACombinedWord) {
    test::RunResult combined = run_vlx({"-nEabc", "def"});
    test::RunResult spelled = run_vlx({"-n", "-E", "abc", "def"});
    EXPECT_EQ(combined.out, spelled.out);
    EXPECT_TRUE(contains(combined.out, "abc def")) << combined.out;
    EXPECT_EQ(combined.err, "");
}

TEST(ArgParserE2E, AFileNamedLikeAnOptionIsTakenAsAFile) {
    test::TempDir dir;
    dir.write("-x", "content of the dash file\n");
    test::RunOptions options;
    options.cwd = dir.path().string();
    test::RunResult r = run_vlx({"-x"}, options);
    EXPECT_EQ(r.out, "content of the dash file\n");
    EXPECT_EQ(r.err, "");
}

TEST(ArgParserE2E, PatternsCountEachByteOfANameThatIsNoUtf8AsOneCharacter) {
    // An overlong form and an encoded surrogate are no UTF-8: each of their bytes is one
    // character to "?", as a name read with surrogate escapes counts them.
    test::TempDir dir;
    dir.write("a\xC0\x80", "overlong\n");
    dir.write("b\xED\xA0\x80", "surrogate\n");
    test::RunOptions options;
    options.cwd = dir.path().string();
    EXPECT_EQ(run_vlx({"a??"}, options).out, "overlong\n");
    EXPECT_EQ(run_vlx({"b???"}, options).out, "surrogate\n");
    test::RunResult one = run_vlx({"a?"}, options);
    EXPECT_FALSE(contains(one.out, "overlong")) << one.out;
}

TEST(ArgParserE2E, EveryWordAfterDoubleDashIsAFileName) {
    test::TempDir dir;
    dir.write("-n", "dash n\n");
    dir.write("a=b", "equals\n");
    dir.write("f=x", "query-like\n");
    dir.write("--", "two dashes\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> same_as;  ///< the same files named by a path
        std::string text;                  ///< a part of the output
    } cases[] = {
        {"option-like name", {"--", "-n"}, {"./-n"}, "dash n"},
        {"name with =", {"--", "a=b"}, {"./a=b"}, "equals"},
        {"query-like name", {"--", "f=x"}, {"./f=x"}, "query-like"},
        {"options before it apply", {"-n", "--", "-n", "a=b"}, {"-n", "./-n", "./a=b"}, "1) "},
        {"a second -- is a name", {"--", "--"}, {"./--"}, "two dashes"},
    };
    test::RunOptions options;
    options.cwd = dir.path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunResult r = run_vlx(c.args, options);
        test::RunResult expected = run_vlx(c.same_as, options);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected.out);
        EXPECT_TRUE(contains(r.out, c.text)) << r.out;
    }
}

TEST(ArgParserE2E, AMissingNameAfterDoubleDashIsWrittenFromStandardInput) {
    test::TempDir dir;
    test::RunOptions options;
    options.cwd = dir.path().string();
    options.stdin_text = "typed\n";
    test::RunResult r = run_vlx({"--", "-q", "m=x"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "Unknown argument")) << r.err;
    EXPECT_EQ(dir.read("-q"), "typed\n");
    EXPECT_EQ(dir.read("m=x"), "typed\n");
}

TEST(ArgParserE2E, InvalidMatchPatternEndsTheRun) {
    test::TempDir dir;
    std::string file = dir.write("notes.txt", "hello\n");
    test::RunResult r = run_vlx({file, "m=("});
    // a reported failure ends with status 1, as with --debug
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\nre.error: missing closing parenthesis at position 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace velmora
