// -c in a terminal without any clipboard program (as over SSH): the text reaches the terminal as
// an OSC 52 sequence, wrapped for tmux when TMUX is set, and a text over the limit is refused.

#include <gtest/gtest.h>

#include "pty_session.hpp"
#include "service/format/base64.hpp"
#include "service/clipboard/terminal_clipboard.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

struct Copied {
    int status = -1;
    std::string output;
};

Copied run_clip(const std::string& file, const std::string& tmux) {
    TempDir empty_path;  // no clipboard program can be found
    PtySession s(VLX_BIN, {"-c", "--nc", file}, 24, 80,
                 {{"PATH", empty_path.path().string()}, {"TMUX", tmux}});
    Copied copied;
    copied.status = s.wait_exit(std::chrono::seconds(10));
    copied.output = s.output();
    return copied;
}

TEST(ClipboardTerminal, CopiesThroughTheTerminalWithOsc52) {
    TempDir dir;
    const std::string file = dir.write("c.txt", "hello\nw\xC3\xB6rld\n");
    struct Case {
        std::string tmux;
        std::string start;
        std::string end;
    };
    const Case cases[] = {
        {"", "\x1b]52;c;", "\x07"},
        {"/tmp/tmux-1000/default,42,0", "\x1bPtmux;\x1b\x1b]52;c;", "\x07\x1b\\"},
    };
    for (const Case& c : cases) {
        Copied copied = run_clip(file, c.tmux);
        EXPECT_EQ(copied.status, 0) << copied.output;
        std::size_t start = copied.output.find(c.start);
        ASSERT_NE(start, std::string::npos) << "TMUX=" << c.tmux << ": " << copied.output;
        start += c.start.size();
        std::size_t end = copied.output.find(c.end, start);
        ASSERT_NE(end, std::string::npos) << copied.output;
        EXPECT_EQ(decode_base64(copied.output.substr(start, end - start)), "hello\nw\xC3\xB6rld")
            << "TMUX=" << c.tmux;
        EXPECT_EQ(copied.output.find("--clip"), std::string::npos) << copied.output;  // no warning
    }
}

// With the output going to a file, the sequence still goes to the terminal and never into the
// file.
TEST(ClipboardTerminal, TheSequenceNeverEntersRedirectedOutput) {
    TempDir dir;
    TempDir empty_path;
    const std::string file = dir.write("c.txt", "one\ntwo\n");
    const std::string out = dir.file("out.txt");
    PtySession s("/bin/sh", {"-c", "exec \"$0\" -c --nc \"$1\" > \"$2\"", VLX_BIN, file, out}, 24,
                 80, {{"PATH", empty_path.path().string()}, {"TMUX", ""}});
    EXPECT_EQ(s.wait_exit(std::chrono::seconds(10)), 0) << s.output();
    EXPECT_EQ(dir.read("out.txt"), "one\ntwo\n");
    EXPECT_NE(s.output().find(osc52_sequence("one\ntwo", false)), std::string::npos) << s.output();
}

TEST(ClipboardTerminal, RefusesATextOverTheLimit) {
    TempDir dir;
    std::string big;
    while (big.size() <= 102400) big += std::string(99, 'x') + "\n";
    const std::string file = dir.write("big.txt", big);
    Copied copied = run_clip(file, "");
    EXPECT_EQ(copied.status, 0);
    EXPECT_EQ(copied.output.find("]52;"), std::string::npos);
    EXPECT_NE(copied.output.find("Copying through the terminal takes at most 102400 bytes"),
              std::string::npos)
        << copied.output.substr(copied.output.size() -
                                std::min<std::size_t>(600, copied.output.size()));
}

}  // namespace
}  // namespace velmora::test
