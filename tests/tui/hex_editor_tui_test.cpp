// The hex editor (`vlx -# FILE`) in a real terminal: tmux runs the built binary at 100x30 (and
// 60x20), keys go in as a user types them, and the assertions read the screen, the exit status
// and the bytes on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "run_binary.hpp"
#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// These two are written with bytes() rather than keys() in ScrollingAndResize, so the editor
// receives the raw escape sequences instead of a tmux key name.
constexpr std::string_view HOME = "\x1bOH";  // as an xterm sends them
constexpr std::string_view END = "\x1bOF";
// QUIT_QUESTION is compared as the whole last row. RECOVERY_QUESTION is counted in the transcript,
// because it is asked outside the full-screen frames.
const std::string QUIT_QUESTION = "Save changes? [y]es, [n]o; Abort? ESC";
const std::string RECOVERY_QUESTION = "Do you want to save the changes? [Y/N]";

// Reads the file in binary mode so NUL and high bytes compare exactly. A file that cannot be
// opened yields an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Builds n bytes with the values start, start+1 and so on; counting(4, 0x41) is "ABCD". Through
// the char cast, counts past 255 wrap around, so counting(600) runs 0x00 to 0xFF twice and then
// 0x00 to 0x57.
std::string counting(int n, int start = 0) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>(start + i));
    return out;
}

// Prints eight uppercase hex digits with leading zeros, e.g. 0x1F0 becomes "000001F0", which is
// how the status line shows the cursor.
std::string hex_address(long long address) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08llX", address);
    return buffer;
}

/// The status line: "File: {name} | Help: F1 | {address} | [NOT ]Saved!", the name shortened
/// from the left when the line is too wide.
std::string status(const std::string& name, long long address, bool saved, int columns = 100) {
    // Only the name is ever cut; the text after it keeps its full width.
    std::string rest =
        " | Help: F1 | " + hex_address(address) + " | " + (saved ? "" : "NOT ") + "Saved!";
    std::string full = "File: " + name + rest;
    if (static_cast<int>(full.size()) <= columns) return full;
    // n is how many trailing name characters fit beside the fixed text and the three dots. The
    // fixed text is "File: " (6) plus rest (31 when saved), so at 60 columns n = 60 - (37 + 3) =
    // 20 and the line is exactly 60 wide. When n <= 0 only "File: ..." and rest remain.
    int n = columns - (static_cast<int>(full.size() - name.size()) + 3);
    return "File: ..." + (n > 0 ? name.substr(name.size() - static_cast<std::size_t>(n)) : "") +
           rest;
}

// A row past the captured screen reads as empty, so an expectation on a short screen fails by
// comparison instead of indexing past the vector.
std::string row_of(const TmuxSession::Screen& screen, int row) {
    return row >= 0 && row < static_cast<int>(screen.size()) ? screen[row] : std::string();
}

// After each hit the search resumes one character later, so overlapping occurrences count: "aaa"
// holds "aa" twice.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each test gets a fresh TempDir, which is also the editor's working folder, so plain file names
// resolve there.
class HexEditorTui : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_path()) GTEST_SKIP() << "tmux is not installed";
    }

    // Prepends "-#" so the words are the hex editor's own arguments.
    std::unique_ptr<TmuxSession> hexedit(const std::vector<std::string>& words,
                                         TmuxOptions options = {}) {
        std::vector<std::string> args{"-#"};
        args.insert(args.end(), words.begin(), words.end());
        options.cwd = dir.path().string();
        options.term = "xterm-256color";
        // The default 24x80 is read as "no size chosen" and becomes 100x30, which matches the
        // 100-column default of status() and the row numbers 28 and 29 used below. An explicit
        // 24x80 therefore cannot be requested through this helper.
        if (options.rows == 24 && options.columns == 80) {
            options.rows = 30;
            options.columns = 100;
        }
        return std::make_unique<TmuxSession>(VLX_BIN, args, options);
    }
    /// How the status line names an existing file of the test folder: its absolute path.
    std::string shown(const std::string& name) const { return (dir.path() / name).string(); }
    // Returns the absolute path, which the tests use to read the bytes back after a save.
    fs::path file(const std::string& name, std::string_view content) {
        dir.write(name, content);
        dir.age(name);
        return dir.path() / name;
    }

    TempDir dir;
};

// Being an ASSERT, a timeout ends the whole test, even inside a case loop, and prints the last
// captured screen.
#define WAIT_LAST_ROW(session, text)                                                          \
    ASSERT_TRUE((session).wait_for_last_row(text)) << "expected last row: " << (text) << "\n" \
                                                   << (session).last_screen()
// Compares one whole row, via row_of, so a row the screen lacks never matches.
#define WAIT_ROW(session, row, text)                                             \
    ASSERT_TRUE((session).wait_for_screen([&](const TmuxSession::Screen& rows) { \
        return row_of(rows, row) == (text);                                      \
    })) << "expected row "                                                       \
        << (row) << ": " << (text) << "\n"                                       \
        << (session).last_screen()

// ---------------------------------------------------------------------------------------------
// Editing and saving

TEST_F(HexEditorTui, EditsAreSavedByteForByte) {
    // Bytes 0x00 to 0x27; every case starts from this content in its own file.
    const std::string original = counting(40);
    // The address is checked on the status line before the save. In "overwrite", the two hex
    // digits replace cell 0 with 0xAB and the cursor moves on to 1.
    struct Case {
        const char* name;
        std::vector<std::string> keys;  ///< tmux key names; single characters are typed
        long long address;              ///< the cursor afterwards
        std::string expected;
    } cases[] = {
        {"overwrite", {"a", "b"}, 1, "\xab" + original.substr(1)},
        // Right, insert an empty cell after it and give it FF, delete the original 02,
        // restore 03 (nothing to restore), overwrite 04 with 74 and restore it again.
        {"insert, delete and restore",
         {"Right", ">", "f", "f", "C-DC", "DC", "7", "BSpace"},
         4,
         original.substr(0, 2) + "\xff" + original.substr(3)},
        {"selection delete", {"S-Right", "S-Right", "S-Right", "C-DC"}, 4, original.substr(4)},
        {"space at the end, then digits",
         {"C-End", "Space", "4", "1", "4", "2"},
         42,
         original + "AB"},
    };
    // The index gives each case its own file name, so a file left by one case cannot satisfy the
    // next.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "edit" + std::to_string(index++) + ".bin";
        fs::path path = file(name, original);
        auto s = hexedit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 0, true));
        // A one-character entry is typed as text, e.g. "a" or ">"; longer entries such as "Right"
        // or "C-DC" go as tmux key names.
        for (const std::string& key : c.keys) {
            if (key.size() == 1) {
                s->type(key);
            } else {
                s->keys({key});
            }
        }
        WAIT_LAST_ROW(*s, status(shown(name), c.address, false));
        s->keys({"C-s"});
        // The file is read again: the cursor stays, or lands on the last byte.
        long long after =
            std::min<long long>(c.address, static_cast<long long>(c.expected.size()) - 1);
        // For "space at the end" the file grows to 42 bytes, so min(42, 41) puts the cursor on 41.
        // For "selection delete", 36 bytes remain and the cursor stays at 4.
        WAIT_LAST_ROW(*s, status(shown(name), after, true));
        EXPECT_EQ(read_file(path), c.expected);
        // With nothing left unsaved, Ctrl+Q exits at once with status 0 and no question.
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    }
}

// Upper-case Y and "j" count as saving answers, as do Ctrl+S. Escape and Ctrl+D return to the edit
// with the change kept, so the test then quits again with "n".
TEST_F(HexEditorTui, EveryAnswerToTheQuitQuestion) {
    struct Case {
        const char* name;
        const char* key;  ///< a tmux key name, or typed when one character
        bool keeps_running;
        bool saves;
    } cases[] = {
        {"n", "n", false, false},       {"y", "Y", false, true},
        {"j", "j", false, true},        {"escape", "Escape", true, false},
        {"ctrl_d", "C-d", true, false}, {"ctrl_q", "C-q", false, false},
        {"ctrl_s", "C-s", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        // Typing "5" on cell 0 replaces its high digit, so 0x10 becomes 0x50; that is the content
        // a saving answer writes.
        fs::path path = file(name, "\x10\x20");
        // The modification time is kept so that a refusing answer is shown not to rewrite the file
        // at all.
        auto mtime = fs::last_write_time(path);
        auto s = hexedit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 0, true));
        s->type("5");
        WAIT_LAST_ROW(*s, status(shown(name), 0, false));
        s->keys({"C-q"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        if (std::string_view(c.key).size() == 1) {
            s->type(c.key);
        } else {
            s->keys({c.key});
        }
        // The status line must show the unsaved edit still in place before the second quit.
        if (c.keeps_running) {
            WAIT_LAST_ROW(*s, status(shown(name), 0, false));
            s->keys({"C-q"});
            WAIT_LAST_ROW(*s, QUIT_QUESTION);
            s->type("n");
        }
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        if (c.saves) {
            EXPECT_EQ(read_file(path), "\x50\x20");
        } else {
            EXPECT_EQ(read_file(path), "\x10\x20");
            EXPECT_EQ(fs::last_write_time(path), mtime);
        }
    }
}

// Ctrl+D makes the editor ask RECOVERY_QUESTION on the plain terminal. "maybe" is not accepted, so
// the "yes" case is asked twice. Typing "7" on 0x10 gives the 0x70 that "y" saves.
TEST_F(HexEditorTui, InterruptAsksOnThePlainTerminal) {
    struct Case {
        const char* name;
        bool edit;
        std::vector<const char*> answers;
        std::string expected;
    } cases[] = {
        {"unchanged", false, {}, "\x10"},
        {"yes", true, {"maybe", "y"}, "\x70"},
        {"no", true, {"N"}, "\x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        fs::path path = file(name, "\x10");
        auto s = hexedit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 0, true));
        if (c.edit) {
            s->type("7");
            WAIT_LAST_ROW(*s, status(shown(name), 0, false));
        }
        s->keys({"C-d"});
        // asked is the number of answers so far. Each answer waits until that many questions
        // appear in the transcript, so nothing is typed before its own prompt, including the
        // repeat after "maybe".
        std::size_t asked = 0;
        for (const char* answer : c.answers) {
            ++asked;
            ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
                return count_of(s->transcript(), RECOVERY_QUESTION) >= asked;
            })) << s->transcript();
            s->type(answer);
            s->keys({"Enter"});
        }
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        // The exact count shows that no question came after the last answer, and none for an
        // unchanged file.
        EXPECT_EQ(count_of(s->transcript(), RECOVERY_QUESTION), c.answers.size())
            << s->transcript();
        EXPECT_EQ(read_file(path), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Files of every shape

TEST_F(HexEditorTui, MissingFileIsCreatedOnlyBySave) {
    {
        // For a missing file, the status line shows the name as given rather than an absolute
        // path, marked NOT Saved, with the error on row 28.
        auto s = hexedit({"new.bin"});
        WAIT_LAST_ROW(*s, status("new.bin", 0, false));
        EXPECT_EQ(row_of(s->screen(), 28), "[Errno 2] No such file or directory: 'new.bin'");
        s->keys({"C-q"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        s->type("n");
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        // Refusing to save at the quit question must leave no file behind.
        EXPECT_FALSE(fs::exists(dir.path() / "new.bin"));
    }
    auto s = hexedit({"new.bin"});
    WAIT_LAST_ROW(*s, status("new.bin", 0, false));
    // ">" inserts an empty cell and "41" fills it, so the first save creates a one-byte file
    // containing "A".
    s->type(">41");
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status("new.bin", 0, true));
    EXPECT_EQ(read_file(dir.path() / "new.bin"), "A");
    // The save also clears the earlier error row.
    EXPECT_EQ(row_of(s->screen(), 28), "");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// Widths of the three columns: 10 for " 00000000 ", 49 for sixteen " XX" cells plus a space, and
// 18 for sixteen characters with a space on each side.
TEST_F(HexEditorTui, EmptyOneRowPartialRowAnd256ValueFiles) {
    const std::string bottom = "\u2514" + [] {
        std::string s;
        for (int i = 0; i < 10; ++i) s += "\u2500";
        s += "\u2534";
        for (int i = 0; i < 49; ++i) s += "\u2500";
        s += "\u2534";
        for (int i = 0; i < 18; ++i) s += "\u2500";
        return s;
    }() + "\u2518";
    // The rows map holds a screen row index and its exact text. Data starts at row 2, so the
    // 256-byte case fills rows 2 to 17 and its bottom border lands on row 18.
    struct Case {
        const char* name;
        std::string content;
        std::map<int, std::string> rows;  ///< screen rows to check
    } cases[] = {
        {"empty",
         "",
         {{2, "\u2502 00000000 \u2502" + std::string(49, ' ') + "\u2502" + std::string(18, ' ') +
                  "\u2502"},
          {3, bottom}}},
        {"one_row",
         counting(16, 0x41),
         {{2,
           "\u2502 00000000 \u2502 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \u2502 "
           "ABCDEFGHIJKLMNOP \u2502"},
          {3, bottom}}},
        {"partial",
         counting(20, 0x61),
         {{3, "\u2502 00000010 \u2502 71 72 73 74" + std::string(37, ' ') + "\u2502 qrst" +
                  std::string(13, ' ') + "\u2502"},
          {4, bottom}}},
        {"all_values",
         counting(256),
         {{2,
           "\u2502 00000000 \u2502 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \u2502 "
           "\u2400\u00b7\u00b7\u00b7\u2404\u00b7\u00b7\u2407\u2408\u2409\u2424\u240b\u240c\u240d"
           "\u00b7\u00b7 \u2502"},
          {3,
           "\u2502 00000010 \u2502 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \u2502 "
           "\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u00b7\u241a\u241b\u00b7\u00b7"
           "\u00b7\u00b7 \u2502"},
          {9,
           "\u2502 00000070 \u2502 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F \u2502 "
           "pqrstuvwxyz{|}~\u00b7 \u2502"},
          {18, bottom}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        // Each case writes a fresh file named after itself.
        fs::path path = file(name, c.content);
        auto s = hexedit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 0, true));
        TmuxSession::Screen screen = s->screen();
        EXPECT_EQ(row_of(screen, 0),
                  "  Address    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F   Decoded text");
        for (const auto& [row, text] : c.rows) EXPECT_EQ(row_of(screen, row), text) << row;
        // Saving untouched bytes writes them unchanged.
        s->keys({"C-s"});
        WAIT_LAST_ROW(*s, status(shown(name), 0, true));
        EXPECT_EQ(read_file(path), c.content);
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    }
}

// The settings file is found through VELMORA_CONFIG_DIR and sets eight cells per row.
TEST_F(HexEditorTui, EightColumnsFromTheSettings) {
    fs::create_directories(dir.path() / "config" / "velmora");
    dir.write("config/velmora/vlx.config", "[CONSTS]\nhex_editor_columns = \"8\"\n");
    file("eight.bin", counting(20));
    TmuxOptions options;
    options.env["VELMORA_CONFIG_DIR"] = (dir.path() / "config").string();
    auto s = hexedit({"eight.bin"}, options);
    WAIT_LAST_ROW(*s, status(shown("eight.bin"), 0, true));
    TmuxSession::Screen screen = s->screen();
    EXPECT_EQ(row_of(screen, 0), "  Address    00 01 02 03 04 05 06 07   Decoded text");
    EXPECT_EQ(row_of(screen, 3),
              "\u2502 00000008 \u2502 08 09 0A 0B 0C 0D 0E 0F \u2502 "
              "\u2408\u2409\u2424\u240b\u240c\u240d\u00b7\u00b7 \u2502");
    // With rows eight cells wide, Down from 0 reaches 8 and three Rights reach 11.
    s->keys({"Down", "Right", "Right", "Right"});
    WAIT_LAST_ROW(*s, status(shown("eight.bin"), 11, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// ---------------------------------------------------------------------------------------------
// Prompts and search

TEST_F(HexEditorTui, JumpAndPromptEditing) {
    // 0x400 bytes, so the last valid address is 0x3FF.
    file("j.bin", std::string(0x400, 'x'));
    auto s = hexedit({"j.bin"});
    WAIT_LAST_ROW(*s, status(shown("j.bin"), 0, true));
    s->keys({"C-e"});
    // The prompt starts empty after "0x"; the trailing mark shows where the next digit goes.
    WAIT_LAST_ROW(*s, "Confirm: [y]es, [n]o - Jump to byte: 0x\u2423");
    s->type("1fz");  // not a digit: ignored
    WAIT_LAST_ROW(*s, "Confirm: [y]es, [n]o - Jump to byte: 0x1F\u2423");
    s->keys({"Enter"});
    // Enter confirms the jump.
    WAIT_LAST_ROW(*s, status(shown("j.bin"), 0x1F, true));

    // Left twice and Ctrl+Delete keep "123"; y confirms.
    s->keys({"C-e"});
    s->type("12345");
    s->keys({"Left", "Left", "C-DC"});
    WAIT_LAST_ROW(*s, "Confirm: [y]es, [n]o - Jump to byte: 0x123\u2423");
    // Unlike Enter, "y" confirms here because it is not a hex digit.
    s->type("y");
    WAIT_LAST_ROW(*s, status(shown("j.bin"), 0x123, true));

    // n cancels; an offset past the end lands on the last byte.
    s->keys({"C-e"});
    s->type("10n");
    WAIT_LAST_ROW(*s, status(shown("j.bin"), 0x123, true));
    s->keys({"C-e"});
    // 0xFFFFFFFFFFFF lies far beyond this 0x400-byte file.
    s->type("ffffffffffff");
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("j.bin"), 0x3FF, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// Ctrl+N opens the text-insert prompt.
TEST_F(HexEditorTui, InsertTextWithUtf8AndEscapes) {
    fs::path path = file("t.bin", "ab");
    auto s = hexedit({"t.bin"});
    WAIT_LAST_ROW(*s, status(shown("t.bin"), 0, true));
    s->keys({"C-n"});
    // The backslash sequences are typed as text and decoded by the editor: "é" becomes the two
    // UTF-8 bytes C3 A9, "\x41" becomes 'A', and "\t" becomes a tab.
    s->type("\u00e9\\x41\\t");
    WAIT_LAST_ROW(*s, "Confirm: 'ENTER' - Insert char(s): \u00e9\\x41\\t\u2423");
    s->keys({"Enter"});
    // The four bytes land after the byte under the cursor, at addresses 1 to 4, and the cursor
    // ends on the last of them.
    WAIT_LAST_ROW(*s, status(shown("t.bin"), 4, false));
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("t.bin"), 4, true));
    EXPECT_EQ(read_file(path),
              "a\xc3\xa9"
              "A\tb");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// Typing "ff" overwrites 'a' with 0xFF and moves the cursor to 1.
TEST_F(HexEditorTui, ReloadAfterAnOutsideChange) {
    fs::path path = file("r.bin", "abc");
    auto s = hexedit({"r.bin"});
    WAIT_LAST_ROW(*s, status(shown("r.bin"), 0, true));
    s->type("ff");
    WAIT_LAST_ROW(*s, status(shown("r.bin"), 1, false));
    // The file changes on disk behind the editor's back.
    dir.write("r.bin", "wxyz");
    s->keys({"C-r"});
    WAIT_LAST_ROW(*s, "Reload File? [y]es, [n]o; Abort? ESC");
    s->type("n");
    WAIT_LAST_ROW(*s, status(shown("r.bin"), 1, false));
    // Each border character takes three UTF-8 bytes, so the first 22 bytes cover the border, the
    // address and the first two cells.
    EXPECT_EQ(row_of(s->screen(), 2).substr(0, 22),
              "\u2502 00000000 \u2502 FF 62");  // the edit stays
    s->keys({"C-r"});
    WAIT_LAST_ROW(*s, "Reload File? [y]es, [n]o; Abort? ESC");
    s->type("y");
    // Reloading discards the edit and marks the buffer saved, while the cursor stays at 1.
    WAIT_LAST_ROW(*s, status(shown("r.bin"), 1, true));
    EXPECT_EQ(row_of(s->screen(), 2).substr(0, 28), "\u2502 00000000 \u2502 77 78 79 7A");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    // The quit after the reload asks nothing and leaves the outside content on disk.
    EXPECT_EQ(read_file(path), "wxyz");
}

// 0x300 filler bytes, with "needle" at 0x123 and DE AD BE EF at 0x1F0 as the only matches of the
// two searches.
TEST_F(HexEditorTui, SearchInByteAndTextMode) {
    std::string content(0x300, '.');
    content.replace(0x123, 6, "needle");
    content.replace(0x1F0, 4, "\xde\xad\xbe\xef");
    file("s.bin", content);
    auto s = hexedit({"s.bin"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0, true));
    s->keys({"C-f"});
    // In byte mode the typed hex digits are shown in upper case after "0x".
    s->type("deadbeef");
    WAIT_LAST_ROW(*s, "Confirm: 'ENTER' - Search for: 0xDEADBEEF\u2423");
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x1F0, true));
    // Ctrl+N inside the prompt switches to text mode; the bracket shows the previous term as
    // escaped bytes.
    s->keys({"C-f", "C-n"});
    WAIT_LAST_ROW(*s, "Confirm: 'ENTER' - Search for [\\xde\\xad\\xbe\\xef]: \u2423");
    s->type("needle");
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x123, true));
    // Forwards the only match is found again after wrapping around; backwards before the cursor.
    s->keys({"Right"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x124, true));
    // F3 repeats the last search forwards, from 0x124.
    s->keys({"F3"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x123, true));
    s->keys({"Right", "Right"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x125, true));
    // Shift+F3 searches backwards, from 0x125.
    s->keys({"S-F3"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x123, true));
    s->keys({"C-f"});
    s->type("abab");
    s->keys({"Enter"});
    // A failed search leaves its message on row 28 until Escape, and the cursor does not move.
    WAIT_ROW(*s, 28, "no matches were found!");
    s->keys({"Escape"});
    WAIT_LAST_ROW(*s, status(shown("s.bin"), 0x123, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// ---------------------------------------------------------------------------------------------
// Scrolling, resizing and large files

TEST_F(HexEditorTui, ScrollingAndResize) {
    // 0x10000 bytes make 4096 rows, far more than one screen.
    file("big.bin", std::string(0x10000, 'z'));
    auto s = hexedit({"big.bin"});
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 0, true));
    // Alt+Down scrolls the view without moving the cursor, so row 2 shows address 0x20 while the
    // status line still reads 0.
    s->keys({"M-Down", "M-Down"});
    WAIT_ROW(*s, 2,
             "\u2502 00000020 \u2502 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A \u2502 "
             "zzzzzzzzzzzzzzzz \u2502");
    EXPECT_EQ(row_of(s->screen(), 29), status(shown("big.bin"), 0, true));
    s->keys({"NPage"});  // 26 rows are visible
    // PageDown moves the cursor by the visible rows: 26 * 16 = 0x1A0.
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 26 * 16, true));
    s->bytes(END);
    // End moves to the last cell of the row, 15 further on; Home returns to its first cell.
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 26 * 16 + 15, true));
    s->bytes(HOME);
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 26 * 16, true));

    // At 60 columns the decoded-text column no longer fits, and status() must shorten the path to
    // the same width.
    s->resize(20, 60);
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 26 * 16, true, 60));
    EXPECT_EQ(row_of(s->screen(), 0),
              "  Address    00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    s->keys({"NPage"});  // 16 rows are visible now
    // Sixteen more rows from row 26 give row 42.
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 42 * 16, true, 60));
    s->keys({"C-End"});
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 0xFFFF, true, 60));
    // The bottom border is cut at the screen edge: 1 + 10 + 1 + 48 characters fill exactly 60
    // columns.
    WAIT_ROW(
        *s, 18, "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534" + [] {
            std::string s;
            for (int i = 0; i < 48; ++i) s += "\u2500";
            return s;
        }());
    s->resize(30, 100);
    // Growing back to 100 columns keeps the cursor on the last byte.
    WAIT_LAST_ROW(*s, status(shown("big.bin"), 0xFFFF, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// resize_file gives the empty file a length of 1 GiB without writing its bytes.
TEST_F(HexEditorTui, OneGigabyteSparseFileOpensAndReachesItsEnd) {
    fs::path path = dir.path() / "sparse.bin";
    { std::ofstream touch(path, std::ios::binary); }
    fs::resize_file(path, 1LL << 30);
    auto s = hexedit({"sparse.bin"});
    WAIT_LAST_ROW(*s, status(shown("sparse.bin"), 0, true));
    s->keys({"C-End"});
    WAIT_LAST_ROW(*s, status(shown("sparse.bin"), (1LL << 30) - 1, true));
    // The last byte 0x3FFFFFFF sits on the row at 0x3FFFFFF0, which C-End brings to row 27, the
    // last data row at 30 rows.
    EXPECT_EQ(row_of(s->screen(), 27).substr(0, 16), "\u2502 3FFFFFF0 \u2502");
    s->keys({"C-e"});
    // The jump lands in the middle of the file, at 0x20000000.
    s->type("20000000");
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("sparse.bin"), 0x20000000, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// ---------------------------------------------------------------------------------------------
// Data safety: failed saves, links, modes, the clipboard

TEST_F(HexEditorTui, UnwritableFileThenASuccessfulSave) {
    // 600 bytes are more than the 26 * 16 = 416 shown at once, so the second save must also write
    // bytes the editor never drew.
    fs::path path = file("locked.bin", counting(600));
    // chattr +i makes the file immutable even for root; the test runs only where setting that flag
    // succeeds.
    if (::geteuid() != 0 || run_binary("/usr/bin/chattr", {"+i", path.string()}).status != 0) {
        GTEST_SKIP() << "chattr +i needs root and a file system that supports it";
    }
    auto s = hexedit({"locked.bin"});
    WAIT_LAST_ROW(*s, status(shown("locked.bin"), 0, true));
    // "99" sets byte 0 to 0x99 and moves the cursor to 1.
    s->type("99");
    s->keys({"C-s"});
    // The failed save reports the absolute path, keeps the buffer marked NOT Saved, and leaves the
    // disk untouched.
    WAIT_ROW(*s, 28, "[Errno 1] Operation not permitted: '" + path.string() + "'");
    EXPECT_EQ(row_of(s->screen(), 29), status(shown("locked.bin"), 1, false));
    EXPECT_EQ(read_file(path), counting(600));
    // Once the flag is cleared, the same unsaved edit is saved on the next Ctrl+S.
    run_binary("/usr/bin/chattr", {"-i", path.string()});
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("locked.bin"), 1, true));
    std::string expected = counting(600);
    expected[0] = '\x99';
    EXPECT_EQ(read_file(path), expected);  // the part never shown included
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(HexEditorTui, SymlinkKeepsItsTargetAndMode) {
    fs::path target = file("target.bin", "\x01\x02\x03");
    // Mode 0640, checked again after the save.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("target.bin", dir.path() / "link.bin");
    auto s = hexedit({"link.bin"});
    // Only the tail of the status line is matched here, because the shown name of a link is not
    // asserted.
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return !rows.empty() && rows.back().find("| 00000000 | Saved!") != std::string::npos;
    })) << s->last_screen();
    s->type("ee");
    // The save clears the changed state, so the Ctrl+Q sent with it exits without a question.
    s->keys({"C-s", "C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.bin"));
    EXPECT_EQ(read_file(target), "\xee\x02\x03");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(HexEditorTui, ClipboardCopyCutAndPaste) {
    // FakeClipboard supplies the environment of the clipboard program; its text is the hex the
    // editor copied.
    FakeClipboard clip(dir.path() / "clip", FakeClipboard::Kind::WORKING);
    fs::path path = file("c.bin", counting(8, 0x10));
    TmuxOptions options;
    options.env = clip.env();
    auto s = hexedit({"c.bin"}, options);
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 0, true));
    // Shift+Right selects cells 0 and 1, and Ctrl+C copies them as the hex text "1011".
    s->keys({"S-Right", "C-c"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        return clip.text() == "1011";
    })) << "clipboard: "
        << clip.text();
    s->keys({"Right", "S-Right", "C-x"});  // cells 2 and 3; the cursor stays
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        return clip.text() == "1213";
    })) << "clipboard: "
        << clip.text();
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 3, false));
    // Pasting onto bytes overwrites them; onto an empty inserted cell it inserts, leaving one
    // empty cell behind.
    clip.set_text("aa bb");
    // The addresses below still count the two cut cells. Right twice from 3 reaches cell 5 (0x15),
    // and the paste overwrites cells 5 and 6, leaving the cursor on 7. The save drops the cut
    // cells and the empty cell.
    s->keys({"Right", "Right", "C-v"});
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 7, false));
    s->type(">");
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 8, false));
    s->keys({"C-v"});
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 10, false));
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("c.bin"), 7, true));  // read again: 8 bytes
    EXPECT_EQ(read_file(path), std::string("\x10\x11\x14\xaa\xbb\x17\xaa\xbb", 8));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// A failing clipboard program shows the editor's message on row 28 in place of the cut or paste.
TEST_F(HexEditorTui, FailingClipboardShowsItsMessageAndChangesNothing) {
    FakeClipboard clip(dir.path() / "clip", FakeClipboard::Kind::FAILING);
    fs::path path = file("f.bin", "\x01\x02");
    TmuxOptions options;
    options.env = clip.env();
    auto s = hexedit({"f.bin"}, options);
    WAIT_LAST_ROW(*s, status(shown("f.bin"), 0, true));
    s->keys({"S-Right", "C-x"});
    WAIT_ROW(*s, 28, "An error occured copying the selected bytes to the clipboard!");
    // The failed cut deleted nothing: the buffer is still saved, and the cursor sits on 1 where
    // the selection ended.
    EXPECT_EQ(row_of(s->screen(), 29), status(shown("f.bin"), 1, true));
    s->keys({"C-v"});
    WAIT_ROW(*s, 28, "An error occured pasting the clipboard!");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(path), "\x01\x02");
    // While the editor owned the terminal the clipboard's own warning stayed off it.
    EXPECT_EQ(s->transcript().find("clipboard program"), std::string::npos) << s->transcript();
}

}  // namespace
}  // namespace velmora::test
