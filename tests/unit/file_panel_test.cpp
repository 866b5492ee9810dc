// The file selection panel on a recording screen (flat list, directory tree, two lists, commits)
// and the git helper against real repositories.

#include "fullscreen/panel/file_panel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fullscreen/terminal/recording_screen.hpp"
#include "git_repo.hpp"
#include "screen_keys.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string hash_of(char digit) { return std::string(40, digit); }

// ---------------------------------------------------------------------------------------------
// History lines

TEST(GitHistoryParse, RecordsFromLogOutput) {
    const std::string output = hash_of('a') +
                               "|2024-02-01 09:00:00 -0500|Ann Author|fix | keep the bar\n"
                               "M\tsrc/new.txt\n"
                               "\n" +
                               hash_of('b') +
                               "|2024-01-20 10:00:00 +0100|Bob|rename\n"
                               "R080\tsrc/old.txt\tsrc/new.txt\n"
                               "\n" +
                               hash_of('c') +
                               "|2024-01-05 10:00:00 +0100|Ann Author|first\n"
                               "A\tsrc/old.txt\n"
                               "\n"
                               "abc1234|2024-01-01 00:00:00 +0000|Short|hash too short\n"
                               "no bar at all\n" +
                               hash_of('d') + "|2024-01-01 00:00:00 +0000|Eve|last, no status line";
    std::vector<CommitRecord> records = GitHelper::parse_git_history(output, "src/new.txt");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (CommitRecord{hash_of('a'), "2024-02-01 09:00:00 -0500", "Ann Author",
                                        "fix | keep the bar", "src/new.txt"}));
    // A rename line names the old and the new path: the path at that commit is the new one.
    EXPECT_EQ(records[1].file_path, "src/new.txt");
    EXPECT_EQ(records[2].file_path, "src/old.txt");
    EXPECT_EQ(records[3].file_path, "src/new.txt");
    EXPECT_EQ(records[3].message, "last, no status line");
    EXPECT_EQ(commit_line(records[0]), "aaaaaaa | 2024-02-01 | Ann Author | fix | keep the bar");
    EXPECT_EQ(commit_line(local_commit_entry()),
              "_LOCAL_ |  _Latest_  | _Local_ | Use local file (not git)");
}

// ---------------------------------------------------------------------------------------------
// The git helper on a real repository

class GitHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GitRepo::available()) GTEST_SKIP() << "git is not installed";
        GitHelper::set_git_cmd_failed(false);
    }
    void TearDown() override { GitHelper::set_git_cmd_failed(false); }
};

TEST_F(GitHelperTest, HistoryFollowsRenamesAndEveryCommitHasItsContent) {
    GitRepo repo;
    repo.write("old.txt", "one\n");
    std::string first = repo.commit("first | with a bar", "2024-01-05 10:00:00 +0100");
    repo.git({"mv", "old.txt", "new.txt"});
    std::string renamed = repo.commit("rename", "2024-01-20 10:00:00 +0100");
    repo.write("new.txt", "one\ntwo\n");
    std::string changed = repo.commit("two", "2024-02-01 09:00:00 -0500");

    std::string path = repo.dir.file("new.txt");
    std::vector<CommitRecord> history = GitHelper::get_git_file_history(path);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0],
              (CommitRecord{changed, "2024-02-01 09:00:00 -0500", "Ann Author", "two", "new.txt"}));
    EXPECT_EQ(history[1].hash, renamed);
    EXPECT_EQ(history[1].file_path, "new.txt");
    EXPECT_EQ(history[2].hash, first);
    EXPECT_EQ(history[2].file_path, "old.txt");
    EXPECT_EQ(history[2].message, "first | with a bar");

    EXPECT_EQ(GitHelper::get_git_file_bytes_at_commit(path, history[0]), "one\ntwo\n");
    EXPECT_EQ(GitHelper::get_git_file_bytes_at_commit(path, history[2]), "one\n");
    // A bare hash reads the file under its present path.
    EXPECT_EQ(GitHelper::get_git_file_bytes_at_commit(path, CommitRecord{renamed, "", "", "", ""}),
              "one\n");
    EXPECT_FALSE(GitHelper::git_cmd_failed());

    // A path that did not exist at a commit fails, and so does every later git operation.
    try {
        GitHelper::get_git_file_bytes_at_commit(path, CommitRecord{first, "", "", "", ""});
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "git command failed, skipping git operations");
    }
    EXPECT_TRUE(GitHelper::git_cmd_failed());
    try {
        GitHelper::get_git_file_history(path);
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "git command previously failed, skipping git operations");
    }
}

TEST_F(GitHelperTest, OutsideARepositoryNothingIsSetForLater) {
    TempDir dir;
    std::string path = dir.write("plain.txt", "x\n");
    try {
        GitHelper::get_git_file_history(path);
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "not a git repository (or any of the parent directories)");
    }
    EXPECT_FALSE(GitHelper::git_cmd_failed());
}

// ---------------------------------------------------------------------------------------------
// The panel

class FilePanelTest : public ::testing::Test {
  protected:
    void SetUp() override { GitHelper::set_git_cmd_failed(false); }

    FilePanel& open(std::vector<FileEntry> files, std::vector<PanelSide> sides, int rows = 12,
                    int columns = 80) {
        screen = std::make_unique<RecordingScreen>(rows, columns);
        reader = std::make_unique<KeyReader>(*screen);
        PanelOwner owner{std::move(files), std::move(sides),
                         screen.get(),     [this] { return reader->wait_key(); },
                         nullptr,          nullptr};
        PanelColors colors =
            sides_count_ > 1 ? PanelColors{13, 14, 1, 15, 8} : PanelColors::single(8, 1, 9);
        panel = std::make_unique<FilePanel>(std::move(owner), colors);
        panel->draw();
        return *panel;
    }
    /// Handles the keys; false when the panel was left.
    bool keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            push_key(*screen, name);
            bool on = panel->handle(reader->wait_key());
            panel->draw();
            if (!on) return false;
        }
        return true;
    }
    std::string row(int r) const { return rtrim(screen->row_text(r)); }

    TempDir dir;
    int sides_count_ = 1;
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<KeyReader> reader;
    std::unique_ptr<FilePanel> panel;
};

TEST_F(FilePanelTest, FlatListInCommandLineOrder) {
    std::string b = dir.write("b.txt", "b"), a = dir.write("a.txt", "a");
    open({{b, b}, {a, a}, {dir.file("tmp123"), "<STDIN>"}}, {{a, a, std::nullopt}});
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(row(0), "b.txt | " + folder);
    EXPECT_EQ(row(1), "a.txt | " + folder);
    EXPECT_EQ(row(2), "<STDIN>");
    EXPECT_EQ(row(11), "Select file to open. Confirm with <Enter> or <Space>.");
    EXPECT_EQ(screen->face_at(11, 79).pair, 1);
    // The current file is selected: "selected_current"; the others plain.
    EXPECT_EQ(screen->face_at(1, 0).pair, 8);
    EXPECT_EQ(screen->face_at(0, 0).pair, 0);
    keys({"KEY_UP"});
    EXPECT_EQ(screen->face_at(0, 0).pair, 1);  // selected
    EXPECT_EQ(screen->face_at(1, 0).pair, 9);  // current

    // Outside a repository the choice is made at once; the current file again is no choice.
    EXPECT_FALSE(keys({" "}));
    ASSERT_TRUE(panel->choice());
    EXPECT_EQ(panel->choice()->idxs, std::vector<std::size_t>{0});
    EXPECT_FALSE(panel->choice()->commits.front());
    open({{b, b}, {a, a}}, {{a, a, std::nullopt}});
    EXPECT_FALSE(keys({"KEY_ENTER"}));
    EXPECT_FALSE(panel->choice());
    // A click selects an entry, a double click confirms it.
    open({{b, b}, {a, a}}, {{a, a, std::nullopt}});
    screen->push_mouse({.x = 3, .y = 0, .state = MOUSE_B1_CLICKED, .raw_state = 0});
    EXPECT_TRUE(panel->handle(reader->wait_key()));
    EXPECT_EQ(panel->selected(0), 0);
    EXPECT_FALSE(panel->choice());
    screen->push_mouse(
        {.x = 3, .y = 0, .state = MOUSE_B1_CLICKED | MOUSE_B1_DOUBLE_CLICKED, .raw_state = 0});
    EXPECT_FALSE(panel->handle(reader->wait_key()));
    ASSERT_TRUE(panel->choice());
    EXPECT_EQ(panel->choice()->idxs, std::vector<std::size_t>{0});
    // Escape and ^Q leave without a choice.
    open({{b, b}, {a, a}}, {{a, a, std::nullopt}});
    EXPECT_FALSE(keys({"KEY_UP", "\x1b"}));
    EXPECT_FALSE(panel->choice());
}

TEST_F(FilePanelTest, FromFifteenFilesATreeOpensInTheCurrentDirectory) {
    std::vector<FileEntry> files;
    for (const char* name : {"top.txt", "sub/b.txt", "sub/A.txt", "sub/a.txt", "sub/deep/x.txt",
                             "Zed/y.txt", "alpha/z.txt", "sub/c.txt", "sub/d.txt", "sub/e.txt",
                             "sub/f.txt", "sub/g.txt", "sub/h.txt", "sub/i.txt"}) {
        std::string path = dir.write(name, "x");
        files.push_back({path, path});
    }
    const std::string current = dir.file("sub/c.txt");
    // 14 files: a flat list.
    EXPECT_EQ(open(files, {{current, current, std::nullopt}}).texts(0).size(), 14u);
    files.push_back({dir.write("sub/j.txt", "x"), dir.file("sub/j.txt")});
    open(files, {{current, current, std::nullopt}}, 8, 60);
    // ".." first, then directories, then files, each case-folded, then by the exact name.
    std::vector<std::string> texts = panel->texts(0);
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0], "..");
    EXPECT_EQ(texts[1], "deep/");
    EXPECT_EQ(texts[2].substr(0, 11), "A.txt | " + dir.path().string().substr(0, 3));
    EXPECT_EQ(texts[3].substr(0, 5), "a.txt");
    EXPECT_EQ(texts[4].substr(0, 5), "b.txt");
    // Six visible rows centred on the current file (c.txt, entry 5), "..." below.
    EXPECT_EQ(panel->selected(0), 5);
    EXPECT_EQ(row(0).substr(0, 5), "A.txt");
    EXPECT_EQ(row(6), "...");

    // Up to the parent: "sub/" leads to the current file, so it is drawn current.
    keys({"kUP5", "KEY_ENTER"});
    ASSERT_EQ(panel->selected(0), 0);
    texts = panel->texts(0);
    auto at = std::find(texts.begin(), texts.end(), "sub/") - texts.begin();
    ASSERT_LT(at, static_cast<long>(texts.size()));
    EXPECT_EQ(screen->face_at(static_cast<int>(at), 0).pair, 9) << row(static_cast<int>(at));
}

TEST_F(FilePanelTest, TwoListsSwitchAndConfirmAPair) {
    sides_count_ = 2;
    std::string a = dir.write("a.txt", "a"), b = dir.write("b.txt", "b"),
                c = dir.write("c.txt", "c");
    open({{a, a}, {b, b}, {c, c}}, {{a, a, std::nullopt}, {b, b, std::nullopt}}, 10, 83);
    // Lists of (83 - 3) / 2 = 40 columns, the second from column 43.
    EXPECT_EQ(row(0).substr(0, 5), "a.txt");
    EXPECT_EQ(screen->row_text(1).substr(43, 5), "b.txt");
    EXPECT_EQ(screen->face_at(0, 0).pair, 13);   // selected and current, active list
    EXPECT_EQ(screen->face_at(1, 43).pair, 14);  // the same in the inactive list
    EXPECT_EQ(screen->face_at(1, 0).pair, 0);
    EXPECT_EQ(screen->face_at(0, 43).pair, 0);
    EXPECT_EQ(row(9),
              "Select two files. Tab/Shift+Tab switch list. Confirm with <Enter> or <Space>.");

    keys({"\t"});
    EXPECT_EQ(panel->active_list(), 1u);
    keys({"KEY_DOWN"});
    EXPECT_EQ(screen->face_at(2, 43).pair, 1);  // selected, active
    EXPECT_EQ(screen->face_at(1, 43).pair, 8);  // current
    // Shift+Left: the other list takes this list's selection.
    keys({"KEY_SLEFT"});
    EXPECT_EQ(panel->active_list(), 0u);
    EXPECT_EQ(panel->selected(0), 2);
    EXPECT_FALSE(keys({" "}));
    ASSERT_TRUE(panel->choice());
    EXPECT_EQ(panel->choice()->idxs, (std::vector<std::size_t>{2, 2}));
}

TEST_F(FilePanelTest, CommitsOfARepositoryFileAndTheLocalEntry) {
    if (!GitRepo::available()) GTEST_SKIP() << "git is not installed";
    GitRepo repo;
    repo.write("f.txt", "v1\n");
    std::string first = repo.commit("first", "2024-01-05 10:00:00 +0100");
    repo.write("f.txt", "v2\n");
    std::string second = repo.commit("second", "2024-02-01 09:00:00 -0500");
    std::string path = repo.dir.file("f.txt");

    // Shown at the first commit: the list opens on it.
    open({{path, path}}, {{path, path, CommitRecord{first, "", "", "", "f.txt"}}});
    ASSERT_TRUE(keys({"KEY_ENTER"}));
    ASSERT_TRUE(panel->commits_mode());
    EXPECT_EQ(panel->texts(0), (std::vector<std::string>{
                                   "_LOCAL_ |  _Latest_  | _Local_ | Use local file (not git)",
                                   second.substr(0, 7) + " | 2024-02-01 | Ann Author | second",
                                   first.substr(0, 7) + " | 2024-01-05 | Ann Author | first"}));
    EXPECT_EQ(panel->selected(0), 2);
    EXPECT_EQ(row(11),
              "Select commit (or go back with <Escape>). Confirm with <Enter> or <Space>.");
    // Escape goes back to the files; Enter lists the commits again.
    keys({"\x1b"});
    EXPECT_FALSE(panel->commits_mode());
    keys({"KEY_ENTER"});
    // The local entry: the working file, a new choice since a commit is shown.
    EXPECT_FALSE(keys({"kUP5", " "}));
    ASSERT_TRUE(panel->choice());
    EXPECT_FALSE(panel->choice()->commits.front());

    // From the working file, the second commit is a new choice with its record.
    open({{path, path}}, {{path, path, std::nullopt}});
    keys({"KEY_ENTER"});
    EXPECT_EQ(panel->selected(0), 0);
    EXPECT_FALSE(keys({"KEY_DOWN", "KEY_ENTER"}));
    ASSERT_TRUE(panel->choice() && panel->choice()->commits.front());
    EXPECT_EQ(panel->choice()->commits.front()->hash, second);
    EXPECT_EQ(panel->choice()->commits.front()->file_path, "f.txt");
}

}  // namespace
}  // namespace velmora::test
