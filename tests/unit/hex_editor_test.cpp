// The hex editor on a recording screen: the grid and its overlay, the keys, the screen, the
// prompts and saving.

#include "fullscreen/hex/hex_editor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "env_guard.hpp"
#include "fullscreen/prompts/help_screen.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "screen_keys.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/status/logger.hpp"
#include "service/text/utf32.hpp"
#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {
namespace {

// Builds a byte string from int values, each narrowed to char, so 0xAB becomes the single byte
// 0xAB and NUL bytes need no escaping in string literals.
std::string bytes_of(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Returns the bytes 0, 1, ..., n-1 in order; for n above 256 the char conversion wraps, so byte i
// holds i modulo 256 (counting(300) repeats 0..43 after 255).
std::string counting(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(i));
    return out;
}

/// Every loaded cell's current text, rows separated by "|".
std::string cells_text(HexGrid& grid) {
    // Rows are read from the grid as loaded, so a grid that has not loaded everything yields only
    // its loaded rows.
    std::string out;
    for (long long r = 0; r < grid.row_count(); ++r) {
        if (r > 0) out += "|";
        std::vector<HexGrid::Cell> cells;
        // Row r starts at cell r * columns; the cells shown in HexGridTest stay packed that way
        // after insertions, with only the last row shorter.
        grid.cells(r * grid.columns(), grid.row_length(r), cells);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) out += " ";
            // current() is the cell's shown text: two hex digits, "--" for an empty or deleted
            // cell, or a half-typed value such as "C-".
            out += cells[i].current();
        }
    }
    return out;
}

std::string rtrim(std::string s) {
    // find_last_not_of returns npos for an empty or all-blank string, and npos + 1 wraps to 0, so
    // erase(0) empties it: a blank screen row compares equal to "".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Fixture that opens a file in a temporary directory on a RecordingScreen and drives the editor
// with named keys or mouse events; each open replaces the screen and editor, so cases in one test
// start fresh.
class HexEditorTest : public ::testing::Test {
  protected:
    // set_flags is static and outlives a test, so both SetUp and TearDown put back the same
    // values; the last argument is the column count and the fourth turns escapes on in the
    // insert-text prompt, as open and InsertTextPutsUtf8BytesAfterTheCursor use them.
    void SetUp() override { HexEditor::set_flags(false, false, true, true, 16); }
    void TearDown() override {
        HexEditor::set_flags(false, false, true, true, 16);
        // Clears the chosen clipboard backends so a fake picked in this test is not reused by the
        // next.
        Clipboard::reset_backends();
    }

    // The columns flag is set before open_path builds the editor; f.bin is rewritten on every
    // call, so a loop of cases may reopen the same path.
    HexEditor& open(std::string_view bytes, int columns = 16, int rows = 30, int width = 100) {
        HexEditor::set_flags(false, false, true, true, columns);
        path = dir.write("f.bin", bytes);
        return open_path(path, rows, width);
    }
    HexEditor& open_path(const std::string& file, int rows = 30, int width = 100) {
        // The screen must exist before attach; with the default 30 rows the status line is row 29
        // and the error bar row 28, as the tests read them.
        screen = std::make_unique<RecordingScreen>(rows, width);
        editor = std::make_unique<HexEditor>(std::vector<FileEntry>{{file, "f.bin"}});
        editor->attach(*screen);
        // One render before any key, so row() and face_at() have content even for tests that press
        // nothing.
        editor->render_screen();
        return *editor;
    }
    void push(const std::string& name) { push_key(*screen, name); }
    /// Each key handled on its own, as keys typed slower than the screen is drawn.
    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            push(name);
            editor->process_pending_keys();
        }
    }
    /// All keys queued first: a prompt reads them in one go.
    void script(const std::vector<std::string>& names) {
        for (const std::string& name : names) push(name);
        editor->process_pending_keys();
    }
    std::string current_bytes() {
        std::string out;
        // load_all first so every row is in the grid before streaming, not only the rows the view
        // has asked for.
        editor->grid.load_all();
        editor->grid.stream_bytes([&](std::string_view piece) { out += piece; });
        return out;
    }
    // The cursor as (row, column): with 16 columns, byte offset 0x1F is (1, 15).
    std::pair<long long, long long> cursor() const { return editor->cpos.get_pos(); }
    std::string row(int r) const { return rtrim(screen->row_text(r)); }
    /// A working fake clipboard first on PATH.
    std::unique_ptr<FakeClipboard> fake_clipboard(FakeClipboard::Kind kind) {
        // The fake lives under the temporary directory; its env() entries are set by EnvGuards
        // kept in env_, which hold them for the rest of the test and undo them when the fixture is
        // destroyed.
        auto clip = std::make_unique<FakeClipboard>(dir.path() / "clip", kind);
        for (const auto& [name, value] : clip->env())
            env_.push_back(std::make_unique<EnvGuard>(name, value));
        // Makes the next clipboard call choose a backend again, now seeing the fake's environment.
        Clipboard::reset_backends();
        return clip;
    }

    // The temporary directory that holds f.bin and any fake clipboard; files are read back through
    // it.
    TempDir dir;
    std::string path;
    // Replaced on every open; the editor keeps using the screen it was attached to.
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<HexEditor> editor;
    // Environment overrides from fake_clipboard, kept alive for the whole test.
    std::vector<std::unique_ptr<EnvGuard>> env_;
};

// ---------------------------------------------------------------------------------------------
// The grid and its overlay

TEST(HexGridTest, InsertionsCascadeAndCurrentBytesSkipEmptyCells) {
    // Four columns over ten bytes give rows 00-03, 04-07 and 08-09.
    HexGrid grid(4);
    grid.reset(ByteSource::from_bytes(counting(10)));
    grid.load_all();
    ASSERT_EQ(cells_text(grid), "00 01 02 03|04 05 06 07|08 09");

    // One cell inserted early moves one cell of every later row on; the last row grows.
    grid.insert_cells(1, 1);
    // The cells behave as one flat sequence: the empty cell at index 1 pushes 02 to the end of row
    // 0, 06 to the end of row 1 and 09 into the last row.
    EXPECT_EQ(cells_text(grid), "00 -- 01 02|03 04 05 06|07 08 09");
    // Three more fill the last row; the next one starts a row of its own.
    grid.insert_cells(0, 3);
    // 14 cells in four columns: three full rows and two cells left over.
    EXPECT_EQ(cells_text(grid), "-- -- -- 00|-- 01 02 03|04 05 06 07|08 09");
    // Index 14 equals the cell count, so the empty cell is appended to the short last row.
    grid.insert_cells(14, 1);
    EXPECT_EQ(cells_text(grid), "-- -- -- 00|-- 01 02 03|04 05 06 07|08 09 --");

    // Overwritten, half typed, deleted, restored.
    grid.set_entry(4, "AB");        // an inserted cell gets a value
    grid.set_entry(5, "C-");        // half typed: no byte
    grid.set_entry(6, "FF");        // overwrites 02
    grid.mark_range(8, 10, true);   // 04 05 deleted
    grid.mark_range(9, 10, false);  // 05 restored
    // Deleted cell 8 shows "--" like an empty one; restoring cell 9 brings back its original 05.
    EXPECT_EQ(cells_text(grid), "-- -- -- 00|AB C- FF 03|-- 05 06 07|08 09 --");
    // Row 1 holds AB, C-, FF and 03; the half-typed cell gives no byte, leaving three.
    EXPECT_EQ(grid.row_bytes(1), bytes_of({0xAB, 0xFF, 0x03}));
    EXPECT_EQ(grid.row_bytes(2), bytes_of({0x05, 0x06, 0x07}));
    // Nine bytes from 15 cells: the three leading empty cells, the half-typed cell 5, the deleted
    // cell 8 and the appended cell 14 give none.
    EXPECT_EQ(grid.total_bytes(), 9);

    // Byte offsets map to the cells that hold them, past deleted and empty cells.
    EXPECT_EQ(grid.cell_of_byte(0), 3);
    EXPECT_EQ(grid.cell_of_byte(1), 4);
    // Byte 2 skips the half-typed cell 5 and lands in cell 6 (FF).
    EXPECT_EQ(grid.cell_of_byte(2), 6);
    EXPECT_EQ(grid.cell_of_byte(4), 9);
    // Deleted cell 8 adds no byte, so the counts before cells 8 and 9 are both 4 (00, AB, FF, 03).
    EXPECT_EQ(grid.bytes_before(9), 4);
    EXPECT_EQ(grid.bytes_before(8), 4);
    std::string all;
    // The streamed pieces, joined, are the nine bytes in cell order.
    grid.stream_bytes([&](std::string_view p) { all += p; }, 3);
    EXPECT_EQ(all, bytes_of({0x00, 0xAB, 0xFF, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09}));
}

TEST(HexGridTest, LoadsRowsLazilyAsTheViewAsks) {
    HexGrid grid(16);
    grid.reset(ByteSource::from_bytes(counting(1000)));
    // reset reads nothing yet; the grid still reports one row, of length 0.
    EXPECT_EQ(grid.row_count(), 1);  // nothing read: one empty row
    EXPECT_EQ(grid.row_length(0), 0);
    grid.load_upto_rows(31);
    // Asked for 31 rows the grid holds 30 here, 30 * 16 = 480 cells, with more of the source left.
    EXPECT_EQ(grid.row_count(), 30);
    EXPECT_EQ(grid.cell_count(), 480);
    EXPECT_FALSE(grid.fully_loaded());
    grid.load_all();
    // 1000 bytes are 62 full rows of 16 (992 bytes) and a last row of 8.
    EXPECT_EQ(grid.row_count(), 63);
    EXPECT_EQ(grid.row_length(62), 8);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(HexEditorTest, EveryFaceDrawnHasColorsFromTheEditorsPalette) {
    open("abcdef");
    // "0" edits a cell and the two shifted moves select, so edited, cursor and selection faces are
    // all drawn.
    keys({"0", "S-Right", "S-Right"});
    // undefined_pairs lists color pairs drawn without having been defined; none may be.
    EXPECT_EQ(screen->undefined_pairs(), std::set<int>{});
}

TEST_F(HexEditorTest, TypedDigitsInsertsDeletesAndRestores) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string expected;
        std::pair<long long, long long> cursor;
        bool unsaved;
    } cases[] = {
        {"high digit then low, cursor moves after the low one",
         {"a", "b"},
         bytes_of({0xAB, 0x11, 0x22}),
         {0, 1},
         true},
        {"another key starts a new byte",
         {"a", "KEY_RIGHT", "b"},
         bytes_of({0xA0, 0xB1, 0x22}),
         {0, 1},
         true},
        {"non-hex keys do nothing",
         {"x", "g", "KEY_F(5)"},
         bytes_of({0x00, 0x11, 0x22}),
         {0, 0},
         false},
        {"inserted cell with one digit gives no byte",
         {">", "5"},
         bytes_of({0x00, 0x11, 0x22}),
         {0, 1},
         true},
        {"inserted cell with two digits is a new byte",
         {"<", "9", "9"},
         bytes_of({0x99, 0x00, 0x11, 0x22}),
         {0, 1},
         true},
        {"insert key resets the digit",
         {"1", ">", "2", "3"},
         bytes_of({0x10, 0x23, 0x11, 0x22}),
         {0, 2},
         true},
        {"deleted cell typed over has a new value",
         {"kDC5", "KEY_LEFT", "7", "7"},
         bytes_of({0x77, 0x11, 0x22}),
         {0, 1},
         true},
        {"ctrl+delete marks deleted", {"kDC5"}, bytes_of({0x11, 0x22}), {0, 1}, true},
        {"ctrl+backspace marks deleted, moves left",
         {"KEY_RIGHT", "^?"},
         bytes_of({0x00, 0x22}),
         {0, 0},
         true},
        {"delete restores without marking unsaved",
         {"KEY_DC", "KEY_LEFT", "KEY_DC"},
         bytes_of({0x00, 0x11, 0x22}),
         {0, 1},
         false},
        {"backspace restores",
         {"f", "f", "KEY_BACKSPACE"},
         bytes_of({0xFF, 0x11, 0x22}),
         {0, 0},
         true},
        {"backspace on the edit restores it",
         {"f", "f", "KEY_LEFT", "KEY_BACKSPACE"},
         bytes_of({0x00, 0x11, 0x22}),
         {0, 0},
         true},
        {"selection-wide delete",
         {"KEY_SRIGHT", "KEY_SRIGHT", "kDC5"},
         std::string(),
         {0, 2},
         true},
        {"selection-wide restore",
         {"kDC5", "kDC5", "kDC5", "KEY_HOME", "KEY_SRIGHT", "KEY_DC"},
         bytes_of({0x00, 0x11}),
         {0, 2},
         true},
        {"space fills the last row with empty cells",
         {" ", "a", "b"},
         bytes_of({0x00, 0x11, 0x22, 0xAB}),
         {0, 4},
         true},
        {"inserting alone changes no byte",
         {">", " "},
         bytes_of({0x00, 0x11, 0x22}),
         {0, 4},
         false},
    };
    // Each case starts from a fresh file of 00 11 22; the cursor is (row, column).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(bytes_of({0x00, 0x11, 0x22}));
        // A first hex digit replaces only the high nibble: "a" on 00 gives A0 and "b" on 11 gives
        // B1.
        keys(c.keys);
        EXPECT_EQ(current_bytes(), c.expected);
        EXPECT_EQ(cursor(), c.cursor);
        // The flag does not follow the bytes alone: a delete and restore leave it false, while ff
        // undone by backspace gives the original bytes yet leaves it true.
        EXPECT_EQ(editor->unsaved_progress, c.unsaved);
    }
}

TEST_F(HexEditorTest, InsertAtTheEndOfAFullRowFollowsTheCellIntoTheNextRow) {
    open(counting(32));
    // KEY_END puts the cursor on cell 15, the last cell of full row 0; ">" inserts after it at
    // cell 16, which starts row 1, and the cursor moves there.
    keys({"KEY_END", ">"});
    EXPECT_EQ(cursor(), std::make_pair(1LL, 0LL));
    EXPECT_EQ(editor->grid.cell(16).current(), "--");
    // 33 cells in 16 columns need three rows.
    EXPECT_EQ(editor->grid.row_count(), 3);
    // Addresses count the inserted cell until the file is saved and read again.
    keys({"KEY_RIGHT"});
    // The cursor is on cell 17, shown as address 00000011, counting the inserted cell; insertion
    // alone leaves the status "Saved!".
    EXPECT_EQ(editor->status_line(100), "File: f.bin | Help: F1 | 00000011 | Saved!");
    // Cell 17 holds original byte 16, so it becomes 0x42; the inserted cell stays empty and writes
    // nothing.
    keys({"4", "2", "^S"});
    EXPECT_EQ(dir.read("f.bin"), counting(16) + "\x42" + counting(32).substr(17));
    // After saving, the 32 bytes are read again and fill exactly two rows.
    EXPECT_EQ(editor->grid.row_count(), 2);
}

TEST_F(HexEditorTest, EmptyFileIsOneEmptyRow) {
    open("");
    // With no cells, digits, delete and ctrl+backspace all do nothing and leave the flag clear.
    keys({"a", "b", "KEY_DC", "kDC5", "^?"});
    EXPECT_EQ(editor->grid.cell_count(), 0);
    EXPECT_FALSE(editor->unsaved_progress);
    keys({">"});
    // ">" on an empty file creates the first cell and the cursor stays at (0, 0).
    EXPECT_EQ(editor->grid.cell_count(), 1);
    EXPECT_EQ(cursor(), std::make_pair(0LL, 0LL));
    keys({"KEY_DC", " "});  // the empty cell restored shows "--"; Space fills the row
    // Space fills row 0 to 16 cells and moves the cursor one cell on.
    EXPECT_EQ(editor->grid.cell_count(), 16);
    EXPECT_EQ(cursor(), std::make_pair(0LL, 1LL));
    keys({"^S"});
    // Every cell is empty, so the save writes an empty file.
    EXPECT_EQ(dir.read("f.bin"), "");
}

TEST_F(HexEditorTest, CursorFixUpWrapsAtRowEndsAndClamps) {
    struct Case {
        std::vector<std::string> keys;
        std::pair<long long, long long> cursor;
    } cases[] = {
        {{"KEY_END", "KEY_RIGHT"}, {1, 0}},
        {{"KEY_DOWN", "KEY_LEFT"}, {0, 15}},
        {{"KEY_LEFT", "KEY_UP"}, {0, 0}},
        {{"kRIT5", "kRIT5", "kRIT5"}, {1, 8}},
        {{"kEND5"}, {2, 3}},
        {{"kEND5", "KEY_RIGHT", "KEY_DOWN"}, {2, 3}},
        {{"kDN5"}, {2, 0}},
        {{"kEND5", "KEY_UP"}, {1, 3}},
        {{"KEY_NPAGE"}, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        // 36 bytes give rows of 16, 16 and 4, so the last cell is (2, 3) and moves past it are
        // clamped there.
        open(counting(36));
        keys(c.keys);
        EXPECT_EQ(cursor(), c.cursor);
    }
}

TEST_F(HexEditorTest, ScrollKeysMoveTheWindowAndLeaveTheCursor) {
    // With 20 screen rows 16 grid rows fit, one hundred rows of data in all.
    open(counting(16 * 100), 16, 20);  // 16 visible rows
    keys({"kDN3", "kDN3"});
    EXPECT_EQ(editor->wpos.row, 2);
    EXPECT_EQ(cursor(), std::make_pair(0LL, 0LL));
    // Screen row 2 is the first grid line under the header and border; with the window two rows
    // down it shows address 0x20.
    EXPECT_EQ(row(2).substr(0, 12), "\u2502 00000020");
    keys({"kEND3"});
    // 100 rows minus 16 visible puts the top at row 84, showing the last row at the bottom.
    EXPECT_EQ(editor->wpos.row, 84);
    keys({"kHOM3", "kNXT3"});
    // From the top, one page down moves the window by the 16 visible rows.
    EXPECT_EQ(editor->wpos.row, 16);
    // The next cursor move brings the window back to the cursor.
    keys({"KEY_RIGHT"});
    // The scroll keys leave the cursor at (0, 0), so the first cursor move scrolls the window back
    // to show it.
    EXPECT_EQ(editor->wpos.row, 0);
}

TEST_F(HexEditorTest, PasteOverwritesOrInsertsOnAnEmptyCell) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string clipboard;
        std::string expected;
        std::string cells;  ///< the first row's cells afterwards
    } cases[] = {
        {"overwrites from the cursor", {}, "aa bb", bytes_of({0xAA, 0xBB, 0x22}), "AA BB 22"},
        {"even digits leave one empty cell",
         {">"},
         "0a0b",
         bytes_of({0x00, 0x0A, 0x0B, 0x11, 0x22}),
         "00 0A 0B -- 11 22"},
        {"odd digits leave the last half typed",
         {">"},
         "0a0",
         bytes_of({0x00, 0x0A, 0x11, 0x22}),
         "00 0A 0- 11 22"},
    };
    // One fake clipboard serves every case; its text is set again before each paste.
    auto clip = fake_clipboard(FakeClipboard::Kind::WORKING);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(bytes_of({0x00, 0x11, 0x22}));
        // ">" inserts an empty cell after 00; pasting there inserts the pasted bytes, keeps one
        // empty cell after them, and an odd digit count leaves a half-typed cell.
        keys(c.before);
        clip->set_text(c.clipboard);
        keys({"^V"});
        EXPECT_EQ(current_bytes(), c.expected);
        EXPECT_EQ(cells_text(editor->grid), c.cells);
        // Every paste case marks the file unsaved.
        EXPECT_TRUE(editor->unsaved_progress);
    }
}

TEST_F(HexEditorTest, CopyAndCutTakeCurrentValues) {
    auto clip = fake_clipboard(FakeClipboard::Kind::WORKING);
    open(bytes_of({0x00, 0x11, 0x22, 0x33}));
    // Cell 1 is marked deleted, then cells 0-2 are selected; the copy takes the shown values, so
    // the deleted cell is copied as "--".
    keys({"KEY_RIGHT", "kDC5", "KEY_HOME", "KEY_SRIGHT", "KEY_SRIGHT", "^C"});
    EXPECT_EQ(clip->text(), "00--22");
    keys({"KEY_END", "KEY_SLEFT", "^X"});
    EXPECT_EQ(clip->text(), "2233");
    // Byte 11 was deleted earlier and 22 33 are cut, leaving only 00.
    EXPECT_EQ(current_bytes(), bytes_of({0x00}));
    // After the cut the cursor is on cell 2, the first cut cell.
    EXPECT_EQ(cursor(), std::make_pair(0LL, 2LL));
}

TEST_F(HexEditorTest, ClipboardFailureChangesNothing) {
    auto clip = fake_clipboard(FakeClipboard::Kind::FAILING);
    open(bytes_of({0x00, 0x11}));
    // A cut copies first; when the copy fails nothing is deleted and the flag stays clear.
    keys({"KEY_SRIGHT", "^X"});
    EXPECT_EQ(editor->error_bar, "An error occured copying the selected bytes to the clipboard!");
    EXPECT_EQ(current_bytes(), bytes_of({0x00, 0x11}));
    EXPECT_FALSE(editor->unsaved_progress);
    keys({"^V"});
    EXPECT_EQ(editor->error_bar, "An error occured pasting the clipboard!");
    // Row 28 is the error bar, the line above the status line of a 30-row screen.
    EXPECT_EQ(row(28), "An error occured pasting the clipboard!");
    EXPECT_EQ(current_bytes(), bytes_of({0x00, 0x11}));
}

TEST_F(HexEditorTest, MouseClickDragAndWheel) {
    open(counting(64));
    // Hex cells start at x = 13 and take three columns each, so x = 30 is the space after cell 5's
    // pair; y = 3 is grid row 1, since grid rows start at y = 2.
    screen->push_mouse(
        {.x = 13 + 3 * 5 + 2, .y = 3, .state = MOUSE_B1_CLICKED});  // a space after a pair
    editor->process_pending_keys();
    EXPECT_EQ(cursor(), std::make_pair(1LL, 5LL));
    // The decoded text starts at x = 15 + 48 = 63, so x = 65 is character 2 of row 0 and the drag
    // starts there.
    screen->push_mouse({.x = 15 + 48 + 2, .y = 2, .state = MOUSE_B1_PRESSED});  // decoded column
    // x = 16 is cell 1's hex pair on row 2 (y = 4), so releasing ends the selection with the
    // cursor at (2, 1).
    screen->push_mouse({.x = 13 + 3, .y = 4, .state = MOUSE_B1_RELEASED});
    editor->process_pending_keys();
    EXPECT_TRUE(editor->selecting);
    EXPECT_EQ(editor->spos, Position(0, 2));
    EXPECT_EQ(cursor(), std::make_pair(2LL, 1LL));
    // x = 5 falls in the address column, which maps to no cell, so the cursor stays.
    screen->push_mouse({.x = 5, .y = 3, .state = MOUSE_B1_CLICKED});  // the address: no cell
    editor->process_pending_keys();
    EXPECT_EQ(cursor(), std::make_pair(2LL, 1LL));
    screen->push_mouse({.x = 0, .y = 0, .state = MOUSE_B4_PRESSED});
    editor->process_pending_keys();
    // Wheel up moves the cursor here from row 2 to row 0, keeping the column.
    EXPECT_EQ(cursor(), std::make_pair(0LL, 1LL));
}

// ---------------------------------------------------------------------------------------------
// The screen

TEST_F(HexEditorTest, DrawsHeaderRowsAndBordersOnWideAndNarrowScreens) {
    // 20 bytes: a first row with the control bytes and a second row of four.
    open(std::string("Hi\0\t\n\x7f", 6) + counting(14));
    EXPECT_EQ(row(0),
              "  Address    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   Decoded text");
    // The top border puts a junction over each column divider: 10 lines over the address, 49 over
    // the hex pairs and 18 over the decoded text.
    EXPECT_EQ(
        row(1), "\u250c" + std::string() + [] {
            std::string s;
            for (int i = 0; i < 10; ++i) s += "\u2500";
            s += "\u252c";
            for (int i = 0; i < 49; ++i) s += "\u2500";
            s += "\u252c";
            for (int i = 0; i < 18; ++i) s += "\u2500";
            return s + "\u2510";
        }());
    // The decoded column maps bytes to symbols: NUL, tab and newline show as control pictures and
    // 0x7F as a middle dot.
    EXPECT_EQ(row(2),
              "\u2502 00000000 \u2502 48 69 00 09 0A 7F 00 01 02 03 04 05 06 07 08 09 \u2502 "
              "Hi\u2400\u2409\u2424\u00b7\u2400\u00b7\u00b7\u00b7\u2404\u00b7\u00b7\u2407\u2408"
              "\u2409 \u2502");
    // A short last row is padded with spaces so the right border stays in place.
    EXPECT_EQ(row(3),
              "\u2502 00000010 \u2502 0A 0B 0C 0D                                     \u2502 "
              "\u2424\u240b\u240c\u240d             \u2502");
    // U+2514 takes three bytes in UTF-8, so substr(0, 3) is exactly the one box character.
    EXPECT_EQ(row(4).substr(0, 3), "\u2514");  // the bottom border under the last row
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(29), "File: f.bin | Help: F1 | 00000000 | Saved!");
    EXPECT_EQ(screen->face_at(29, 0).pair, 1);

    // A screen narrower than the grid cuts the lines and goes on working.
    screen->resize(20, 60);
    // On 69, "a" replaces the high nibble and gives A9.
    keys({"KEY_RIGHT", "a"});
    // At 60 columns the line is cut after the hex pairs, losing the decoded text and right border.
    EXPECT_EQ(row(2), "\u2502 00000000 \u2502 48 A9 00 09 0A 7F 00 01 02 03 04 05 06 07 08 09");
    // The status line follows the new height to row 19 and shows the unsaved edit.
    EXPECT_EQ(row(19), "File: f.bin | Help: F1 | 00000001 | NOT Saved!");
}

TEST_F(HexEditorTest, ColorsOfCursorEditsSelectionAndMatches) {
    open(counting(32));
    keys({"KEY_RIGHT", "f", "f", "KEY_SRIGHT", "KEY_SRIGHT"});
    // Cell 1 edited, cells 2-4 selected with the cursor on 4.
    auto pair_at = [&](int y, int x) { return screen->face_at(y, x).pair; };
    // x = 16 is cell 1's hex pair (13 + 3); the decoded column starts at 63, so 64 is cell 1 there
    // too.
    EXPECT_EQ(pair_at(2, 16), 5);           // edited, hex
    EXPECT_EQ(pair_at(2, 15 + 48 + 1), 5);  // edited, decoded
    EXPECT_EQ(pair_at(2, 19), 7);           // selected
    // x = 25 is cell 4's pair, where the cursor ends after two shifted moves.
    EXPECT_EQ(pair_at(2, 25), 4);           // cursor
    EXPECT_EQ(pair_at(2, 15 + 48 + 4), 4);
    EXPECT_EQ(pair_at(2, 13), 0);
    keys({"KEY_LEFT"});            // to the selection's first cell, then one left
    EXPECT_EQ(pair_at(2, 16), 6);  // edited cell under the cursor
    EXPECT_EQ(pair_at(2, 19), 0);  // the selection ended

    // "ABC" matches the bytes 0A BC from the low digit of the first.
    open(bytes_of({0x01, 0x0A, 0xBC, 0x0A, 0xBC}));
    // Searching digits "abc" matches the nibble run A, B, C, starting at the low digit of 0A in
    // cell 1 and ending at the high digit of BC.
    script({"^F", "abc", "\r"});
    EXPECT_EQ(cursor(), std::make_pair(0LL, 1LL));
    // x = 16 is the high digit of 0A, outside the match, so it keeps the cursor's color.
    EXPECT_EQ(pair_at(2, 16), 4);   // high digit of 0A: not covered, the cursor's color
    EXPECT_EQ(pair_at(2, 17), 10);  // the match at the cursor
    EXPECT_EQ(pair_at(2, 19), 10);
    EXPECT_EQ(pair_at(2, 20), 10);
    // x = 23 is the low digit of cell 3, where the second 0A BC match starts.
    EXPECT_EQ(pair_at(2, 23), 9);  // the next match
    EXPECT_EQ(pair_at(2, 15 + 48 + 3), 9);
    keys({"KEY_RIGHT"});  // highlights last one frame
    EXPECT_EQ(pair_at(2, 23), 0);
}

TEST_F(HexEditorTest, StatusLineShortensTheNameFromTheLeft) {
    open("x");
    editor->display_name = "/a/very/long/folder/name/data.bin";
    EXPECT_EQ(editor->status_line(80),
              "File: /a/very/long/folder/name/data.bin | Help: F1 | 00000000 | Saved!");
    // At width 50 the name keeps its last characters after "...", and the line is exactly 50
    // characters.
    EXPECT_EQ(editor->status_line(50), "File: ...e/data.bin | Help: F1 | 00000000 | Saved!");
    // At width 30 the name shrinks to "..." alone even though the line stays 40 characters long.
    EXPECT_EQ(editor->status_line(30), "File: ... | Help: F1 | 00000000 | Saved!");
    // With the second flag on, window numbers and the screen size are added to the status line.
    HexEditor::set_flags(false, true, true, true, 16);
    EXPECT_EQ(editor->status_line(200),
              "File: /a/very/long/folder/name/data.bin | Help: F1 | 00000000 | Saved! - Win: 1 1 | "
              "26x100");
}

TEST_F(HexEditorTest, HelpScreenIsCentredAndCutWhenShort) {
    open("x");
    screen->push_named("KEY_F(1)");
    editor->process_pending_keys();
    // The text shown when the queued keys ran out, with the help screen on it.
    std::string shown = screen->text_when_script_ended();
    // The longest line is 44 characters: every line is indented by (100 - 44) / 2.
    EXPECT_NE(shown.find("\n" + std::string(28, ' ') + "^E                  jump to offset\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Space,>,<           insert new byte(s)"), std::string::npos);
    // Each key is padded to 20 columns before its text; an empty pair gives an empty line.
    std::vector<std::string> lines = help_lines({{"^Q", "quit"}, {"", ""}, {"F1", "help"}});
    EXPECT_EQ(lines, (std::vector<std::string>{"^Q                  quit", "",
                                               "F1                  help"}));
    EXPECT_EQ(help_layout(lines, 2, 30),
              (std::vector<std::string>{"   ^Q                  quit", "   ..."}));
}

// ---------------------------------------------------------------------------------------------
// Prompts

TEST_F(HexEditorTest, JumpPrompt) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::pair<long long, long long> cursor;
    } cases[] = {
        {"grid address", {"^E", "1F", "\r"}, {1, 15}},
        {"y confirms", {"^E", "21y"}, {2, 1}},
        {"^E confirms", {"^E", "5", "^E"}, {0, 5}},
        {"n cancels", {"^E", "21n"}, {0, 0}},
        {"escape cancels", {"^E", "21\x1b"}, {0, 0}},
        {"non-hex keys are ignored", {"^E", "2xz0", "\r"}, {2, 0}},
        {"huge offsets land on the last byte", {"^E", "FFFFFFFFFFFFFFFFFFFFFFFF", "\r"}, {3, 3}},
        {"ctrl+backspace deletes before the cursor", {"^E", "123", "KEY_LEFT", "^?", "\r"}, {0, 3}},
        {"ctrl+delete deletes to the end",
         {"^E", "123", "KEY_LEFT", "KEY_LEFT", "kDC5", "\r"},
         {0, 1}},
        {"left, delete, insert", {"^E", "35", "KEY_LEFT", "KEY_DC", "2", "\r"}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 52 bytes give rows 16, 16, 16 and 4: 0x1F is (1, 15), 0x21 is (2, 1), "2xz0" reads as
        // 0x20 = (2, 0), and a huge offset clamps to byte 51 = (3, 3).
        open(counting(52));
        // Examples of prompt editing: "123" with ctrl+backspace before the 3 leaves "3"; "35",
        // left and delete leave "3", and typing 2 gives 0x32 = 50 = (3, 2).
        script(c.keys);
        EXPECT_EQ(cursor(), c.cursor);
    }
    open(counting(52));
    script({"^E", "1f", "KEY_LEFT"});
    // The prompt is the last line; U+2423 marks the prompt's cursor, here between 1 and F after
    // KEY_LEFT.
    EXPECT_EQ(rtrim(screen->text_when_script_ended().substr(
                  screen->text_when_script_ended().rfind('\n') + 1)),
              "Confirm: [y]es, [n]o - Jump to byte: 0x1\u2423F");
}

TEST_F(HexEditorTest, PastingIntoPromptsFiltersAsThePromptSays) {
    auto clip = fake_clipboard(FakeClipboard::Kind::WORKING);
    open(counting(0x2000));
    // Only hex digits are kept from the paste, so "12 zz 34" enters 1234.
    clip->set_text("12 zz 34");
    script({"^E", "^V"});
    std::string shown = screen->text_when_script_ended();
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1),
              "Confirm: [y]es, [n]o - Jump to byte: 0x\u24231234");
    script({"^E", "^V", "\r"});
    // 0x1234 = 4660 = 291 rows of 16 plus 4, so the cursor lands on row 0x123, column 4.
    EXPECT_EQ(cursor(), std::make_pair(0x123LL, 4LL));
}

TEST_F(HexEditorTest, InsertTextPutsUtf8BytesAfterTheCursor) {
    struct Case {
        const char* name;
        bool escapes;
        std::string typed;
        std::string expected;
    } cases[] = {
        {"escapes resolved", true, "h\\x00\u00e9", std::string("\x00h\x00\xc3\xa9\x11", 6)},
        {"escapes off", false, "\\t", std::string("\x00\\t\x11", 4)},
        {"invalid escapes kept as typed", true, "\\x", std::string("\x00\\x\x11", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(bytes_of({0x00, 0x11}));
        // The fourth flag turns escape resolving on or off for this case, after open has set the
        // defaults.
        HexEditor::set_flags(false, false, true, c.escapes, 16);
        // The UTF-8 bytes are inserted after the cursor: 00, then the text, then 11; é becomes C3
        // A9.
        script({"^N", c.typed, "\r"});
        EXPECT_EQ(current_bytes(), c.expected);
        EXPECT_TRUE(editor->unsaved_progress);
    }
    // Prompt editing with word classes: ctrl+backspace takes the run of letters or digits.
    open(bytes_of({0x00}));
    // Ctrl+backspace removes "cd", the letter run before the cursor, leaving "ab ".
    script({"^N", "ab cd", "^?"});
    std::string shown = screen->text_when_script_ended();
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Confirm: 'ENTER' - Insert char(s): ab \u2423");
}

TEST_F(HexEditorTest, FindInByteAndTextModeShowsThePreviousSearch) {
    open("xxABxxAB\tzz");
    // ^N switches to text mode; the search is stored as hex, so "AB" becomes "4142".
    script({"^F", "^N", "AB", "\r"});
    EXPECT_EQ(editor->search, "4142");
    EXPECT_EQ(cursor(), std::make_pair(0LL, 2LL));
    // The prompt shows the previous search in brackets, in hex mode as 0x4142 and in text mode as
    // AB.
    script({"^F"});
    std::string shown = screen->text_when_script_ended();
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1),
              "Confirm: 'ENTER' - Search for [0x4142]: 0x\u2423");
    script({"^F", "^N"});
    shown = screen->text_when_script_ended();
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Confirm: 'ENTER' - Search for [AB]: \u2423");
    // Enter on an empty prompt searches the last term again, going on to the next match at column
    // 6.
    script({"^F", "^N", "\r"});  // the last search again
    EXPECT_EQ(cursor(), std::make_pair(0LL, 6LL));
    keys({"KEY_F(3)"});  // wraps around
    EXPECT_EQ(cursor(), std::make_pair(0LL, 2LL));
    keys({"KEY_F(15)"});
    EXPECT_EQ(cursor(), std::make_pair(0LL, 6LL));

    // Text mode shows bytes that are not printable as escapes.
    script({"^F", "^N", "\\t", "\r"});
    EXPECT_EQ(editor->search, "09");
    script({"^F", "^N"});
    shown = screen->text_when_script_ended();
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Confirm: 'ENTER' - Search for [\\t]: \u2423");

    // No FF byte exists; the cursor stays on the tab found at column 8.
    script({"^F", "ff", "\r"});
    shown = screen->text_when_script_ended();
    EXPECT_NE(shown.find("no matches were found!"), std::string::npos) << shown;
    EXPECT_EQ(cursor(), std::make_pair(0LL, 8LL));
    keys({"KEY_HOME", "KEY_SRIGHT"});
    // Only cells 0 and 1 are selected; the match at 2-3 lies outside, so the selection search
    // reports none.
    script({"^F", "4142", "\r"});
    shown = screen->text_when_script_ended();
    EXPECT_NE(shown.find("no matches were found within the selection!"), std::string::npos)
        << shown;
}

// ---------------------------------------------------------------------------------------------
// Quitting and saving

TEST_F(HexEditorTest, QuitQuestion) {
    struct Case {
        const char* answer;
        bool running;
        bool saved;
    } cases[] = {
        {"n", false, false},   {"N", false, false},  {"y", false, true},  {"J", false, true},
        {"\x1b", true, false}, {"^Q", false, false}, {"^D", true, false}, {"^S", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open(bytes_of({0x00}));
        // "1" sets the high digit of 00, so a save writes 10.
        keys({"1"});
        // Pressed with nothing after it, ^Q only shows the question to capture it; the second
        // script answers it.
        script({"^Q"});
        std::string shown = screen->text_when_script_ended();
        EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Save changes? [y]es, [n]o; Abort? ESC");
        script({"^Q", c.answer});
        EXPECT_EQ(editor->running, c.running);
        // Per case: n, N and ^Q quit without saving, y, J and ^S save and quit, and ESC and ^D
        // stay in the editor without saving.
        EXPECT_EQ(dir.read("f.bin"), c.saved ? bytes_of({0x10}) : bytes_of({0x00}));
    }
    open(bytes_of({0x00}));
    script({"^Q"});
    // With nothing unsaved, ^Q quits without asking.
    EXPECT_FALSE(editor->running);  // nothing to save: no question
}

TEST_F(HexEditorTest, SaveWritesEveryByteAndKeepsTheMode) {
    std::string content = counting(256);
    // 401 * 256 bytes, far more than the rows the first screen loads, so the save must write bytes
    // never shown.
    for (int i = 0; i < 400; ++i) content += counting(256);  // far more than the first screen
    open(content);
    ::chmod(path.c_str(), 0640);
    // ff edits byte 0; kEND5 moves to the last cell, where "ab" overwrites the final byte.
    keys({"f", "f", "kEND5", "a", "b"});
    keys({"^S"});
    content[0] = '\xff';
    content.back() = '\xab';
    EXPECT_EQ(dir.read("f.bin"), content);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The file keeps the 0640 mode set before saving.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(editor->unsaved_progress);
    // After a save the unsaved flag and the grid's edits are cleared while changes_made stays set.
    EXPECT_TRUE(editor->changes_made);
    EXPECT_FALSE(editor->grid.edited());
}

TEST_F(HexEditorTest, FailedSaveKeepsEverythingAndAsksAgain) {
    LoggerCapture quiet;  // the failed save is also logged
    std::string content = counting(256) + counting(256) + counting(256);
    open(content);
    keys({"7", "7"});
    // The directory becomes read and search only for its owner so the save fails.
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() == 0) {
        // Root writes anywhere: make the file itself unchangeable instead.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        // A zero euid can write anyway, so the file is made immutable; the test is skipped where
        // chattr is missing.
        if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "chattr +i is not available here";
        }
    }
    script({"^Q", "y"});
    std::string shown = screen->text_when_script_ended();
    // The failure is shown with an errno message, and the quit question is asked again.
    EXPECT_NE(shown.find("[Errno "), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.rfind('\n') + 1), "Save changes? [y]es, [n]o; Abort? ESC");
    EXPECT_TRUE(editor->running);
    EXPECT_TRUE(editor->unsaved_progress);
    EXPECT_EQ(editor->status_bar_size, 2);
    // The exit status is ignored: the file may not have been immutable, or chattr may be missing.
    if (std::system(("chattr -i '" + path + "' 2>/dev/null").c_str()) != 0) {
        // not immutable, or no chattr: nothing to undo
    }
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    // With write access back, the same answer saves and quits; the edit turned byte 0 into 0x77.
    script({"^Q", "y"});
    EXPECT_FALSE(editor->running);
    content[0] = '\x77';
    EXPECT_EQ(dir.read("f.bin"), content);
}

TEST_F(HexEditorTest, MissingFileShowsTheReasonAndIsCreatedBySave) {
    open_path(dir.file("new.bin"));
    // A missing file opens as an empty grid with the error, and counts as unsaved.
    EXPECT_EQ(editor->error_bar,
              "[Errno 2] No such file or directory: '" + dir.file("new.bin") + "'");
    EXPECT_EQ(editor->status_bar_size, 2);
    EXPECT_TRUE(editor->unsaved_progress);
    EXPECT_EQ(row(28).substr(0, 9), "[Errno 2]");
    // A cell is inserted and typed as 41, so the save creates the file with "A".
    keys({">", "4", "1", "^S"});
    EXPECT_EQ(dir.read("new.bin"), "A");
    EXPECT_EQ(editor->error_bar, "");
}

TEST_F(HexEditorTest, ReloadShowsTheFileAsOnDisk) {
    open(bytes_of({0x00, 0x11}));
    keys({"f", "f"});
    dir.write("f.bin", bytes_of({0x22, 0x33, 0x44}));
    // Answering n keeps the edited grid and ignores the new file on disk.
    script({"^R", "n"});
    EXPECT_EQ(current_bytes(), bytes_of({0xFF, 0x11}));
    script({"^R", "y"});
    // Answering y reads the file again; the unsaved flag is cleared.
    EXPECT_EQ(current_bytes(), bytes_of({0x22, 0x33, 0x44}));
    EXPECT_FALSE(editor->unsaved_progress);
}

}  // namespace
}  // namespace velmora::test
