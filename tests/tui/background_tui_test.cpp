// ^B and `vlx fg` in a real terminal: an interactive shell in tmux runs the tool, ^B stops it with
// the terminal given back, `fg` continues it, and `vlx fg` in a second terminal continues the
// saved view with its unsaved edits.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "editor_tui_fixture.hpp"

namespace velmora::test {
namespace {

class BackgroundTui : public EditorTui {
  protected:
    /// An interactive shell in the test folder, sharing one configuration folder.
    std::unique_ptr<TmuxSession> shell() {
        TmuxOptions options = with_env({{"VELMORA_CONFIG_DIR", config()}, {"PS1", "$ "}});
        options.cwd = dir.path().string();
        options.term = "xterm-256color";
        return std::make_unique<TmuxSession>("/bin/bash", std::vector<std::string>{"--norc", "-i"},
                                             options);
    }
    std::unique_ptr<TmuxSession> vlx(const std::vector<std::string>& args) {
        TmuxOptions options = with_env({{"VELMORA_CONFIG_DIR", config()}});
        options.cwd = dir.path().string();
        options.term = "xterm-256color";
        return std::make_unique<TmuxSession>(VLX_BIN, args, options);
    }
    std::string config() const { return (dir.path() / "config").string(); }
    std::string state_file() const { return config() + "/velmora/viewstate_obj.bin"; }
};

TEST_F(BackgroundTui, BackgroundStopsAndFgContinuesWithTheEdits) {
    file("f.txt", "one\n");
    auto s = shell();
    ASSERT_TRUE(s->wait_for_text("$")) << s->last_screen();
    s->type(std::string(VLX_BIN) + " -! f.txt\n");
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 1, true));
    s->type("x");
    s->keys({"C-b"});
    ASSERT_TRUE(s->wait_for_text("Stopped")) << s->last_screen();
    EXPECT_TRUE(fs::exists(state_file()));
    // The terminal is back in line mode with echo.
    s->type("stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | sort | tr '\\n' ,; echo\n");
    ASSERT_TRUE(s->wait_for_text("echo,icanon,")) << s->last_screen();

    // A second terminal resumes the saved view and saves it; the stopped one is untouched.
    auto second = vlx({"fg"});
    WAIT_LAST_ROW(*second, status(shown("f.txt"), 1, 2, false));
    EXPECT_EQ(row_of(second->screen(), 0), "xone");
    second->keys({"C-s"});
    WAIT_LAST_ROW(*second, status(shown("f.txt"), 1, 2, true));
    second->keys({"C-q"});
    EXPECT_EQ(second->wait_exit(), 0) << second->transcript();
    EXPECT_EQ(read_file(dir.path() / "f.txt"), "xone\n");

    // The shell continues the original, which now finds its file changed on disk.
    s->type("fg\n");
    ASSERT_TRUE(s->wait_for_text("xone")) << s->last_screen();
    s->keys({"C-q"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    s->type("n");
    s->type("echo ended-$?\n");
    ASSERT_TRUE(s->wait_for_text("ended-0")) << s->last_screen();
    EXPECT_EQ(read_file(dir.path() / "f.txt"), "xone\n");
}

TEST_F(BackgroundTui, ResumeAfterTheFileChangedSaysSo) {
    file("f.txt", "one\n");
    auto s = vlx({"-#", "f.txt"});
    ASSERT_TRUE(s->wait_for_text("Help: F1")) << s->last_screen();
    s->keys({"C-b"});
    // The original stays stopped; a second terminal resumes the saved view.
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        return fs::exists(state_file());
    })) << s->last_screen();
    std::ofstream(dir.path() / "f.txt", std::ios::binary) << "changed\n";
    // changed after the state was saved, also when both writes fall in one tick of the file
    // system's clock (a loaded machine)
    fs::last_write_time(dir.path() / "f.txt",
                        fs::last_write_time(state_file()) + std::chrono::seconds(1));
    auto second = vlx({"fg"});
    ASSERT_TRUE(
        second->wait_for_text("Out-Of-Sync Error: The file has been modified since backgrounding."))
        << second->last_screen();
    // The saved content is shown, not the changed file.
    ASSERT_TRUE(second->wait_for_text("6F 6E 65 0A")) << second->last_screen();
    second->keys({"C-q"});
    EXPECT_EQ(second->wait_exit(), 0) << second->transcript();
}

TEST_F(BackgroundTui, AStateThatCannotBeWrittenKeepsTheToolRunning) {
    file("a.txt", "one\n");
    file("b.txt", "two\n");
    // A folder stands where the state file goes: it cannot be replaced.
    fs::create_directories(state_file());
    auto s = vlx({"-?", "a.txt", "b.txt"});
    ASSERT_TRUE(s->wait_for_text("Equal: ")) << s->last_screen();
    s->keys({"C-b"});
    ASSERT_TRUE(s->wait_for_text("Error saving view state for backgrounding!")) << s->last_screen();
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_NE(s->transcript().find("Error saving view state: "), std::string::npos)
        << s->transcript();
}

}  // namespace
}  // namespace velmora::test
