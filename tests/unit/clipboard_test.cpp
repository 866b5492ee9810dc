#include "service/clipboard/clipboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "service/io/subprocess.hpp"
#include "service/clipboard/terminal_clipboard.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// The warning as logged: a line break first and one at the end.
std::string with_line_breaks(const std::string& text) {
    return std::string(1, '\n').append(text).append(1, '\n');
}

class EnvGuard {
  public:
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A virtual X server for the test; none when Xvfb is missing or does not come up. The server
// picks a free display itself and writes its number when it is ready (-displayfd), so that test
// runs at the same time never share a display.
class XServer {
  public:
    XServer() {
        if (!find_program("Xvfb")) return;
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::fcntl(ready[1], F_SETFD, 0);  // the server writes the display number into it
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (pid < 0) {
            ::close(ready[0]);
            return;
        }
        std::string number;
        pollfd in{ready[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[32];
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;  // the server ended without a display
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ready[0]);
        if (number.find('\n') == std::string::npos) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        pid_ = pid;
        display_.assign(1, ':');
        display_.append(number, 0, number.find('\n'));
    }
    ~XServer() { stop(); }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(Clipboard, CopiesAndPastesThroughXclip) {
    if (!find_program("xclip"))
        GTEST_SKIP() << "xclip is not installed; skipping the clipboard test";
    XServer server;
    if (!server.running()) GTEST_SKIP() << "no X display server could be started (Xvfb); skipping";
    EnvGuard display("DISPLAY", server.display());
    EnvGuard no_wayland("WAYLAND_DISPLAY", "");
    Clipboard::reset_backends();
    const std::string text = "first line\nzweite Zeile \u00E4\u00F6\u00FC \U0001F600\n\tend";
    EXPECT_TRUE(Clipboard::put(text));
    EXPECT_EQ(Clipboard::get(), std::optional<std::string>(text));
    EXPECT_TRUE(Clipboard::put("second"));  // the chosen program is kept
    EXPECT_EQ(Clipboard::get(), std::optional<std::string>("second"));

    // The display goes away: the chosen program now fails, and that is not reported as a copy.
    server.stop();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put("third"));
    EXPECT_EQ(Clipboard::get(), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "The clipboard program 'xclip' failed; nothing was copied.\n"
              "The clipboard program 'xclip' failed; nothing was pasted.\n");
    Clipboard::reset_backends();
}

// The terminal is the last resort of a copy; these tests are about the programs alone, whether
// or not the test runner has a terminal.
class NoTerminal {
  public:
    NoTerminal() { set_terminal_for_tests(-1); }
    ~NoTerminal() { set_terminal_for_tests(std::nullopt); }
};

TEST(Clipboard, WarnsOnceWhenNoProgramIsInstalled) {
    NoTerminal no_terminal;
    velmora::test::TempDir empty;
    EnvGuard path("PATH", empty.path().string());
    Clipboard::reset_backends();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put("text"));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, with_line_breaks(clipboard_warning(false)));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Clipboard::get(), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), log);
}

TEST(Clipboard, WarnsWhenTheInstalledProgramsFail) {
    if (!find_program("xclip")) GTEST_SKIP() << "xclip is not installed";
    NoTerminal no_terminal;
    EnvGuard display("DISPLAY", ":59999");  // nothing listens there
    EnvGuard no_wayland("WAYLAND_DISPLAY", "");
    Clipboard::reset_backends();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Clipboard::put("text"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), with_line_breaks(clipboard_warning(true)));
}

TEST(ClipboardWarning, TwoLinesNamingTheProgramsAndTheHint) {
    std::string needed = clipboard_warning(false);
    std::string usable = clipboard_warning(true);
    for (const std::string& text : {needed, usable}) {
        auto first_end = text.find('\n');
        ASSERT_NE(first_end, std::string::npos);
        EXPECT_EQ(text.find('\n', first_end + 1), std::string::npos);
        std::string first = text.substr(0, first_end);
        EXPECT_TRUE(first.ends_with(" in order to use the '--clip' parameter.")) << first;
        for (const char* name : {"xclip", "xsel", "wl-clipboard"}) {
            EXPECT_NE(first.find(name), std::string::npos);
        }
    }
    EXPECT_NE(needed.find("is needed"), std::string::npos);
    EXPECT_NE(usable.find("can be used"), std::string::npos);
}

TEST(Clipboard, CollectedTextClears) {
    Clipboard::clipboard = "abc";
    Clipboard::clear();
    EXPECT_EQ(Clipboard::clipboard, "");
}

}  // namespace
}  // namespace velmora
