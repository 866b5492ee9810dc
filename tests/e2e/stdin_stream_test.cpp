// Standard input is printed as it arrives when every active option works line by line: a
// producer that pauses sees its lines before it goes on, an endless one is cut off when the
// reader goes away, and no temporary file stands for the input.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

bool is_empty_dir(const fs::path& dir) { return fs::is_empty(dir); }

TEST(StdinStream, LinesArriveBeforeTheInputEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string first_burst;
        std::string first_output;  // what must arrive before the second burst is written
        std::string second_burst;
        std::string output;
    };
    const Case cases[] = {
        {"plain", {}, "first\n", "first\n", "second\n", "first\nsecond\n"},
        {"grep",
         {"find=error", "-g"},
         "error one\nfine\n",
         "error one\n",
         "error two\n",
         "error one\nerror two\n"},
        {"markers", {"-e"}, "first\n", "first$\n", "second\n", "first$\nsecond$\n"},
        // a partial line waits for its line end; CR LF arrives as LF
        {"partial line", {}, "first\r\nsec", "first\n", "ond\nlast", "first\nsecond\nlast\n"},
        // a CR ends its line at once; the LF that comes after it later belongs to it
        {"CR LF split", {}, "first\r", "first\n", "\nsecond\r\n", "first\nsecond\n"},
        {"number conversion",
         {"--dec"},
         "255\n",
         "255 [",
         "16\n",
         "255 [Bin: 0b11111111, Oct: 0o377, Hex: 0xff]\n16 [Bin: 0b10000, Oct: 0o20, Hex: 0x10]\n"},
        {"printable runs",
         {"--strings"},
         "ab\x01"
         "cdefg\x02hi\n",
         "cdefg\n",
         "\x01jklm",
         "cdefg\njklm\n"},
        // raw bytes have no lines: they go out as they come, base64 for each whole three bytes
        {"raw bytes",
         {"-B"},
         std::string("a\r\0b", 4),
         std::string("a\r\0b", 4),
         "c",
         std::string("a\r\0bc", 5)},
        {"raw base64", {"-B", "--b64e"}, "abcd", "YWJj", "ef", "YWJjZGVm\n"},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        RunOptions o;
        o.timeout = std::chrono::seconds(10);  // the time a run that waits for the end takes
        o.env["TMPDIR"] = tmp.path().string();
        o.stdin_text = c.first_burst;
        o.await_output = c.first_output;
        o.stdin_then = c.second_burst;
        std::vector<std::string> args{"-"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = run_vlx(args, o);
        EXPECT_FALSE(r.timed_out) << c.name << ": the first lines waited for the end of input";
        EXPECT_EQ(r.out, c.output) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(is_empty_dir(tmp.path())) << c.name;
    }
}

TEST(StdinStream, NumbersAreAsWideAsTheLastOne) {
    // The width follows the line count, so numbered input is read to its end first.
    RunOptions o;
    std::string expected;
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        o.stdin_text.append("l").append(n).append("\n");
        expected.append(i < 10 ? " " : "").append(n).append(") l").append(n).append("\n");
    }
    RunResult r = run_vlx({"-", "-n"}, o);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 0);
}

TEST(StdinStream, GrepContextLinesReachAcrossBursts) {
    // with context lines, the lines around a hit print as they would for the same file, even
    // when the hit and its context arrive in different bursts
    TempDir settings;
    settings.write("velmora/vlx.config", "[COMMANDS]\n\n[CONSTS]\ngrep_context_lines = \"1\"\n");
    const std::string first = "a\nb\nerror one\n";
    const std::string then = "c\nd\ne\nerror two\nf\n";
    TempDir dir;
    const std::string file = dir.write("lines.txt", first + then);
    RunOptions on_file;
    on_file.env["VELMORA_CONFIG_DIR"] = settings.path().string();
    const RunResult want = run_vlx({file, "-g", "find=error"}, on_file);
    ASSERT_EQ(want.status, 0);
    ASSERT_NE(want.out.find("b\nerror one\nc\n"), std::string::npos) << want.out;
    RunOptions bursts = on_file;
    bursts.stdin_text = first;
    bursts.await_output = "error one\n";
    bursts.stdin_then = then;
    const RunResult got = run_vlx({"-", "-g", "find=error"}, bursts);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.status, 0);
}

TEST(StdinStream, EndlessInputEndsAfterTheLastLineOfTheRange) {
    // yes | vlx - trunc=1:4 -n, like head: the rest is not read
    RunOptions o;
    o.timeout = std::chrono::seconds(10);
    o.stdin_text = "y\n";
    o.repeat_stdin = true;
    RunResult r = run_vlx({"-", "trunc=1:4", "--nc", "-e"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "y$\ny$\ny$\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(StdinStream, InputRedirectedFromAFileGivesWhatAPipeGives) {
    // A regular file given as standard input is read in place when text mode would leave it as
    // it is, and copied otherwise; either way the output is that of the same bytes piped in.
    struct Content {
        const char* name;
        std::string bytes;
    };
    // lines longer than a megabyte go out in parts before their end
    std::string long_line;
    for (int i = 0; long_line.size() < 2500000; ++i)
        long_line += i % 3 != 0 ? "w\xc3\xa9rd \x1b[31mred\x1b[0m " : "\x1a\x01\x1b[1m\x02x ";
    const Content contents[] = {
        {"long lines", long_line + "\nshort\n" + long_line},
        {"plain", "b line\na line\n\n\xc3\xa9t\xc3\xa9\nlast"},
        {"CR LF", "b line\r\na line\r\n"},
        {"lone CR", "one\rtwo\n"},
        {"invalid byte", "ok\n\xff bad\n"},
        {"Ctrl+Z line", "kept\nz\x1a\nlost\n"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "bom\n"},
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-n"}, {"--sort", "-n"}, {"-e"}, {"-l", "-s"}, {"-f"}, {"find=line", "-g"}};
    for (const Content& c : contents) {
        TempDir tmp;
        const fs::path input = tmp.path() / "input.txt";
        {
            std::ofstream f(input, std::ios::binary);
            f << c.bytes;
        }
        const fs::path scratch = tmp.path() / "scratch";
        fs::create_directory(scratch);
        for (const std::vector<std::string>& options : option_sets) {
            std::vector<std::string> args{"-"};
            args.insert(args.end(), options.begin(), options.end());
            RunOptions piped;
            piped.stdin_text = c.bytes;
            RunOptions redirected;
            redirected.stdin_file = input.string();
            redirected.env["TMPDIR"] = scratch.string();
            const RunResult want = run_vlx(args, piped);
            const RunResult got = run_vlx(args, redirected);
            EXPECT_EQ(got.out, want.out) << c.name << " " << options[0];
            EXPECT_EQ(got.err, want.err) << c.name << " " << options[0];
            EXPECT_EQ(got.status, want.status) << c.name << " " << options[0];
            EXPECT_TRUE(is_empty_dir(scratch)) << c.name << " " << options[0];
        }
        std::ifstream f(input, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), c.bytes) << c.name;
    }
}

TEST(StdinStream, CtrlZEndsTheInputAlsoAfterALongLine) {
    // the last line's second-to-last byte is Ctrl+Z: the input ends before it, even when the
    // start of that line already went out in parts
    const std::string start(1u << 20, 'c');
    for (const std::string& tail : {std::string("\x1a"
                                                "A"),
                                    std::string("\x1a\n")}) {
        RunOptions o;
        o.stdin_text = start.substr(2) + tail + "after\n";
        const RunResult r = run_vlx({"-"}, o);
        EXPECT_EQ(r.status, 0);
        const std::string expected = tail.back() == '\n' ? start.substr(2) + "\n"
                                                         : start.substr(2) +
                                                               "\x1a"
                                                               "Aafter\n";
        EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
    }
    RunOptions at_end;
    at_end.stdin_text = start.substr(2) +
                        "\x1a"
                        "A";
    EXPECT_TRUE(run_vlx({"-"}, at_end).out == start.substr(2) + "\n");
}

TEST(StdinStream, EndlessInputEndsWhenTheReaderGoesAway) {
    // yes | vlx - | head -3, and the same for raw bytes and their base64 text
    struct Case {
        std::vector<std::string> args;
        std::string input;  // written again and again
        std::string first;  // the first six bytes out
    };
    const Case cases[] = {
        {{"-"}, "y\n", "y\ny\ny\n"},
        {{"-"}, "no line end ", "no lin"},  // one line without end: it goes out in parts
        {{"-", "-B"}, "y\n", "y\ny\ny\n"},
        {{"-", "-B", "--b64e"}, "y\n", "eQp5Cn"},
        {{"-", "--strings"}, "yyyy\n", "yyyy\ny"},
    };
    for (const auto& [args, input, first] : cases) {
        TempDir tmp;
        RunOptions o;
        o.env["TMPDIR"] = tmp.path().string();
        o.timeout = std::chrono::seconds(10);
        o.stdin_text = input;
        o.repeat_stdin = true;
        o.stdout_limit = 6;
        RunResult r = run_vlx(args, o);
        EXPECT_FALSE(r.timed_out) << args.back();
        EXPECT_EQ(r.signal, 0) << args.back();
        EXPECT_EQ(r.status, 1) << args.back();  // the broken pipe
        EXPECT_EQ(r.out.substr(0, 6), first) << args.back();
        EXPECT_EQ(r.err, "") << args.back();
        EXPECT_TRUE(is_empty_dir(tmp.path())) << args.back();
    }
}

}  // namespace
}  // namespace velmora::test
