// vlxs with scripted (piped) sessions.

#include <gtest/gtest.h>

#include <filesystem>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// The exact text every shell session prints first; the tests append the prompts and lines expected
// after it.
const std::string BANNER =
    "velmora v2.0.1 REPL (https://github.com/velmora/velmora) - Use 'vlx' to handle files.\n"
    "Type '!help' for more information.\n";

// Runs vlxs with the given options and feeds input as its piped standard input.
RunResult session(const std::vector<std::string>& args, const std::string& input) {
    RunOptions o;
    o.stdin_text = input;
    return run_vlxs(args, o);
}

TEST(Repl, TheNameItIsStartedUnderChoosesTheShell) {
    // One program: a link named vlxs is the shell, any other name is vlx (help without words).
    TempDir dir;
    // The directory named vlxs lets the last case make a link whose own name is vlx while a parent
    // directory is called vlxs.
    std::filesystem::create_directories(dir.path() / "in" / "vlxs");
    // vlx started without words prints its usage, which is the output every non-shell name must
    // match.
    const std::string help = run_vlx({}).out;
    ASSERT_NE(help.find("Usage: vlx "), std::string::npos) << help;
    struct Case {
        const char* link;
        bool shell;
    } cases[] = {
        {"vlxs", true},
        {"vlx", false},
        {"vlxs.old", false},
        {"in/vlxs/vlx", false},  // only the last component of the name counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::filesystem::path link = dir.path() / c.link;
        std::filesystem::create_symlink(VLX_BIN, link);
        RunOptions o;
        o.stdin_text = "one\n";
        RunResult r = run_binary(link.string(), {}, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Shell output is the banner, the echoed line with its result, then one last prompt when
        // input ends.
        EXPECT_EQ(r.out, c.shell ? BANNER + ">>> one\none\n>>> " : help);
    }
}

TEST(Repl, PipedLinesAreEchoedAndProcessed) {
    RunResult r = session({}, "one\ntwo\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BANNER + ">>> one\none\n>>> two\ntwo\n>>> ");
}

// Commands are not numbered but the empty line is, so b gets 3; the empty line itself prints
// nothing after its prompt.
TEST(Repl, NumberingSkipsCommandsButCountsEmptyLines) {
    RunResult r = session({"-n"}, "a\n\n!see\nb\n");
    EXPECT_EQ(r.out, BANNER + ">>> a\n1) a\n>>> \n>>> !see\nActive Args: ['-n']\n>>> b\n3) b\n>>> ");
}

TEST(Repl, Commands) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected_after_banner;
    } cases[] = {
        {"escaped command is content", "\\!help\n", ">>> \\!help\n!help\n>>> "},
        {"unknown command", "!foo\n",
         ">>> !foo\nCommand '!foo' is unknown.\nIf you want to escape the command input, type: '\\!foo'.\n>>> "},
        {"help", "!help\n",
         ">>> !help\nType ^D (Ctrl + D) or '!exit' to exit.\n"
         "Type '!add <OPTION>', '!del <OPTION>' to add/remove a specific parameter.\n"
         "Type '!see', '!clear' to see/remove all active parameters.\n"
         "Put a '\\' before a leading '!' to escape the command-input.\n>>> "},
        {"exit ends without a new prompt", "!exit\nnot read\n", ">>> !exit\n"},
        {"add and delete", "!add -e\nx\n!del --ends\ny\n",
         ">>> !add -e\nsuccessfully added ['-e'].\n>>> x\nx$\n>>> !del --ends\nsuccessfully removed ['--ends'].\n>>> y\ny\n>>> "},
        {"clear without options", "!clear\n", ">>> !clear\nsuccessfully removed parameter(s).\n>>> "},
        {"add nothing known", "!add\n", ">>> !add\nsuccessfully added parameter(s).\n>>> "},
    };
    for (const Case& c : cases) {
        RunResult r = session({}, c.input);
        EXPECT_EQ(r.out, BANNER + c.expected_after_banner) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

// The !see lines label find as CS and FIND as CI, and !del removes only the query it names.
TEST(Repl, QueriesAreShownAndRemoved) {
    RunResult r = session({}, "!add find=ab FIND=cd\n!see\n!del find=ab\n!see\n");
    EXPECT_NE(r.out.find("Queries:     str(CS):ab,str(CI):cd\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Queries:     str(CI):cd\n"), std::string::npos) << r.out;
}

// With -o the session ends after the first line, with no further prompt.
TEST(Repl, OneLineModeReadsOnlyTheFirstLine) {
    RunResult r = session({"-o"}, "first\nsecond\n");
    EXPECT_EQ(r.out, BANNER + ">>> first\nfirst\n");
}

// The unknown option is reported on standard error, yet !add still prints its success line.
TEST(Repl, UnknownOptionsInAddAreReported) {
    RunResult r = session({}, "!add -x\n");
    EXPECT_NE(r.err.find("Unknown argument: '-x'\n"), std::string::npos);
    EXPECT_NE(r.out.find("successfully added parameter(s).\n"), std::string::npos);
}

// Run at once after start, the picture ends with a session time of zero.
TEST(Repl, VlxPictureEndsWithTheSessionTime) {
    RunResult r = session({}, "!vlx\n");
    EXPECT_NE(r.out.find(" Session time: 00:00:00s\a\n\t\t\t\n>>> "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace velmora::test
