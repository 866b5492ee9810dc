#include "service/clipboard/terminal_clipboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "service/clipboard/clipboard.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// A warning as the logger writes it: a line break first and one at the end.
std::string logged(const std::string& text) {
    return std::string(1, '\n').append(text).append(1, '\n');
}

TEST(TerminalClipboard, Osc52SequenceIsBase64InTheClipboardSelection) {
    struct Case {
        std::string text;
        bool tmux;
        std::string expected;
    };
    const Case cases[] = {
        {"hello", false, "\x1b]52;c;aGVsbG8=\x07"},
        {"", false, "\x1b]52;c;\x07"},
        {"a\nb \xC3\xA4", false, "\x1b]52;c;YQpiIMOk\x07"},
        // tmux passes the sequence on to the outer terminal when it is wrapped and every ESC
        // inside is doubled.
        {"hello", true, "\x1bPtmux;\x1b\x1b]52;c;aGVsbG8=\x07\x1b\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(osc52_sequence(c.text, c.tmux), c.expected) << c.text << " tmux=" << c.tmux;
    }
}

// A pipe stands for the terminal; no clipboard program is on the search path.
class TerminalFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
        // A pipe holds 64 KiB by default; the largest sequence must fit without a reader.
        ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
        if (const char* old = std::getenv("PATH")) old_path_ = old;
        if (const char* old = std::getenv("TMUX")) old_tmux_ = old;
        ::setenv("PATH", empty_.path().c_str(), 1);
        ::unsetenv("TMUX");
        set_terminal_for_tests(fds_[1]);
        Clipboard::reset_backends();
    }
    void TearDown() override {
        set_terminal_for_tests(std::nullopt);
        Clipboard::reset_backends();
        ::setenv("PATH", old_path_.c_str(), 1);
        if (old_tmux_) ::setenv("TMUX", old_tmux_->c_str(), 1);
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string written() {
        std::string out;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
        return out;
    }

    int fds_[2] = {-1, -1};
    test::TempDir empty_;
    std::string old_path_;
    std::optional<std::string> old_tmux_;
};

TEST_F(TerminalFallback, CopiesThroughTheTerminalWhenNoProgramIsInstalled) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Clipboard::put("first"));
    EXPECT_TRUE(Clipboard::put("second"));  // the terminal stays the chosen way
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(written(), osc52_sequence("first", false) + osc52_sequence("second", false));
}

TEST_F(TerminalFallback, WrapsTheSequenceForTmux) {
    ::setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    EXPECT_TRUE(Clipboard::put("x"));
    EXPECT_EQ(written(), osc52_sequence("x", true));
}

TEST_F(TerminalFallback, RefusesATextOverTheLimitWithAClearMessage) {
    const std::string at_limit(TERMINAL_CLIPBOARD_LIMIT, 'a');
    const std::string over_limit(TERMINAL_CLIPBOARD_LIMIT + 1, 'a');
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put(over_limit));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written(), "");
    EXPECT_NE(log.find("in order to use the '--clip' parameter."), std::string::npos) << log;
    EXPECT_NE(log.find("at most 102400 bytes; this text has 102401 bytes, so nothing was copied."),
              std::string::npos)
        << log;
    EXPECT_TRUE(Clipboard::put(at_limit));
    EXPECT_EQ(written(), osc52_sequence(at_limit, false));
}

// An installed program that fails (no display to talk to, say) is reported as before, so that
// it can be set right: the terminal stands in only where no program is installed.
TEST_F(TerminalFallback, AnInstalledProgramThatFailsIsReportedNotBypassed) {
    const std::string failing = empty_.write("xclip", "#!/bin/sh\nexit 1\n");
    ASSERT_EQ(::chmod(failing.c_str(), 0755), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put("text"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), logged(clipboard_warning(true)));
    EXPECT_EQ(written(), "");
}

TEST_F(TerminalFallback, WarnsAsBeforeWithoutATerminal) {
    set_terminal_for_tests(-1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put("text"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), logged(clipboard_warning(false)));
}

}  // namespace
}  // namespace velmora
