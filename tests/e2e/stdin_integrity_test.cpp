// Standard input that holds the data reaches the output whole: a question asked while it is
// read (the pause after a hit) never takes its answer from the data, and the copy of it in
// another encoding writes a byte-order mark once, not at every read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_session.hpp"
#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// Larger than one read of standard input (64 KiB), so that the input arrives in several reads.
std::string many_lines(int count, const std::string& word) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " " + word + "\n";
    return text;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += w + " ";
    return text;
}

TEST(StdinIntegrity, PauseWithoutATerminalLeavesTheDataWhole) {
    // The test runner starts the program in a session of its own: no terminal can be opened, so
    // the pause after each hit has nowhere to read its Enter from.
    TempDir dir;
    const std::string text = many_lines(5000, "banana caf\xc3\xa9");
    const std::string file = dir.write("r.txt", text);
    const std::vector<std::vector<std::string>> option_sets = {
        {"find=a"},
        {"match=an+a"},
        {"find=banana", "match=\\d+"},
        {"find=a", "-e"},
        {"find=a", "-n"},
        {"find=a", "[0:9]"},
        {"find=a", "trunc=10:4000"},
        {"find=a", "-p"},
        {"find=a", "-r"},
        {"find=a", "replace=o"},
        {"find=a", "--nk"},
    };
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> by_name{file};
        by_name.insert(by_name.end(), options.begin(), options.end());
        const RunResult want = run_vlx(by_name);
        ASSERT_EQ(want.status, 0) << joined(options) << want.err;

        std::vector<std::string> from_stdin{"-"};
        from_stdin.insert(from_stdin.end(), options.begin(), options.end());
        RunOptions piped;
        piped.stdin_text = text;
        RunOptions redirected;
        redirected.stdin_file = file;
        for (const RunOptions* o : {&piped, &redirected}) {
            const RunResult got = run_vlx(from_stdin, *o);
            const char* how = o == &piped ? "piped" : "redirected";
            EXPECT_FALSE(got.timed_out) << joined(options) << how;
            EXPECT_EQ(got.status, 0) << joined(options) << how;
            EXPECT_EQ(got.err, want.err) << joined(options) << how;
            // compared by size first: a failure then does not print megabytes
            ASSERT_EQ(got.out.size(), want.out.size()) << joined(options) << how;
            EXPECT_TRUE(got.out == want.out) << joined(options) << how;
        }
    }
}

TEST(StdinIntegrity, ShellKeepsEveryPipedLineWhenAHitPauses) {
    // the shell's lines are its input: a pause after a hit must not swallow the next ones
    const std::string lines = many_lines(4000, "banana");
    RunOptions o;
    o.stdin_text = lines;
    const RunResult r = run_vlxs({"find=banana"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    for (int i : {0, 1, 2, 1999, 3999}) {
        const std::string line = "line " + std::to_string(i) + " banana\n";
        // every typed line is echoed after the prompt, then printed with its hit
        EXPECT_NE(r.out.find(">>> " + line), std::string::npos) << line;
    }
}

TEST(StdinIntegrity, PauseStillWaitsForEnterFromTheTerminal) {
    // piped and redirected data with a terminal at hand: the pause reads the terminal, and every
    // line of the data is printed
    TempDir dir;
    const std::string file = dir.write("r.txt", "one\nbanana\ntwo\nbanana split\nthree\n");
    const std::string commands[] = {
        "cat '" + file + "' | exec " VLX_BIN " - find=banana --nc",
        "exec " VLX_BIN " - find=banana --nc < '" + file + "'",
    };
    for (const std::string& command : commands) {
        PtySession s("/bin/sh", {"-c", command}, 24, 80);
        ASSERT_TRUE(s.wait_for("---------- Found:   ('banana' 0-6)")) << command;
        // the second hit is printed only after Enter
        EXPECT_FALSE(s.wait_for("banana split", std::chrono::milliseconds(300))) << command;
        s.send("\r");
        ASSERT_TRUE(s.wait_for("banana split")) << command;
        const std::size_t at = s.output().find("banana split");
        ASSERT_TRUE(s.wait_for("---------- Found:", std::chrono::seconds(5), at)) << command;
        s.send("\r");
        EXPECT_TRUE(s.wait_for("three")) << command;
        EXPECT_EQ(s.wait_exit(), 0) << command;
        for (const char* line : {"one", "two", "three"})
            EXPECT_NE(s.output().find(line), std::string::npos) << command << line;
    }
}

TEST(StdinIntegrity, ByteOrderMarkOnlyOnceAcrossReads) {
    // input in several reads, in encodings whose encoder starts with a byte-order mark and in
    // two that have none: the copy of standard input decodes to exactly the input
    const std::string text = many_lines(12000, "caf\xc3\xa9");
    std::string numbered_text;
    for (int i = 0; i < 12000; ++i) {
        const std::string n = std::to_string(i + 1);
        numbered_text +=
            std::string(5 - n.size(), ' ') + n + ") line " + std::to_string(i) + " caf\xc3\xa9\n";
    }
    TempDir dir;
    const std::string file = dir.write("big8.txt", text);
    for (const char* encoding : {"utf-16", "utf-32", "utf-8-sig", "utf-16-le", "latin-1"}) {
        const std::string enc = std::string("enc=") + encoding;
        for (const bool numbered : {false, true}) {
            std::vector<std::string> args{"-", enc, "--nc"};
            if (numbered) args.push_back("-n");
            const std::string name = std::string(encoding) + (numbered ? " -n" : "");
            RunOptions piped;
            piped.stdin_text = text;
            RunOptions redirected;
            redirected.stdin_file = file;
            for (const RunOptions* o : {&piped, &redirected}) {
                const RunResult r = run_vlx(args, *o);
                const std::string how = name + (o == &piped ? " piped" : " redirected");
                EXPECT_EQ(r.status, 0) << how << r.err;
                EXPECT_EQ(r.out.find("\xef\xbb\xbf"), std::string::npos) << how;
                EXPECT_TRUE(r.out == (numbered ? numbered_text : text)) << how;
            }
        }
    }
}

TEST(StdinIntegrity, ReencodedOutputHasOneByteOrderMark) {
    // standard output written in many writes in an encoding with a mark: the mark goes first,
    // once, as when the whole output is encoded at once
    TempDir dir;
    const std::string text = many_lines(12000, "caf\xc3\xa9");
    const std::string file = dir.write("big8.txt", text);
    struct Case {
        const char* encoding;
        std::string mark;
        std::size_t unit;
    };
    const Case cases[] = {
        {"utf-16", std::string("\xff\xfe", 2), 2},
        {"utf-32", std::string("\xff\xfe\0\0", 4), 4},
        {"utf-8-sig", "\xef\xbb\xbf", 1},
    };
    for (const Case& c : cases) {
        const RunResult r = run_vlx({file, std::string("enc=") + c.encoding, "--Rout", "--nc"});
        EXPECT_EQ(r.status, 0) << c.encoding << r.err;
        ASSERT_EQ(r.out.substr(0, c.mark.size()), c.mark) << c.encoding;
        std::size_t marks = 0;
        for (std::size_t at = 0; (at = r.out.find(c.mark, at)) != std::string::npos;
             at += c.mark.size())
            if (at % c.unit == 0) ++marks;
        EXPECT_EQ(marks, 1u) << c.encoding;
    }
}

}  // namespace
}  // namespace velmora::test
