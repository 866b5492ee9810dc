// Start-up, start-up actions, exit statuses and the failure handler, seen through the binaries.

#include <filesystem>

#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// rfind starting at 0 can only match at position 0, so this is a prefix test; an empty prefix is
// always true.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Help is printed when there is nothing to do, even with text piped in: without "-" standard input
// is not read, so the piped text never shows up.
TEST(StartupActions, HelpWhenNothingToDo) {
    struct Case {
        std::vector<std::string> args;
        std::string stdin_text;
    } cases[] = {
        {{}, ""},
        {{}, "piped text is not read without -\n"},
        {{"-h"}, ""},
        {{"--help"}, ""},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.stdin_text = c.stdin_text;
        RunResult r = run_vlx(c.args, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(starts_with(r.out, "Usage: vlx [FILE]... [OPTION]...\nConcatenate FILE(s) to standard output.\n\n"))
            << r.out;
        EXPECT_EQ(r.out.find("piped text"), std::string::npos);
    }
}

TEST(StartupActions, HelpLayout) {
    RunResult r = run_vlx({"-h"});
    // Help rows pad the option names to a fixed column before the description.
    EXPECT_NE(r.out.find("\t-n, --number                       number all output lines\n"), std::string::npos);
    EXPECT_NE(r.out.find("\t--cconfig-clear, --cconfig-reset   reset the color config to default settings\n"),
              std::string::npos);
    // rows with id -1 are shown, hidden rows are not
    EXPECT_NE(r.out.find("\tfg                                 continue a previously backgrounded session\n"),
              std::string::npos);
    // --debug is a hidden row and never appears in the help.
    EXPECT_EQ(r.out.find("--debug"), std::string::npos);
    // sections are separated by one empty line
    EXPECT_NE(r.out.find("output version information and exit\n\n\t-l, --linelength"), std::string::npos);
    EXPECT_NE(r.out.find("\ttrunc=X:Y, trunc:X:Y"), std::string::npos);
    EXPECT_NE(r.out.find("\n\nDocumentation:\n\t"), std::string::npos);
}

TEST(StartupActions, ReplHelpHidesRowsNotShownInTheRepl) {
    RunResult r = run_vlxs({"-h"});
    EXPECT_EQ(r.status, 0);
    // vlxs has its own usage line and leaves out rows not shown in the shell, such as --peek and
    // trunc=.
    EXPECT_TRUE(starts_with(r.out, "Usage: vlxs [OPTION]...\nInteractively manipulate standard input.\n\n"));
    EXPECT_EQ(r.out.find("--peek"), std::string::npos);
    EXPECT_EQ(r.out.find("trunc="), std::string::npos);
    EXPECT_NE(r.out.find("\tvlxs --ln --dec\n"), std::string::npos);
    // section 10 (tools) has no row shown in the REPL: no second empty line
    EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos);
}

// -h wins over a file, so the file's content is never printed; -v wins over the settings command
// --config.
TEST(StartupActions, HelpWinsOverFilesAndVersionOverSettingsCommands) {
    TempDir dir;
    std::string file = dir.write("a.txt", "content line\n");
    RunResult help = run_vlx({"-h", file});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.find("content line"), std::string::npos);

    RunResult version = run_vlx({"-v", "--config"});
    EXPECT_EQ(version.status, 0);
    // The version text opens with a newline and a dash line.
    EXPECT_TRUE(starts_with(version.out, "\n-")) << version.out;
    EXPECT_NE(version.out.find("\nvelmora 2.0.1 - from "), std::string::npos);
    EXPECT_NE(version.out.find("\nBuilt with: \t"), std::string::npos);
    EXPECT_NE(version.out.find("\nAuthor: \t"), std::string::npos);
    // the dash line is one longer than the visible version line
    std::size_t line_start = version.out.find("velmora 2.0.1");
    std::size_t line_end = version.out.find('\n', line_start);
    // The dash line is one longer than the version line: for a version line of 30 characters,
    // line_end - line_start is 30 and dashes holds 31.
    std::string dashes(line_end - line_start + 1, '-');
    EXPECT_NE(version.out.find("\n" + dashes + "\nvelmora"), std::string::npos);
}

TEST(StartupActions, DebugDumpComesBeforeTheHelp) {
    RunResult r = run_vlx({"--debug", "-h"});
    EXPECT_EQ(r.status, 0);
    // The banner is 48 + 7 + 48 = 103 characters wide.
    std::string banner = std::string(48, '=') + " DEBUG " + std::string(48, '=');
    // The debug dump goes to standard error before anything else, while the help still goes to
    // standard output.
    EXPECT_TRUE(starts_with(r.err, banner + "\n")) << r.err;
    EXPECT_NE(r.err.find("\nsys_args: ["), std::string::npos);
    EXPECT_NE(r.err.find("\nargs: [(2, '--debug', True), (0, '-h', True)]\n"), std::string::npos);
    EXPECT_NE(r.err.find("\ntruncate file: [None, None, None]\n"), std::string::npos);
    EXPECT_TRUE(starts_with(r.out, "Usage: vlx"));
}

TEST(ExitStatus, BrokenPipeEndsSilentlyWithStatusOne) {
    TempDir dir;
    std::string big;
    // 200000 lines make the output far larger than the reader takes, so the program is still
    // writing after the reader stops.
    for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
    std::string file = dir.write("big.txt", big);
    RunOptions o;
    // With stdout_limit at 10, the test expects a broken pipe that ends with status 1 and nothing
    // on standard error.
    o.stdout_limit = 10;
    RunResult r = run_vlx({file}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
}

TEST(ExitStatus, PrintsFileUnchanged) {
    TempDir dir;
    // The texts cover empty input, a missing final newline, multi-byte characters, runs of empty
    // lines and a 100000-character line.
    const std::string texts[] = {
        "",
        "one line without end",
        "a\nb\nc\n",
        "unicode: äöü ß 漢字 🎉\nsecond\n",
        "\n\n\nblank lines\n\n",
        std::string(100000, 'x') + "\n",
    };
    int n = 0;
    for (const std::string& text : texts) {
        std::string name = "f";
        name += std::to_string(n++);
        std::string file = dir.write(name, text);
        dir.age(name);
        RunResult r = run_vlx({file});
        EXPECT_EQ(r.status, 0);
        std::string expected = text;
        // A last line without a newline is printed with one; an empty file stays empty.
        if (!expected.empty() && expected.back() != '\n') expected += '\n';
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ExitStatus, EmptyFileJustWrittenWarnsOfPipingIntoItself) {
    TempDir dir;
    std::string file = dir.write("empty.txt", "");
    RunResult fresh = run_vlx({file});
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.out, "");
    EXPECT_EQ(fresh.err,
              "Warning: It looks like you are trying to pipe a file into itself.\n"
              "In this case you might have lost all data.\n");
    // Once aged, the same empty file no longer draws the warning; only a just-written empty file
    // does.
    dir.age("empty.txt");
    RunResult old = run_vlx({file});
    EXPECT_EQ(old.out, "");
    EXPECT_EQ(old.err, "");
}

TEST(ExitStatus, CtrlCIsReportedAsKeyboardInterruptWithStatusOne) {
    RunOptions o;
    // Standard input stays open, so "-" is still waiting for data when the interrupt arrives after
    // 500 ms.
    o.keep_stdin_open = true;
    o.interrupt_after = std::chrono::milliseconds(500);
    RunResult r = run_vlx({"-"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    // The run ends through the handler with exit status 1; it is not killed by the signal and does
    // not time out.
    EXPECT_EQ(r.status, 1);  // a failed run never looks like a successful one
    EXPECT_EQ(r.err, "\n\nKeyboardInterrupt \n");
}

TEST(ExitStatus, FailureIsReportedWithItsKindAndStatusOne) {
    TempDir dir;
    std::string file = dir.write("a.txt", "text\n");
    // An unknown encoding name fails the run: the error kind and message come first on standard
    // error, then the notice to report it.
    RunResult r = run_vlx({file, "enc=no-such-encoding"});
    EXPECT_EQ(r.status, 1);  // a failed run never looks like a successful one
    EXPECT_EQ(r.err,
              "\n\nLookupError: unknown encoding: no-such-encoding\n"
              "If this Exception is unexpected, please raise an official Issue at:\n"
              "https://github.com/velmora/velmora/issues\n");
    // With --debug the same error message still appears, though the rest of standard error may
    // differ.
    RunResult debug = run_vlx({file, "enc=no-such-encoding", "--debug"});
    EXPECT_EQ(debug.status, 1);
    EXPECT_NE(debug.err.find("LookupError: unknown encoding: no-such-encoding"), std::string::npos);
}

TEST(ExitStatus, LoadFailureWhenTheConfigurationDirectoryCannotBeMade) {
    TempDir dir;
    std::string blocker = dir.write("file", "not a directory");
    RunOptions o;
    // The configuration path lies under a regular file, so its directory cannot be made; even -h
    // then fails with status 1 and prints nothing on standard output.
    o.env["VELMORA_CONFIG_DIR"] = blocker + "/sub";
    RunResult r = run_vlx({"-h"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("an error occurred while loading the module:\n", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(LargeData, WarningFromTheConfiguredSizeOn) {
    TempDir config;
    std::filesystem::create_directories(config.path() / "velmora");
    // With large_file_size set to 10, the 10-byte file draws the warning and the 9-byte file does
    // not, so the warning starts at the limit itself.
    config.write("velmora/vlx.config", "[CONSTS]\nlarge_file_size = \"10\"\n");
    TempDir dir;
    RunOptions o;
    o.env["VELMORA_CONFIG_DIR"] = config.path().string();
    std::string at_limit = dir.write("ten", "123456789\n");
    std::string below = dir.write("nine", "12345678\n");
    dir.age("ten");
    dir.age("nine");
    RunResult warned = run_vlx({at_limit}, o);
    EXPECT_EQ(warned.err,
              "An exceedingly large amount of data is being loaded. This may require a lot of time and resources.\n");
    // The warning does not stop the content from being printed.
    EXPECT_EQ(warned.out, "123456789\n");
    RunResult quiet = run_vlx({below}, o);
    EXPECT_EQ(quiet.err, "");
}

TEST(Resume, FgWithoutStateLogsTheLoadingErrorAndEndsWithZero) {
    TempDir config;
    RunOptions o;
    o.env["VELMORA_CONFIG_DIR"] = config.path().string();
    // An empty configuration directory has no saved state, so fg reports the missing file on
    // standard error and still exits 0.
    RunResult r = run_vlx({"fg"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error loading view state: [Errno 2] No such file or directory: '" +
                         (config.path() / "velmora" / "viewstate_obj.bin").string() + "'\n");
}

TEST(Resume, DamagedStateFilesEndWithZeroAndOneLine) {
    TempDir config;
    RunOptions o;
    o.env["VELMORA_CONFIG_DIR"] = config.path().string();
    std::filesystem::create_directories(config.path() / "velmora");
    // The shared start of a state file; each case below finishes it differently or leaves it out.
    const std::string head = R"({"format":"velmora-view-state","version":1,)";
    // The cases are an empty file, a view type that is not supported, and a state rejected for a
    // missing field 'file'; each gives exit 0 and exactly one line on standard error.
    struct Case {
        std::string content;
        std::string message;
    } cases[] = {
        {"", "Error loading view state: parse error at line 1, column 1: syntax error while "
             "parsing value - unexpected end of input; expected '[', '{', or a literal (file may "
             "be corrupted)"},
        {head + R"("view_type":"Pager","view_module":"m","state":{}})",
         "Error loading view state: Unsupported view type in state file: Pager"},
        {head + R"("view_type":"HexEditor","view_module":"velmora.curses.hex_editor",)"
                R"("state":{"files":[["a","a"]]}})",
         "Error loading view state: Invalid state file: missing field 'file'"},
    };
    for (const Case& c : cases) {
        config.write("velmora/viewstate_obj.bin", c.content);
        RunResult r = run_vlx({"fg"}, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message + "\n");
    }
}

TEST(CleanUp, DebugListsTheCachesAndEveryTemporaryFile) {
    RunResult r = run_vlx({"--debug", "-E", "hi"});
    EXPECT_EQ(r.out, "hi\n");
    std::string banner = std::string(48, '=') + " DEBUG " + std::string(48, '=');
    // rfind takes the last banner, which is the report written at the end, after the start-up
    // dump.
    std::size_t report = r.err.rfind(banner);
    ASSERT_NE(report, std::string::npos);
    // The search starts at the report, and the cache line shows no hits, no misses and no entries
    // for this run.
    EXPECT_NE(r.err.find("\ndef:remove_ansi_codes_from_line           hits:0 misses:0 maxsize:256 currsize:0 "
                         "full:  0.00%\n",
                         report),
              std::string::npos)
        << r.err;
    std::size_t cleaning = r.err.find("\nCleaning /", report);
    ASSERT_NE(cleaning, std::string::npos);
    // "\nCleaning " is 10 characters, so the path starts at cleaning + 10 and runs to the next
    // newline; that file must be gone after the run.
    std::string path = r.err.substr(cleaning + 10, r.err.find('\n', cleaning + 1) - cleaning - 10);
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
    // Standard error ends with a closing line of 103 '=' signs, the banner's width; the size check
    // keeps substr in range.
    EXPECT_TRUE(r.err.size() >= 104 && r.err.substr(r.err.size() - 104) == std::string(103, '=') + "\n");
}

}  // namespace
}  // namespace velmora::test
