// The text editor on a recording screen: editing, moves, undo, drawing, the status line, the help
// layout and saving, without a terminal.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor_fixture.hpp"

namespace velmora {
namespace {

using test::EditorTest;

TEST_F(EditorTest, TypedWordsAreUndoneAWordAtATime) {
    open("");
    type_each("ab cd");
    EXPECT_EQ(content(), "ab cd");
    const std::vector<std::string> after_each_undo = {"ab ", "ab", ""};
    for (const std::string& expected : after_each_undo) {
        keys({"^Z"});
        EXPECT_EQ(content(), expected);
    }
    keys({"^Y", "^Y", "^Y"});
    EXPECT_EQ(content(), "ab cd");
}

TEST_F(EditorTest, EveryFaceDrawnHasColorsFromTheEditorsPalette) {
    open("\tone two\none\n");  // a tab, rows past the end, a selection, the status row
    keys({"S-Down"});
    // No colour pair used in the frame may be left undefined. The face at column 0 of the last
    // screen row, row 9 of 10, belongs to the status row.
    EXPECT_EQ(screen.undefined_pairs(), std::set<int>{});
    EXPECT_EQ(screen.pair_colors(screen.face_at(screen.rows() - 1, 0).pair),
              std::make_pair(SCREEN_COLOR_BLACK, SCREEN_COLOR_WHITE));  // the status row
}

// The whole string is queued before any processing, so it lands as one edit, which a single undo
// empties, and draws at most two frames.
TEST_F(EditorTest, PastedBurstIsOneEditAndOneFrame) {
    open("");
    int frames = screen.frames();
    screen.push_text(U"hello world");
    editor->process_pending_keys();
    EXPECT_EQ(content(), "hello world");
    EXPECT_LE(screen.frames() - frames, 2);
    keys({"^Z"});
    EXPECT_EQ(content(), "");
}

// Backspace at column 0 of "three" joins it onto "two", and the cursor ends at the join, column 3.
// Delete at the end of "one" joins the row below. Undo puts the cursor back at (0, 3).
TEST_F(EditorTest, DeletionAtRowEdgesJoinsAndUndoSplitsAgain) {
    open("one\ntwo\nthree");
    keys({"KEY_DOWN", "KEY_DOWN", "KEY_BACKSPACE"});
    EXPECT_EQ(content(), "one\ntwothree");
    EXPECT_EQ(cursor(), std::make_pair(1LL, 3LL));
    keys({"^Z"});
    EXPECT_EQ(content(), "one\ntwo\nthree");
    keys({"KEY_UP", "KEY_UP", "KEY_END", "KEY_DC"});
    EXPECT_EQ(content(), "onetwo\nthree");
    keys({"^Z"});
    EXPECT_EQ(content(), "one\ntwo\nthree");
    EXPECT_EQ(cursor(), std::make_pair(0LL, 3LL));
    keys({"^Y"});
    EXPECT_EQ(content(), "onetwo\nthree");
}

// With the cursor at the very start, Backspace has nothing to remove, and at the very end Delete
// has nothing either. So the undo stack stays empty and the text stays unmodified.
TEST_F(EditorTest, EndsOfTheTextChangeNothingAndRecordNothing) {
    open("ab");
    keys({"kHOM5", "KEY_BACKSPACE", "kEND5", "KEY_DC"});
    EXPECT_EQ(content(), "ab");
    EXPECT_TRUE(editor->history.undo_stack().empty());
    EXPECT_FALSE(editor->unsaved_progress);
    keys({"^["});  // Escape in the text is typed like any character
    EXPECT_EQ(content(), "ab\x1b");
    keys({"^Z"});
    EXPECT_EQ(content(), "ab");
}

// Over "foo.bar  baz(1)", which has 15 columns, rightward stops fall at 3, 7, 9, 12, 14 and then
// 15, which is the end, so a further move stays there. Leftward from the end, the stops run 13, 9,
// 7, 4, then 0, and 0 again.
TEST_F(EditorTest, WordMovesStopAtClassChanges) {
    open("foo.bar  baz(1)");
    std::vector<long long> right;
    for (int i = 0; i < 6; ++i) {
        keys({"kRIT5"});
        right.push_back(cursor().second);
    }
    EXPECT_EQ(right, (std::vector<long long>{3, 7, 9, 12, 14, 15}));
    std::vector<long long> left;
    keys({"KEY_END"});
    for (int i = 0; i < 6; ++i) {
        keys({"kLFT5"});
        left.push_back(cursor().second);
    }
    EXPECT_EQ(left, (std::vector<long long>{13, 9, 7, 4, 0, 0}));
}

// End then two Lefts puts the cursor at column 6. The first Home stops after the four leading
// spaces, and the second Home goes on to column 0.
TEST_F(EditorTest, HomeGoesToTheIndentationThenToColumnZero) {
    open("    word");
    keys({"KEY_END", "KEY_LEFT", "KEY_LEFT", "KEY_HOME"});
    EXPECT_EQ(cursor().second, 4);
    keys({"KEY_HOME"});
    EXPECT_EQ(cursor().second, 0);
}

// End on "long line" gives column 9. "ab" has only 2 columns, so the cursor clamps there, but the
// remembered 9 returns on the longer third row.
TEST_F(EditorTest, VerticalMovesKeepTheStickyColumn) {
    open("long line\nab\nanother line");
    keys({"KEY_END", "KEY_DOWN"});
    EXPECT_EQ(cursor(), std::make_pair(1LL, 2LL));
    keys({"KEY_DOWN"});
    EXPECT_EQ(cursor(), std::make_pair(2LL, 9LL));
}

TEST_F(EditorTest, TabInsertsTheUnitInIndentationAndATabAfterText) {
    open("x");
    // The indentation unit is set after open, which resets it to a tab. Tab at column 0 inserts
    // the unit, while after text it inserts a literal tab.
    Editor::set_indentation(U"    ", false);
    keys({"^I"});
    EXPECT_EQ(content(), "    x");
    keys({"KEY_END", "^I"});
    EXPECT_EQ(content(), "    x\t");
}

TEST_F(EditorTest, IndentingASelectionAndUndoingShiftTabRestoresExactly) {
    open("a\n  b\nc\nd");
    Editor::set_indentation(U"  ", false);
    // This selects rows 1 to 3. The first Shift-Tab takes "b" from 4 spaces to 2 and "c" and "d"
    // to 0; the second takes "b" to 0. One undo restores only those 2 spaces, which happens to
    // equal the opened text. The next two undos revert the first Shift-Tab and then the indent,
    // ending at the same text.
    keys({"KEY_DOWN", "KEY_SF", "KEY_SF", "^I"});
    EXPECT_EQ(content(), "a\n    b\n  c\n  d");
    keys({"KEY_BTAB", "KEY_BTAB"});
    EXPECT_EQ(content(), "a\nb\nc\nd");
    keys({"^Z"});
    EXPECT_EQ(content(), "a\n  b\nc\nd");
    keys({"^Z", "^Z"});
    EXPECT_EQ(content(), "a\n  b\nc\nd");
}

TEST_F(EditorTest, TypingOverASelectionIsUndoneInTwoStepsAndReselects) {
    open("hello world");
    // Five shifted Rights select columns 0 to 5, "hello". Typing over the selection is undone as
    // the typed "X" first and then the deletion, after which "hello" is selected again.
    keys({"KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT"});
    type_each("X");
    EXPECT_EQ(content(), "X world");
    keys({"^Z"});
    EXPECT_EQ(content(), " world");
    keys({"^Z"});
    EXPECT_EQ(content(), "hello world");
    EXPECT_TRUE(editor->selecting);
    auto [from, to] = editor->selected_area();
    EXPECT_EQ(from, Position(0, 0));
    EXPECT_EQ(to, Position(0, 5));
}

TEST_F(EditorTest, PastedCrLfTextIsTwoRowsAndOneUndoStep) {
    open("ab");
    keys({"KEY_RIGHT"});
    Position before = editor->cpos;
    // The CR LF pair becomes one row break rather than leaving a CR in the row. The cursor ends
    // after "two" at (1, 3), and spos holds the insertion point.
    editor->add_chunk_text(U"one\r\ntwo");
    EXPECT_EQ(content(), "aone\ntwob");
    EXPECT_EQ(editor->cpos, Position(1, 3));
    EXPECT_EQ(editor->spos, before);
    keys({"^Z"});
    EXPECT_EQ(content(), "ab");
}

TEST_F(EditorTest, AutoIndentIsItsOwnUndoStep) {
    open("\t\tx");
    Editor::set_indentation(U"\t", true);
    // Enter after "\t\tx" with auto-indent copies the two tabs. The first undo removes only those
    // tabs, and the second removes the line break.
    keys({"KEY_END", "^M"});
    EXPECT_EQ(content(), "\t\tx\n\t\t");
    keys({"^Z"});
    EXPECT_EQ(content(), "\t\tx\n");
    keys({"^Z"});
    EXPECT_EQ(content(), "\t\tx");
}

TEST_F(EditorTest, JumpPromptMovesToTheLineAndClampsToTheEnd) {
    open("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    struct Case {
        std::vector<std::string> keys;
        long long row;
    } cases[] = {
        {{"^E", "4", "2", "^M"}, 9},
        {{"^E", "0", "^M"}, 0},
        {{"^E", "3", "^M"}, 2},
        {{"^E", "n"}, 2},
        {{"^E", "6", "KEY_RIGHT", "y"}, 5},
        {{"^E", "7", "^E"}, 6},
    };
    // The cases run in order on one editor, so each starts where the last one left the cursor.
    // That is why the "n" case expects row 2, as left by "3". Row 42 clamps to the last row, 9.
    for (const Case& c : cases) {
        for (const std::string& k : c.keys) {
            if (k == "^E" || k == "^M") {
                // The letter minus 64 gives the control character: 'E' (69) becomes 5 and 'M' (77)
                // becomes 13, a carriage return.
                screen.push_text(std::u32string(1, static_cast<char32_t>(k[1] - 64)));
            } else if (k.rfind("KEY_", 0) == 0) {
                screen.push_named(k);
            } else {
                screen.push_text(to_u32(k));
            }
        }
        editor->process_pending_keys();
        EXPECT_EQ(editor->cpos.row, c.row);
    }
}

TEST_F(EditorTest, ByteInsertDecodesHexAndRefusesOddCounts) {
    open("");
    // Code 0x0E opens the byte prompt. The hex digits "c3a9" are two bytes, which decode as UTF-8
    // to "é".
    for (char32_t c : std::u32string(U"\x0e" U"c3a9\r")) screen.push_text(std::u32string(1, c));
    editor->process_pending_keys();
    EXPECT_EQ(content(), "\u00e9");
    // Three hex digits are refused, and Escape leaves the prompt, so the text and the single undo
    // entry stay unchanged.
    for (char32_t c : std::u32string(U"\x0e" U"ABC\r\x1b")) screen.push_text(std::u32string(1, c));
    editor->process_pending_keys();
    EXPECT_EQ(content(), "\u00e9");
    EXPECT_EQ(editor->history.undo_stack().size(), 1u);
}

TEST_F(EditorTest, DrawsGlyphsTrailingBlanksWideCharactersAndTildes) {
    open(std::string("a\tb", 3) + std::string(1, '\0') + "  \n\xe4\xb8\xad");
    editor->render_screen();
    // The substr counts bytes. The U+2400 glyph takes three, so 8 bytes cover "a>b", the glyph and
    // two blanks.
    EXPECT_EQ(screen.row_text(0).substr(0, 8), "a>b\u2400  ");
    EXPECT_EQ(screen.face_at(0, 1).pair, 4);
    EXPECT_EQ(screen.face_at(0, 3).pair, 3);
    EXPECT_EQ(screen.face_at(0, 4).pair, 3);
    EXPECT_EQ(screen.face_at(0, 0).pair, 0);
    // Three bytes here are exactly the one character U+FFFD.
    EXPECT_EQ(screen.row_text(1).substr(0, 3), "\uFFFD");
    EXPECT_EQ(screen.row_text(2).substr(0, 1), "~");
    EXPECT_EQ(screen.face_at(2, 0).pair, 10);
    // Row 9, the last, carries the status line cut to the screen's 40 columns.
    EXPECT_EQ(screen.row_text(9), "File: ... | Help: F1 | Ln 1, Col 1 | Sav");
    EXPECT_EQ(screen.face_at(9, 0).pair, 1);
}

TEST_F(EditorTest, StatusLineKeepsTheEndOfALongName) {
    struct Case {
        std::string name;
        int columns;
        std::string expected;
    } cases[] = {
        {"short.txt", 80, "File: short.txt | Help: F1 | Ln 1, Col 1 | Saved!"},
        {"/a/very/long/path/name.txt", 50, "File: ...ame.txt | Help: F1 | Ln 1, Col 1 | Saved!"},
        {"/a/very/long/path/name.txt", 20, "File: ... | Help: F1 | Ln 1, Col 1 | Saved!"},
    };
    open("");
    // Only the name shrinks, keeping its end. At 20 columns it is reduced to "..." alone, yet the
    // expected line is still longer than 20.
    for (const Case& c : cases) {
        editor->display_name = c.name;
        EXPECT_EQ(editor->status_line(c.columns), c.expected) << c.columns;
    }
}

TEST_F(EditorTest, HelpIsCentredAndCutWithDots) {
    std::vector<std::string> lines(28, "x");
    // With 28 lines and 30 rows, everything fits, and each line is indented 20 spaces in a width
    // of 41. At 20 rows the list is cut to 20, with "..." as the last line at the same indent as
    // the others.
    std::vector<std::string> at30 = Editor::help_layout(lines, 30, 41);
    ASSERT_EQ(at30.size(), 28u);
    EXPECT_EQ(at30[0], std::string(20, ' ') + "x");
    std::vector<std::string> at20 = Editor::help_layout(lines, 20, 41);
    ASSERT_EQ(at20.size(), 20u);
    EXPECT_EQ(at20[19], std::string(20, ' ') + "...");
    EXPECT_EQ(at20[18], std::string(20, ' ') + "x");
}

struct SaveCase {
    const char* name;
    std::string bytes;
    const char* encoding;
};

class EditorSaveTest : public EditorTest, public ::testing::WithParamInterface<SaveCase> {};

// Typing "x" and undoing it leaves the text as opened. Saving must then reproduce the original
// bytes exactly, including line ends, a missing last end, control characters and the UTF-16
// byte-order mark.
TEST_P(EditorSaveTest, EditAndUndoThenSaveWritesTheSameBytes) {
    const SaveCase& c = GetParam();
    open(c.bytes, "f.txt", c.encoding);
    type_each("x");
    keys({"^Z", "^S"});
    EXPECT_FALSE(editor->unsaved_progress) << editor->error_bar;
    EXPECT_EQ(dir.read("f.txt"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    LineEndsAndEncodings, EditorSaveTest,
    ::testing::Values(SaveCase{"lf", "a\nb\n", "utf-8"}, SaveCase{"crlf", "a\r\nb\r\n", "utf-8"},
                      SaveCase{"lonecr", "a\rb\r", "utf-8"}, SaveCase{"nofinal", "a\nb", "utf-8"},
                      SaveCase{"empty", "", "utf-8"},
                      SaveCase{"controls", std::string("a\0\x1b\x07\x0b\x0c" "b\n", 8), "utf-8"},
                      SaveCase{"latin1", "caf\xe9\n", "latin-1"},
                      SaveCase{"utf16", std::string("\xff\xfe" "a\0\r\0\n\0b\0", 10), "utf-16"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, UndecodableFileIsNeverSavedOver) {
    // The bytes on row 2 are not valid UTF-8, so reading stops with an error shown. Saving is then
    // refused, the file keeps its bytes, and the text stays marked unsaved.
    std::string bytes = "good\n\xff\xfe bad\n";
    open(bytes);
    EXPECT_FALSE(editor->error_bar.empty());
    EXPECT_TRUE(editor->read_incomplete);
    keys({"^S"});
    EXPECT_TRUE(editor->unsaved_progress);
    EXPECT_EQ(dir.read("f.txt"), bytes);
}

TEST_F(EditorTest, FailedSaveKeepsTheTextUnsavedAndTheNextSaveClearsTheError) {
    open("a");
    type_each("b");
    // A path inside a folder that does not exist makes the save fail with the system's message,
    // and the status area grows to two rows. Restoring the path lets the next save write "ba", the
    // "b" having been typed before "a" at column 0.
    editor->file = (dir.path() / "missing" / "f.txt").string();
    keys({"^S"});
    EXPECT_TRUE(editor->unsaved_progress);
    EXPECT_NE(editor->error_bar.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(editor->status_bar_size, 2);
    editor->file = path;
    keys({"^S"});
    EXPECT_FALSE(editor->unsaved_progress);
    EXPECT_TRUE(editor->error_bar.empty());
    EXPECT_EQ(dir.read("f.txt"), "ba");
}

}  // namespace
}  // namespace velmora
