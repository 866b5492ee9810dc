// The diff viewer on a recording screen: layout and colors of each kind of row, the status bar,
// movement, jumps between changes and to lines, the cutoff prompt, the information overview,
// search placement, file errors and watch mode.

#include "fullscreen/diff/diff_viewer.hpp"

#include <gtest/gtest.h>
#include <utime.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fullscreen/terminal/recording_screen.hpp"
#include "screen_keys.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

std::string rtrim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string numbered(int count, const std::string& stem = "line") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += stem + " " + std::to_string(i) + "\n";
    return out;
}

constexpr int PAIR_CURRENT = 1;
constexpr int PAIR_INSERTED_TEXT = 3;
constexpr int PAIR_INSERTED_PANE = 4;
constexpr int PAIR_DELETED_TEXT = 5;
constexpr int PAIR_DELETED_PANE = 6;
constexpr int PAIR_EQUAL = 7;
constexpr int PAIR_SEPARATOR = 8;
constexpr int PAIR_EMPTY_PANE = 9;
constexpr int PAIR_MATCH = 11;
constexpr int PAIR_MATCH_FOCUSED = 12;

const Face DELETED_TEXT{.pair = PAIR_DELETED_TEXT, .underline = true};
const Face INSERTED_TEXT{.pair = PAIR_INSERTED_TEXT, .underline = true};

class DiffViewerTest : public ::testing::Test {
  protected:
    void SetUp() override { DiffViewer::set_flags(false, false, "utf-8"); }
    void TearDown() override { DiffViewer::set_flags(false, false, "utf-8"); }

    DiffViewer& open(std::string_view left, std::string_view right, int rows = 30,
                     int width = 100) {
        dir.write("a.txt", left);
        dir.write("b.txt", right);
        return open_files({{dir.file("a.txt"), "a.txt"}, {dir.file("b.txt"), "b.txt"}}, rows,
                          width);
    }
    DiffViewer& open_files(std::vector<FileEntry> files, int rows = 30, int width = 100) {
        screen = std::make_unique<RecordingScreen>(rows, width);
        viewer = std::make_unique<DiffViewer>(std::move(files));
        viewer->attach(*screen);
        viewer->render_screen();
        return *viewer;
    }
    /// Each key handled on its own, as keys typed slower than the screen is drawn.
    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            push_key(*screen, name);
            viewer->process_pending_keys();
        }
    }
    std::string row(int r) const { return rtrim(screen->row_text(r)); }
    std::string last_row() const { return row(screen->rows() - 1); }

    TempDir dir;
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<DiffViewer> viewer;
};

// ---------------------------------------------------------------------------------------------
// Screen

TEST_F(DiffViewerTest, EachKindOfRowHasItsLayoutAndColors) {
    // Rows: equal, deleted, changed ("abcDefghiJkl" against "abcXefghiYkl" is exactly 0.75),
    // inserted. The first row is the current one.
    open("same\ngone\nabcDefghiJkl\n", "same\nabcXefghiYkl\nadded\n");
    // 100 columns, line numbers one digit wide: panes of (100 - 3 - 2) / 2 = 47 characters.
    ASSERT_EQ(viewer->l_offset, 2);
    ASSERT_EQ(viewer->half_width, 47);
    const int left = 2, separator = 49, right = 52;
    EXPECT_EQ(row(0), "1 same" + std::string(43, ' ') + " | same");
    EXPECT_EQ(row(1), "2 gone" + std::string(43, ' ') + " |");
    EXPECT_EQ(row(2), "3 abcDefghiJkl" + std::string(35, ' ') + " | abcXefghiYkl");
    EXPECT_EQ(row(3), std::string(49, ' ') + " | added");
    EXPECT_EQ(row(4), "");

    // The current row is black on white throughout.
    for (int col : {0, left, separator + 1, right, 99}) {
        EXPECT_EQ(screen->face_at(0, col).pair, PAIR_CURRENT) << col;
    }

    keys({"KEY_DOWN"});  // the current row moves away from the rows looked at
    keys({"kEND5"});
    ASSERT_EQ(viewer->rpos.row, 3);
    // Equal rows (now not current): line number and separator magenta, text white.
    keys({"KEY_HOME"});
    viewer->rpos.row = 3;
    viewer->render_screen();
    EXPECT_EQ(screen->face_at(0, 0).pair, PAIR_SEPARATOR);
    EXPECT_EQ(screen->face_at(0, separator + 1).pair, PAIR_SEPARATOR);
    EXPECT_EQ(screen->face_at(0, left).pair, PAIR_EQUAL);
    EXPECT_EQ(screen->face_at(0, right + 46).pair, PAIR_EQUAL);

    // Deleted: the text underlined black on red, the rest of the left pane bright red, the right
    // pane grey.
    EXPECT_EQ(screen->face_at(1, left), DELETED_TEXT);
    EXPECT_EQ(screen->face_at(1, left + 3), DELETED_TEXT);
    EXPECT_EQ(screen->face_at(1, left + 4).pair, PAIR_DELETED_PANE);
    EXPECT_EQ(screen->face_at(1, right).pair, PAIR_EMPTY_PANE);

    // Changed: both panes tinted, only the changed positions (3 and 9) underlined.
    for (int col : {0, 1, 2, 4, 8, 10, 11, 20}) {
        EXPECT_EQ(screen->face_at(2, left + col).pair, PAIR_DELETED_PANE) << col;
        EXPECT_EQ(screen->face_at(2, right + col).pair, PAIR_INSERTED_PANE) << col;
        EXPECT_FALSE(screen->face_at(2, left + col).underline) << col;
    }
    for (int col : {3, 9}) {
        EXPECT_EQ(screen->face_at(2, left + col), DELETED_TEXT) << col;
        EXPECT_EQ(screen->face_at(2, right + col), INSERTED_TEXT) << col;
    }

    // Inserted (the current row now): the right pane's text keeps its underlined green cells,
    // everything else is black on white.
    EXPECT_EQ(screen->face_at(3, right), INSERTED_TEXT);
    EXPECT_EQ(screen->face_at(3, right + 5).pair, PAIR_CURRENT);
    EXPECT_EQ(screen->face_at(3, left).pair, PAIR_CURRENT);
    EXPECT_EQ(screen->face_at(3, 0).pair, PAIR_CURRENT);
}

TEST_F(DiffViewerTest, EveryFaceDrawnHasColorsFromTheViewersPalette) {
    open("same\nold\ngone\n", "same\nnew\n\nadded\n");
    EXPECT_EQ(screen->undefined_pairs(), std::set<int>{});
}

TEST_F(DiffViewerTest, TabAgainstBlankIsAChangedRowThatLooksEqual) {
    // Not similar enough at 0.75 (ratio 2/3), so a deleted and an inserted row...
    open("a\tb\n", "a b\n");
    ASSERT_EQ(viewer->diff_items().size(), 2u);
    // ...but with the cutoff at 0.5 the pair is one changed row, the tab drawn as a blank and
    // its position underlined on both sides.
    viewer->difflibparser_cutoff = 0.5;
    viewer->setup_file();
    viewer->rpos.row = 5;  // no current row on screen
    viewer->render_screen();
    ASSERT_EQ(viewer->diff_items().size(), 1u);
    EXPECT_EQ(row(0), "1 a b" + std::string(44, ' ') + " | a b");
    EXPECT_EQ(screen->face_at(0, 3), DELETED_TEXT);
    EXPECT_EQ(screen->face_at(0, 52 + 1), INSERTED_TEXT);
    EXPECT_FALSE(screen->face_at(0, 2).underline);
}

TEST_F(DiffViewerTest, SpecialCharactersTakeOneReplacementCell) {
    open("wide \xe4\xb8\xad|combining e\xcc\x81|\x01|\n", "x\n");
    viewer->rpos.row = 5;
    viewer->render_screen();
    EXPECT_EQ(row(0).substr(0, 30), "1 wide \xef\xbf\xbd|combining e\xef\xbf\xbd|\xef\xbf\xbd|");
}

TEST_F(DiffViewerTest, StatusBar) {
    struct Case {
        const char* name;
        std::string left, right;
        std::string expected;
    } cases[] = {
        {"two empty files", "", "",
         "Equal: 0 | Insertions: 0 | Deletions: 0 | Modifications: 0 | LineDiff: 100.00% | "
         "Help: F1"},
        {"line ends of every kind compare equal",
         "a\r\nb\rc\x0b"
         "d\xc2\x85"
         "e",
         "a\nb\nc\nd\ne\n",
         "Equal: 5 | Insertions: 0 | Deletions: 0 | Modifications: 0 | LineDiff: 100.00% | "
         "Help: F1"},
        {"a deleted current row", "x\ny\n", "y\n",
         "Equal: 1 | Insertions: 0 | Deletions: 1 | Modifications: 0 | LineDiff:   0.00% | "
         "Help: F1"},
        // 12 characters, one changed on each side: 100 - (100/12 + 100/12) / 2.
        {"a changed current row", "abcDefghijkl\n", "abcXefghijkl\n",
         "Equal: 0 | Insertions: 0 | Deletions: 0 | Modifications: 1 | LineDiff:  91.67% | "
         "Help: F1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.left, c.right);
        EXPECT_EQ(screen->row_text(29), c.expected + std::string(100 - c.expected.size(), ' '));
        EXPECT_EQ(screen->face_at(29, 99).pair, PAIR_CURRENT);
    }

    // Debug mode adds the window; a narrow screen cuts the bar at its last cell.
    DiffViewer::set_flags(true, false, "utf-8");
    open(numbered(40), numbered(40), 10, 120);
    keys({"KEY_NPAGE", "KEY_RIGHT"});
    EXPECT_EQ(last_row(),
              "Equal: 40 | Insertions: 0 | Deletions: 0 | Modifications: 0 | LineDiff: 100.00% | "
              "Help: F1 - Win: 1 2 | 9x120");
    open(numbered(3), numbered(3), 10, 30);
    EXPECT_EQ(screen->row_text(9), "Equal: 3 | Insertions: 0 | Del");
}

TEST_F(DiffViewerTest, ASingleFileIsComparedWithItself) {
    dir.write("only.txt", "one\ntwo\n");
    open_files({{dir.file("only.txt"), "only.txt"}});
    EXPECT_EQ(row(0), "1 one" + std::string(44, ' ') + " | one");
    EXPECT_EQ(last_row(),
              "Equal: 2 | Insertions: 0 | Deletions: 0 | Modifications: 0 | LineDiff: 100.00% | "
              "Help: F1");
}

// ---------------------------------------------------------------------------------------------
// Movement

TEST_F(DiffViewerTest, TheWindowFollowsTheCurrentRow) {
    open(numbered(100), numbered(100), 12, 80);  // 11 rows of diff
    struct Step {
        std::vector<std::string> keys;
        long long current, window_row;
    } steps[] = {
        {{"KEY_DOWN"}, 1, 0},       {{"KEY_NPAGE"}, 12, 2},  // a page is the 11 visible rows
        {{"kDN5"}, 22, 12},                                  // Ctrl+Down: ten rows
        {{"KEY_UP"}, 21, 12},       {{"kUP5", "kUP5"}, 1, 1},
        {{"KEY_PPAGE"}, 0, 0},      {{"KEY_PPAGE"}, 0, 0},  // nothing above the first row
        {{"kEND5"}, 99, 89},        {{"KEY_DOWN"}, 99, 89},
        {{"kUP3"}, 99, 88},          // Alt+Up scrolls; the current row stays
        {{"kDN3", "kDN3"}, 99, 89},  // not past the last screenful
        {{"kHOM5"}, 0, 0},
    };
    for (const Step& s : steps) {
        keys(s.keys);
        EXPECT_EQ(viewer->rpos.row, s.current) << s.keys.front();
        EXPECT_EQ(viewer->wpos.row, s.window_row) << s.keys.front();
    }
}

TEST_F(DiffViewerTest, HorizontalScrollingStopsAtTheLongestVisibleLine) {
    std::string long_line(120, 'x');
    open("short\n" + long_line + "\n", "short\n" + long_line + "\n", 30, 100);
    // Panes of 47: the longest visible line allows 73 columns of scrolling.
    keys({"KEY_RIGHT", "KEY_RIGHT"});
    EXPECT_EQ(viewer->wpos.col, 2);
    keys({"KEY_LEFT", "KEY_LEFT", "KEY_LEFT"});
    EXPECT_EQ(viewer->wpos.col, 0);
    keys({"KEY_END"});
    EXPECT_EQ(viewer->wpos.col, 73);
    keys({"kRIT5"});
    EXPECT_EQ(viewer->wpos.col, 73);
    EXPECT_EQ(row(1), "2 " + std::string(47, 'x') + " | " + std::string(47, 'x'));
    EXPECT_EQ(row(0), "1" + std::string(48, ' ') + " |");
    keys({"KEY_HOME"});
    EXPECT_EQ(viewer->wpos.col, 0);
}

TEST_F(DiffViewerTest, F2JumpsBetweenChangesAndWraps) {
    // Rows: 0 equal, 1 deleted, 2 inserted, 3 equal, 4 equal, 5 deleted, 6 equal.
    open("k1\nold\nk2\nk3\ngone\nk4\n", "k1\nnew\nk2\nk3\nk4\n");
    ASSERT_EQ(viewer->diff_items().size(), 7u);
    struct Step {
        const char* key;
        long long row;
    } steps[] = {
        {"KEY_F(2)", 1},  {"KEY_F(2)", 2},  {"KEY_F(2)", 5},  {"KEY_F(2)", 1},
        {"KEY_F(14)", 5}, {"KEY_F(14)", 2}, {"KEY_F(14)", 1}, {"KEY_F(14)", 5},
    };
    for (const Step& s : steps) {
        keys({s.key});
        EXPECT_EQ(viewer->rpos.row, s.row) << s.key;
    }
    // A single change is not left for itself; without changes nothing moves.
    open("a\nb\n", "a\nc\nb\n");
    keys({"KEY_F(2)", "KEY_F(2)"});
    EXPECT_EQ(viewer->rpos.row, 1);
    open("same\n", "same\n");
    keys({"KEY_F(2)"});
    EXPECT_EQ(viewer->rpos.row, 0);
}

TEST_F(DiffViewerTest, JumpLandsOnTheFirstFilesLine) {
    // Rows: 0 "1 a", 1 inserted, 2 "2 b", 3 inserted, 4 "3 c".
    open("a\nb\nc\n", "a\nX\nb\nY\nc\n");
    struct Case {
        std::string typed;
        long long row;
    } cases[] = {
        {"2\n", 2},        {"3y", 4},
        {"999\n", 4},       // past the end: the last line of the first file
        {"0\n", 0},         // below 1: the first line
        {"\xd9\xa2\n", 2},  // ARABIC-INDIC DIGIT TWO
        {"2n", 0},          // "n" cancels
        {"\n", 0},          // nothing typed: nothing moves
    };
    for (const Case& c : cases) {
        viewer->rpos.row = 0;
        push_key(*screen, "^E");
        screen->push_text(to_u32(c.typed));
        viewer->process_pending_keys();
        EXPECT_EQ(viewer->rpos.row, c.row) << c.typed;
    }
}

// ---------------------------------------------------------------------------------------------
// Prompts

TEST_F(DiffViewerTest, CutoffInputIsFilteredPerCharacter) {
    struct Case {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"0", "0"}, {"00", "00"}, {"1", "1"},        {".5", ".5"}, {"0.75", "0.75"},
        {"2", ""},  {"1.", "1"},  {"0.7.5", "0.75"}, {"x1", "1"},  {"10", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_cutoff_input(to_u32(c.kept)), true) << c.kept;
        open("a\n", "a\n");
        push_key(*screen, "^N");
        screen->push_text(to_u32(c.typed));
        viewer->process_pending_keys();
        EXPECT_EQ(rtrim(screen->text_when_script_ended().substr(
                      screen->text_when_script_ended().rfind('\n') + 1)),
                  "Confirm: 'ENTER' - Cutoff Ratio [0.75]: " + c.kept + "\xe2\x90\xa3")
            << c.typed;
    }
}

TEST_F(DiffViewerTest, ConfirmedCutoffComparesAgain) {
    struct Case {
        std::string typed;
        double cutoff;
        std::string shown;
    } cases[] = {{".\n", 0.0, "0.0"}, {"1\n", 1.0, "1.0"}, {"0.5\n", 0.5, "0.5"}};
    for (const Case& c : cases) {
        open("a\tb\n", "a b\n");
        push_key(*screen, "^N");
        screen->push_text(to_u32(c.typed));
        viewer->process_pending_keys();
        EXPECT_DOUBLE_EQ(viewer->difflibparser_cutoff, c.cutoff) << c.typed;
        EXPECT_EQ(cutoff_text(viewer->difflibparser_cutoff), c.shown);
        // At 0 and 0.5 the tab line pairs with the blank line; at 1 it does not.
        EXPECT_EQ(viewer->diff_items().size(), c.cutoff == 1.0 ? 2u : 1u) << c.typed;
    }
}

TEST_F(DiffViewerTest, OverviewComparesTheFactsOfBothFiles) {
    open("same\ngone\nabcDefghiJkl\n", "same\nabcXefghiYkl\nadded\n");
    keys({"KEY_DOWN", "KEY_DOWN"});
    keys({"KEY_F(13)"});
    ASSERT_TRUE(viewer->displaying_overview);
    std::string text = screen->text();
    EXPECT_NE(text.find(" | Filename:"), std::string::npos) << text;
    EXPECT_NE(text.find("a.txt"), std::string::npos);
    EXPECT_NE(text.find(dir.file("b.txt")), std::string::npos);
    EXPECT_NE(text.find("Line count:"), std::string::npos);
    EXPECT_NE(text.find("Similiarity (%):"), std::string::npos);
    // Left: (1 equal + 10/12 of the changed line) / 3 lines; right likewise.
    EXPECT_NE(text.find("61.11" + std::string(42, ' ') + " | 61.11"), std::string::npos) << text;
    EXPECT_NE(text.find("23 Bytes - 23.0  B"), std::string::npos) << text;
    EXPECT_EQ(viewer->rpos.row, 0);

    // ^Q (or Shift+F1 again) goes back to the comparison where it was left.
    keys({"^Q"});
    EXPECT_FALSE(viewer->displaying_overview);
    EXPECT_TRUE(viewer->running);
    EXPECT_EQ(viewer->rpos.row, 2);
    keys({"KEY_F(13)", "KEY_F(13)"});
    EXPECT_FALSE(viewer->displaying_overview);
    keys({"^Q"});
    EXPECT_FALSE(viewer->running);
}

TEST_F(DiffViewerTest, SearchFindsBothSidesAndScrollsToTheMatch) {
    // "word" at the same column on both sides of row 1, and once more on the left of row 2.
    open("zero\nthe word\nword again\n", "zero\nthe word here\nlast\n");
    push_key(*screen, "^F");
    screen->push_text(U"word\n");
    viewer->process_pending_keys();
    EXPECT_EQ(viewer->cpos, Position(1, 4));
    EXPECT_EQ(viewer->search, "word");
    // The matches at the search position are cyan on both sides, the others blue.
    EXPECT_EQ(screen->face_at(1, 2 + 4).pair, PAIR_MATCH_FOCUSED);
    EXPECT_EQ(screen->face_at(1, 2 + 7).pair, PAIR_MATCH_FOCUSED);
    EXPECT_EQ(screen->face_at(1, 52 + 4).pair, PAIR_MATCH_FOCUSED);
    EXPECT_EQ(screen->face_at(2, 2).pair, PAIR_MATCH);
    EXPECT_EQ(screen->face_at(2, 2 + 4), DELETED_TEXT);
    keys({"KEY_F(3)"});
    EXPECT_EQ(viewer->cpos, Position(2, 0));
    EXPECT_EQ(screen->face_at(2, 2).pair, PAIR_MATCH_FOCUSED);
    keys({"KEY_F(3)"});  // wraps around
    EXPECT_EQ(viewer->cpos, Position(1, 4));
    keys({"KEY_F(15)"});  // Shift+F3 goes back
    EXPECT_EQ(viewer->cpos, Position(2, 0));

    // A match beyond the pane's width: its end comes to the pane's right edge.
    std::string far = std::string(80, '.') + "needle";
    open("a\n" + far + "\n", "a\n" + far + "\n");
    push_key(*screen, "^F");
    screen->push_text(U"needle\n");
    viewer->process_pending_keys();
    EXPECT_EQ(viewer->cpos, Position(1, 80));
    EXPECT_EQ(viewer->wpos.col, 80 + 6 - 47);
    EXPECT_EQ(row(1).substr(2 + 41, 6), "needle");

    // No match: the prompt stays open and says so.
    open("a\n", "b\n");
    push_key(*screen, "^F");
    screen->push_text(U"zzz\n");
    viewer->process_pending_keys();
    std::string shown = screen->text_when_script_ended();
    EXPECT_NE(shown.find("no matches were found!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Confirm: 'ENTER' - Search for [zzz]: "), std::string::npos) << shown;
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(DiffViewerTest, AnUnreadableFileShowsItsErrorAndReloadRetries) {
    dir.write("a.txt", "one\n");
    open_files({{dir.file("a.txt"), "a.txt"}, {dir.file("gone.txt"), "gone.txt"}});
    EXPECT_EQ(viewer->row_count(), 0);
    EXPECT_EQ(viewer->status_bar_size, 2);
    EXPECT_EQ(row(28), "[Errno 2] No such file or directory: '" + dir.file("gone.txt") + "'");
    EXPECT_EQ(row(0), "");
    keys({"KEY_DOWN", "KEY_F(2)", "KEY_END"});  // nothing to move on
    EXPECT_TRUE(viewer->running);

    dir.write("gone.txt", "one\ntwo\n");
    keys({"^R"});
    EXPECT_EQ(viewer->status_bar_size, 1);
    EXPECT_EQ(viewer->row_count(), 2);
    EXPECT_EQ(row(1), std::string(49, ' ') + " | two");
}

TEST_F(DiffViewerTest, WatchShowsTheRightFilesOldAndNewLines) {
    DiffViewer::set_flags(false, true, "utf-8");
    open("left\n", "v1\nkept\n", 30, 130);  // panes of 62
    dir.age("b.txt", 3 * 86400 + 3600 + 120 + 5);
    viewer->mtime_cache[1] = std::nullopt;  // as if the first read had not seen it
    viewer->render_screen();
    EXPECT_NE(last_row().find("| Changed: N/A | Help: F1"), std::string::npos) << last_row();

    ASSERT_TRUE(viewer->watch_update());
    viewer->render_screen();
    EXPECT_NE(last_row().find("| Changed: 3d 01:02:"), std::string::npos) << last_row();
    // Unchanged since: nothing to do.
    EXPECT_FALSE(viewer->watch_update());

    dir.write("b.txt", "v2\nkept\n");
    dir.age("b.txt", 10);
    ASSERT_TRUE(viewer->watch_update());
    viewer->rpos.row = 9;
    viewer->render_screen();
    EXPECT_EQ(row(0), "1 v1" + std::string(60, ' ') + " |");
    EXPECT_EQ(row(1), std::string(64, ' ') + " | v2");
    EXPECT_EQ(row(2), "2 kept" + std::string(58, ' ') + " | kept");
    EXPECT_NE(last_row().find("| Changed: 00:00:1"), std::string::npos) << last_row();
}

}  // namespace
}  // namespace velmora::test
