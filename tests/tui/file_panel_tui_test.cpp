// The file panel (Ctrl+F1) of the three tools in a real terminal: switching files (with the quit
// question when edits are unsaved), and opening a file's revision from a real git repository,
// whose bytes a save writes over the working file.

#include <gtest/gtest.h>

#include "editor_tui_fixture.hpp"
#include "git_repo.hpp"

namespace velmora::test {
namespace {

// Adds to the editor fixture a way to start the built binary in any folder (such as a git
// repository outside the test folder) with arguments that do not begin with "-!".
class FilePanelTui : public EditorTui {
  protected:
    // Unlike edit(), the arguments go in as given, so the caller chooses the mode option, and the
    // terminal name is xterm-256color; rows and columns are left at their TmuxOptions defaults.
    std::unique_ptr<TmuxSession> run_in(const fs::path& folder,
                                        const std::vector<std::string>& args) {
        TmuxOptions options;
        options.cwd = folder.string();
        options.term = "xterm-256color";
        return std::make_unique<TmuxSession>(VLX_BIN, args, options);
    }
};

// Either answer ends on b.txt: "y" first saves a.txt, which then holds "xone\n", while "n" drops
// the typed x and leaves "one\n"; b.txt stays "two\n" in both cases.
TEST_F(FilePanelTui, EditorSwitchesFilesAfterTheQuitQuestion) {
    struct Case {
        const char* answer;
        std::string a_after;
    } cases[] = {{"y", "xone\n"}, {"n", "one\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        file("a.txt", "one\n");
        file("b.txt", "two\n");
        auto s = edit({"a.txt", "b.txt"});
        WAIT_LAST_ROW(*s, status(shown("a.txt"), 1, 1, true));
        s->type("x");
        // The typed x left a.txt unsaved, which is why the panel asks the quit question before it
        // switches.
        s->keys({"C-F1"});
        ASSERT_TRUE(s->wait_for_text("Select file to open. Confirm with <Enter> or <Space>."))
            << s->last_screen();
        // Down then Enter picks the panel's second entry, which the status line checked next shows
        // to be b.txt.
        s->keys({"Down", "Enter"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        s->type(c.answer);
        // b.txt opens at Ln 1, Col 1 and Saved, since it was just read and not edited.
        WAIT_LAST_ROW(*s, status(shown("b.txt"), 1, 1, true));
        EXPECT_EQ(row_of(s->screen(), 0), "two");
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        EXPECT_EQ(read_file(dir.path() / "a.txt"), c.a_after);
        EXPECT_EQ(read_file(dir.path() / "b.txt"), "two\n");
    }
}

TEST_F(FilePanelTui, EscapeInTheQuitQuestionKeepsTheEdits) {
    file("a.txt", "one\n");
    file("b.txt", "two\n");
    auto s = edit({"a.txt", "b.txt"});
    WAIT_LAST_ROW(*s, status(shown("a.txt"), 1, 1, true));
    s->type("x");
    s->keys({"C-F1"});
    ASSERT_TRUE(s->wait_for_text("Select file to open.")) << s->last_screen();
    s->keys({"Down", "Enter"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    // Escape cancels the switch: the editor stays on a.txt with the x still in the text, and the
    // later "n" to the quit question leaves the file on disk unchanged.
    s->keys({"Escape"});
    WAIT_LAST_ROW(*s, status(shown("a.txt"), 1, 2, false));
    EXPECT_EQ(row_of(s->screen(), 0), "xone");
    s->keys({"C-q"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    s->type("n");
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(dir.path() / "a.txt"), "one\n");
}

TEST_F(FilePanelTui, RevisionsAreOpenedAndSavedByteForByte) {
    if (!GitRepo::available()) GTEST_SKIP() << "git is not installed";
    GitRepo repo;
    const std::string v1 = "first\nversion\n";
    const std::string v1_bytes("\x00\x01\xff\n", 4);
    repo.write("t.txt", v1);
    repo.write("b.bin", v1_bytes);
    // The fixed commit date is what the revision list is expected to show as 2024-01-05.
    repo.commit("first", "2024-01-05 10:00:00 +0100");
    repo.write("t.txt", "working copy\n");
    // Both files change after the commit, so reading them at the end tells whether the revision or
    // the working copy was written.
    repo.write("b.bin", "now");

    struct Case {
        const char* option;
        const char* name;
        std::string revision;
    } cases[] = {{"-!", "t.txt", v1}, {"-#", "b.bin", v1_bytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        auto s = run_in(repo.dir.path(), {c.option, c.name});
        ASSERT_TRUE(s->wait_for_text("Help: F1")) << s->last_screen();
        s->keys({"C-F1"});
        ASSERT_TRUE(s->wait_for_text("Select file to open.")) << s->last_screen();
        // Enter on the first panel entry opens that file's list of versions: the local file first,
        // the committed revision below it.
        s->keys({"Enter"});
        ASSERT_TRUE(s->wait_for_text("_LOCAL_ |  _Latest_  | _Local_ | Use local file (not git)"))
            << s->last_screen();
        EXPECT_TRUE(s->wait_for_text("| 2024-01-05 | Ann Author | first")) << s->last_screen();
        // Down moves from the local entry to the committed revision, and Enter opens it.
        s->keys({"Down", "Enter"});
        ASSERT_TRUE(s->wait_for_text("GIT: ")) << s->last_screen();
        // A revision differs from the working file until it is saved there.
        ASSERT_TRUE(s->wait_for_text("NOT Saved!")) << s->last_screen();
        s->keys({"C-s"});
        // Only the end of the last row is checked for "| Saved!", not a whole status() line.
        ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
            return !rows.empty() && rows.back().find("| Saved!") != std::string::npos;
        })) << s->last_screen();
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        // The save wrote the revision's exact bytes over the working file, including b.bin's 0x00,
        // 0x01 and 0xff bytes.
        EXPECT_EQ(read_file(repo.dir.path() / c.name), c.revision);
    }
}

TEST_F(FilePanelTui, DiffViewerComparesARevisionWithTheWorkingFile) {
    if (!GitRepo::available()) GTEST_SKIP() << "git is not installed";
    GitRepo repo;
    repo.write("t.txt", "kept\nold line\n");
    repo.commit("first", "2024-01-05 10:00:00 +0100");
    repo.write("t.txt", "kept\nbrand new\n");
    TmuxOptions options;
    options.cwd = repo.dir.path().string();
    options.rows = 30;
    options.columns = 100;
    auto s =
        std::make_unique<TmuxSession>(VLX_BIN, std::vector<std::string>{"-?", "t.txt"}, options);
    ASSERT_TRUE(s->wait_for_text("2 brand new")) << s->last_screen();
    s->keys({"C-F1"});
    ASSERT_TRUE(s->wait_for_text("Select two files.")) << s->last_screen();
    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Select commits (or go back with <Escape>).")) << s->last_screen();
    // The left list is active: its revision against the working file on the right.
    s->keys({"Down", "Enter"});
    // each text is waited for: a capture may fall between two parts of one redraw
    ASSERT_TRUE(s->wait_for_text("2 old line")) << s->last_screen();
    EXPECT_TRUE(s->wait_for_text("| brand new")) << s->last_screen();
    s->keys({"S-F1"});
    ASSERT_TRUE(s->wait_for_text("2 GIT: " + (repo.dir.path() / "t.txt").string()))
        << s->last_screen();
    EXPECT_TRUE(s->wait_for_text("| 2024-01-05 10:00:00 | Ann Author |")) << s->last_screen();
    // The test expects the working file unchanged afterwards, since comparing a revision only
    // reads it.
    s->keys({"C-q", "C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(repo.dir.path() / "t.txt"), "kept\nbrand new\n");
}

TEST_F(FilePanelTui, DiffViewerTakesANewPairFromTwoLists) {
    file("a.txt", "same\nleft\n");
    file("b.txt", "same\nright\n");
    file("c.txt", "same\nthird\n");
    TmuxOptions options;
    options.cwd = dir.path().string();
    options.rows = 30;
    options.columns = 100;
    auto s = std::make_unique<TmuxSession>(
        VLX_BIN, std::vector<std::string>{"-?", "a.txt", "b.txt", "c.txt"}, options);
    // With three files given, the viewer first compares a.txt ("left") and b.txt ("right").
    ASSERT_TRUE(s->wait_for_text("| right")) << s->last_screen();
    s->keys({"C-F1"});
    ASSERT_TRUE(s->wait_for_text("Select two files. Tab/Shift+Tab switch list."))
        << s->last_screen();
    // Tab makes the second list active and Down moves it to the next file, so the new pair is
    // a.txt against c.txt: "| third" on the right, "2 left" still on the left.
    s->keys({"Tab", "Down", "Enter"});
    ASSERT_TRUE(s->wait_for_text("| third")) << s->last_screen();
    EXPECT_TRUE(s->wait_for_text("2 left")) << s->last_screen();
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

}  // namespace
}  // namespace velmora::test
