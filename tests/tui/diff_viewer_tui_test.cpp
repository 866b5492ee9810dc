// The diff viewer (`vlx -? LEFT RIGHT`) in a real terminal: tmux runs the built binary at 100x30
// (and 120x30 after a resize), keys go in as a user types them, and the assertions read the
// screen, the exit status and the files, which the viewer never writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string row_of(const TmuxSession::Screen& screen, int row) {
    return row >= 0 && row < static_cast<int>(screen.size()) ? screen[row] : std::string();
}

/// A diff row of a 100-column screen with one-digit line numbers: panes of 47 characters.
std::string diff_row(const std::string& number, const std::string& left, const std::string& right,
                     int pane = 47) {
    std::string out = number.empty() ? " " : number;
    out += " " + left;
    out.resize(2 + static_cast<std::size_t>(pane), ' ');
    out += " | " + right;
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string status(int equal, int inserted, int deleted, int changed, const std::string& ratio) {
    return "Equal: " + std::to_string(equal) + " | Insertions: " + std::to_string(inserted) +
           " | Deletions: " + std::to_string(deleted) +
           " | Modifications: " + std::to_string(changed) + " | LineDiff: " + ratio +
           "% | Help: F1";
}

const std::string LEFT = "alpha\nbeta\ngamma\ndelta\n";
const std::string RIGHT = "alpha\ngamma\ndelta!\nepsilon\n";

class DiffViewerTui : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_path()) GTEST_SKIP() << "tmux is not installed";
        file("a.txt", LEFT);
        file("b.txt", RIGHT);
    }

    std::unique_ptr<TmuxSession> diff(const std::vector<std::string>& words,
                                      TmuxOptions options = {}) {
        std::vector<std::string> args{"-?"};
        args.insert(args.end(), words.begin(), words.end());
        return start(VLX_BIN, args, options);
    }
    std::unique_ptr<TmuxSession> start(const std::string& program,
                                       const std::vector<std::string>& args,
                                       TmuxOptions options = {}) {
        options.cwd = dir.path().string();
        if (options.rows == 24 && options.columns == 80) {
            options.rows = 30;
            options.columns = 100;
        }
        return std::make_unique<TmuxSession>(program, args, options);
    }
    fs::path file(const std::string& name, std::string_view content) {
        dir.write(name, content);
        dir.age(name);
        return dir.path() / name;
    }

    TempDir dir;
};

#define WAIT_ROW(session, row, text)                                             \
    ASSERT_TRUE((session).wait_for_screen([&](const TmuxSession::Screen& rows) { \
        return row_of(rows, row) == (text);                                      \
    })) << "expected row "                                                       \
        << (row) << ": " << (text) << "\n"                                       \
        << (session).last_screen()

// "delta" against "delta!" is similar enough to be one changed row.
const std::vector<std::string> EXPECTED_ROWS = {
    diff_row("1", "alpha", "alpha"),  diff_row("2", "beta", ""),   diff_row("3", "gamma", "gamma"),
    diff_row("4", "delta", "delta!"), diff_row("", "", "epsilon"),
};

TEST_F(DiffViewerTui, ShowsBothFilesAndQuitsWithoutWritingThem) {
    auto s = diff({"a.txt", "b.txt"});
    WAIT_ROW(*s, 29, status(2, 1, 1, 1, "100.00"));
    TmuxSession::Screen screen = s->screen();
    for (std::size_t r = 0; r < EXPECTED_ROWS.size(); ++r) {
        EXPECT_EQ(row_of(screen, static_cast<int>(r)), EXPECTED_ROWS[r]) << r;
    }
    // The deleted row's text is underlined black on red; the current row black on white.
    std::string colors = s->screen_with_colors();
    EXPECT_NE(colors.find("\x1b[4m\x1b[30m\x1b[41mbeta"), std::string::npos) << colors;
    EXPECT_NE(colors.find("\x1b[30m\x1b[47m1 alpha"), std::string::npos) << colors;

    // Down to the changed row: its similarity in the status bar (no character of the left
    // line changed, one of the six of the right line).
    s->keys({"Down", "Down", "Down"});
    WAIT_ROW(*s, 29, status(2, 1, 1, 1, " 91.67"));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(dir.path() / "a.txt"), LEFT);
    EXPECT_EQ(read_file(dir.path() / "b.txt"), RIGHT);
}

TEST_F(DiffViewerTui, StandardInputAndEchoAreFilesToCompare) {
    file("in.txt", "alpha\nbeta\n");
    // Standard input is not the terminal here; the viewer still reads its keys from it.
    auto s = start("/bin/sh", {"-c", "exec \"$0\" - -? a.txt < in.txt", VLX_BIN});
    WAIT_ROW(*s, 29, status(2, 0, 2, 0, "100.00"));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();

    // The plain replacement puts the shorter side first.
    auto e = diff({"a.txt", "-E", "xyz"});
    WAIT_ROW(*e, 29, status(0, 1, 4, 0, "  0.00"));
    EXPECT_EQ(row_of(e->screen(), 0), diff_row("", "", "xyz"));
    e->keys({"C-q"});
    EXPECT_EQ(e->wait_exit(), 0) << e->transcript();
}

TEST_F(DiffViewerTui, InterruptRestoresTheTerminalWithStatusZero) {
    auto s = diff({"a.txt"});
    WAIT_ROW(*s, 29, status(4, 0, 0, 0, "100.00"));
    s->keys({"C-d"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_NE(s->transcript().find("KeyboardInterrupt"), std::string::npos) << s->transcript();
}

TEST_F(DiffViewerTui, ResizeLaysTheScreenOutAgain) {
    auto s = diff({"a.txt", "b.txt"});
    WAIT_ROW(*s, 0, EXPECTED_ROWS[0]);
    s->resize(30, 120);
    // (120 - 3 - 2) / 2 = 57 characters per pane.
    WAIT_ROW(*s, 3, diff_row("4", "delta", "delta!", 57));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(DiffViewerTui, ReloadShowsAVanishedFilesErrorAndRecovers) {
    auto s = diff({"a.txt", "b.txt"});
    WAIT_ROW(*s, 0, EXPECTED_ROWS[0]);
    fs::remove(dir.path() / "b.txt");
    s->keys({"C-r"});
    const std::string error =
        "[Errno 2] No such file or directory: '" + (dir.path() / "b.txt").string() + "'";
    WAIT_ROW(*s, 28, error.substr(0, 100));
    EXPECT_EQ(row_of(s->screen(), 0), "");
    EXPECT_EQ(row_of(s->screen(), 29), status(0, 0, 0, 0, "100.00"));

    file("b.txt", RIGHT);
    s->keys({"C-r"});
    WAIT_ROW(*s, 4, EXPECTED_ROWS[4]);
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(DiffViewerTui, OverviewAndHelpOpenAndClose) {
    auto s = diff({"a.txt", "b.txt"});
    WAIT_ROW(*s, 0, EXPECTED_ROWS[0]);
    s->keys({"S-F1"});
    ASSERT_TRUE(s->wait_for_text("Similiarity (%):")) << s->last_screen();
    // Two-digit line numbers: panes of (100 - 3 - 3) / 2 = 47 characters from column 3.
    EXPECT_EQ(row_of(s->screen(), 0), " 1 Filename:" + std::string(47 - 9, ' ') + " | Filename:");
    s->keys({"C-q"});
    WAIT_ROW(*s, 0, EXPECTED_ROWS[0]);

    s->keys({"F1"});
    ASSERT_TRUE(s->wait_for_text("jump to next/(previous) change")) << s->last_screen();
    s->keys({"Enter"});
    WAIT_ROW(*s, 0, EXPECTED_ROWS[0]);
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(DiffViewerTui, WatchFollowsTheRightFile) {
    auto s = diff({"-w", "a.txt", "b.txt"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return row_of(rows, 29).find("| Changed: 00:01:") != std::string::npos;
    })) << s->last_screen();
    // The file changes; within the next check (5 s) the left pane shows what it was.
    std::ofstream(dir.path() / "b.txt", std::ios::binary) << "alpha\nGAMMA\n";
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return row_of(rows, 29).rfind(
                   "Equal: 1 | Insertions: 1 | Deletions: 3 | Modifications: 0 | LineDiff: "
                   "100.00% | Changed: 00:00:",
                   0) == 0;
    })) << s->last_screen();
    TmuxSession::Screen rows = s->screen();
    EXPECT_EQ(row_of(rows, 1), diff_row("", "", "GAMMA"));
    EXPECT_EQ(row_of(rows, 2), diff_row("2", "gamma", ""));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(dir.path() / "a.txt"), LEFT);
}

}  // namespace
}  // namespace velmora::test
