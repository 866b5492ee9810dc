// The text editor (`vlx -! FILE`) in a real terminal: tmux runs the built binary, keys go in as
// a user types them, and the assertions read the screen, the exit status and the bytes on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "editor_tui_fixture.hpp"

namespace velmora::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Saving writes exactly the text, in the file's own line ends and encoding

struct SaveCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> words;  ///< extra command-line words (the encoding)
    std::string first_row;           ///< what the first screen row shows
    std::string with_x;              ///< the file after typing "x" at the start and saving
};

std::string utf16le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const std::string BOM16 = "\xff\xfe";

const SaveCase SAVE_CASES[] = {
    {"lf", "one\ntwo\n", {}, "one", "xone\ntwo\n"},
    {"crlf", "one\r\ntwo\r\n", {}, "one", "xone\r\ntwo\r\n"},
    {"lone_cr", "one\rtwo\r", {}, "one", "xone\rtwo\r"},
    {"no_final_end", "one\ntwo", {}, "one", "xone\ntwo"},
    {"empty", "", {}, "", "x"},
    {"latin1", "caf\xe9\nna\xefve\n", {"enc=latin-1"}, "caf\u00e9", "xcaf\xe9\nna\xefve\n"},
    {"utf16_bom",
     BOM16 + utf16le("one\r\ntwo\r\n"),
     {"enc=utf-16"},
     "one",
     BOM16 + utf16le("xone\r\ntwo\r\n")},
    {"controls",
     std::string("a\0b\x1b"
                 "c\x07"
                 "d\n",
                 8),
     {},
     "a\u2400b\u241bc\u2407d",
     std::string("xa\0b\x1b"
                 "c\x07"
                 "d\n",
                 9)},
};

TEST_F(EditorTui, SaveKeepsLineEndsEncodingAndControlsByteForByte) {
    for (const SaveCase& c : SAVE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        fs::path path = file(name, c.bytes);
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::vector<std::string> words = c.words;
        words.push_back(name);
        auto s = edit(words);
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        EXPECT_EQ(row_of(s->screen(), 0), c.first_row);

        // An edit that is taken back leaves the text as it was: the save must write the same bytes.
        s->type("x");
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
        s->keys({"BSpace"});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, false));
        s->keys({"C-s"});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        EXPECT_EQ(read_file(path), c.bytes);

        // A real edit lands, in the same encoding and line ends.
        s->type("x");
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
        s->keys({"C-s"});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, true));
        EXPECT_EQ(read_file(path), c.with_x);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    }
}

TEST_F(EditorTui, MissingFileIsCreatedOnlyBySave) {
    {
        auto s = edit({"new.txt"});
        WAIT_LAST_ROW(*s, status("new.txt", 1, 1, false));
        s->keys({"C-q"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        s->type("n");
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        EXPECT_FALSE(fs::exists(dir.path() / "new.txt"));
    }
    auto s = edit({"new.txt"});
    WAIT_LAST_ROW(*s, status("new.txt", 1, 1, false));
    s->type("hi");
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status("new.txt", 1, 3, true));
    EXPECT_EQ(read_file(dir.path() / "new.txt"), "hi");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// ---------------------------------------------------------------------------------------------
// A file that could not be decoded completely is never saved over

TEST_F(EditorTui, UndecodableFileIsNeverSavedOver) {
    // Far enough that the first reads do not reach the bad bytes (about 200 KB in).
    std::string late;
    for (int i = 1; i <= 3000; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(69, '-');
        late += line + "\n";
    }
    late.insert(late.find("line 2900 "), "\xff\xfe ");
    struct Case {
        const char* name;
        std::string bytes;
        bool error_at_open;  ///< the bad bytes are among the lines read at once
    } cases[] = {
        {"early", "good line\n\xff\xfe bad\nmore\n", true},
        {"late", late, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        fs::path path = file(name, c.bytes);
        auto mtime = fs::last_write_time(path);
        auto s = edit({name});
        if (c.error_at_open) {
            WAIT_LAST_ROW(*s, status(shown(name), 1, 1, false));
            EXPECT_NE(row_of(s->screen(), ERROR_ROW), "") << s->last_screen();
        } else {
            WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        }
        s->type("x");
        s->keys({"C-s"});
        // The save reads the rest of the file, meets the bad bytes and refuses.
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
        ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
            return row_of(rows, ERROR_ROW) != "";
        })) << s->last_screen();
        EXPECT_EQ(read_file(path), c.bytes);

        s->keys({"C-q"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        s->type("y");
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        EXPECT_EQ(read_file(path), c.bytes);
        EXPECT_EQ(fs::last_write_time(path), mtime);
    }
}

// ---------------------------------------------------------------------------------------------
// A failed save keeps the text unsaved and says why; the next good save clears that

TEST_F(EditorTui, SaveFailureThenRecovery) {
    fs::path folder = dir.path() / "sub";
    fs::path path = folder / "f.txt";
    file("sub/f.txt", "old\n");
    auto s = edit({"sub/f.txt"});
    WAIT_LAST_ROW(*s, status(shown("sub/f.txt"), 1, 1, true));
    s->type("x");
    WAIT_LAST_ROW(*s, status(shown("sub/f.txt"), 1, 2, false));

    fs::remove_all(folder);
    s->keys({"C-s"});
    const std::string message = "[Errno 2] No such file or directory: '" + shown("sub/f.txt") + "'";
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen& rows) {
        return row_of(rows, ERROR_ROW) == message;
    })) << s->last_screen();
    EXPECT_EQ(row_of(s->screen(), LAST_ROW), status(shown("sub/f.txt"), 1, 2, false));
    EXPECT_FALSE(fs::exists(folder));

    fs::create_directories(folder);
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("sub/f.txt"), 1, 2, true));
    EXPECT_EQ(row_of(s->screen(), ERROR_ROW), "~") << s->last_screen();
    EXPECT_EQ(read_file(path), "xold\n");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(EditorTui, SaveToReadOnlyFileFailsThenSucceeds) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    fs::path path = file("ro.txt", "old\n");
    fs::permissions(path, fs::perms::owner_read);
    auto s = edit({"ro.txt"});
    WAIT_LAST_ROW(*s, status(shown("ro.txt"), 1, 1, true));
    s->type("x");
    s->keys({"C-s"});
    const std::string message = "[Errno 13] Permission denied: '" + shown("ro.txt") + "'";
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen& rows) {
        return row_of(rows, ERROR_ROW) == message;
    })) << s->last_screen();
    EXPECT_EQ(row_of(s->screen(), LAST_ROW), status(shown("ro.txt"), 1, 2, false));
    EXPECT_EQ(read_file(path), "old\n");

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("ro.txt"), 1, 2, true));
    EXPECT_EQ(read_file(path), "xold\n");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

// ---------------------------------------------------------------------------------------------
// The quit question

TEST_F(EditorTui, QuitOnUnchangedTextLeavesTheFileAlone) {
    fs::path path = file("same.txt", "same\n");
    auto mtime = fs::last_write_time(path);
    auto s = edit({"same.txt"});
    WAIT_LAST_ROW(*s, status(shown("same.txt"), 1, 1, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(fs::last_write_time(path), mtime);
    EXPECT_EQ(read_file(path), "same\n");
}

TEST_F(EditorTui, EveryAnswerToTheQuitQuestion) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  ///< sent as key names
        const char* typed;              ///< or typed as text
        bool keeps_running;
        bool saves;
    } cases[] = {
        {"escape", {"Escape"}, nullptr, true, false},
        {"ctrl_d", {"C-d"}, nullptr, true, false},
        {"n", {}, "n", false, false},
        {"upper_n", {}, "N", false, false},
        {"y", {}, "y", false, true},
        {"j", {}, "J", false, true},
        {"ctrl_s", {"C-s"}, nullptr, false, true},
        {"ctrl_q", {"C-q"}, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        fs::path path = file(name, "text\n");
        auto mtime = fs::last_write_time(path);
        auto s = edit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        s->type("x");
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
        s->keys({"C-q"});
        WAIT_LAST_ROW(*s, QUIT_QUESTION);
        if (c.typed != nullptr) {
            s->type(c.typed);
        } else {
            s->keys(c.keys);
        }
        if (c.keeps_running) {
            WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
            EXPECT_TRUE(s->running());
            // Still editing: the next key lands in the text.
            s->type("y");
            WAIT_LAST_ROW(*s, status(shown(name), 1, 3, false));
            EXPECT_EQ(row_of(s->screen(), 0), "xytext");
            s->keys({"C-q"});
            WAIT_LAST_ROW(*s, QUIT_QUESTION);
            s->type("n");
        }
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
        if (c.saves) {
            EXPECT_EQ(read_file(path), "xtext\n");
        } else {
            EXPECT_EQ(read_file(path), "text\n");
            EXPECT_EQ(fs::last_write_time(path), mtime);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ^D: the screen ends, then the plain terminal asks whether to save

TEST_F(EditorTui, InterruptAsksOnThePlainTerminal) {
    struct Case {
        const char* name;
        std::vector<const char*> answers;  ///< each followed by Enter
        std::string expected;
    } cases[] = {
        // An answer that is neither yes nor no is asked again.
        {"yes", {"maybe", "Y"}, "xtext\n"},
        {"no", {"N"}, "text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        fs::path path = file(name, "text\n");
        auto s = edit({name});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        s->type("x");
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, false));
        s->keys({"C-d"});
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
        std::string transcript = s->transcript();
        EXPECT_EQ(count_of(transcript, RECOVERY_QUESTION), c.answers.size()) << transcript;
        EXPECT_NE(transcript.find("KeyboardInterrupt"), std::string::npos) << transcript;
        EXPECT_EQ(read_file(path), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Copy, cut and paste through the clipboard programs

TEST_F(EditorTui, CopyCutAndPasteThroughTheClipboard) {
    FakeClipboard clip(dir.path() / "clip", FakeClipboard::Kind::WORKING);
    fs::path path = file("c.txt", "alpha beta\r\ngamma\r\n");
    auto s = edit({"c.txt"}, with_env(clip.env()));
    WAIT_LAST_ROW(*s, status(shown("c.txt"), 1, 1, true));

    s->keys({"S-Right", "S-Right", "S-Right", "S-Right", "S-Right"});
    WAIT_LAST_ROW(*s, status(shown("c.txt"), 1, 6, true));
    s->keys({"C-c"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        return clip.text() == "alpha";
    })) << "clipboard: "
        << clip.text();

    s->keys({"End", "C-v"});
    WAIT_LAST_ROW(*s, status(shown("c.txt"), 1, 16, false));
    EXPECT_EQ(row_of(s->screen(), 0), "alpha betaalpha");

    // A selection over a line end is copied with the file's own separator.
    s->keys({"S-Down", "C-x"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen& rows) {
        return row_of(rows, 1) == "" && row_of(rows, 2) == "~";
    })) << s->last_screen();
    EXPECT_EQ(clip.text(), "\r\ngamma");
    EXPECT_EQ(row_of(s->screen(), LAST_ROW), status(shown("c.txt"), 1, 16, false));

    // Pasted text is split at its line breaks and saved with the file's.
    clip.set_text("one\ntwo");
    s->keys({"C-v"});
    WAIT_LAST_ROW(*s, status(shown("c.txt"), 2, 4, false));
    s->keys({"C-s"});
    WAIT_LAST_ROW(*s, status(shown("c.txt"), 2, 4, true));
    EXPECT_EQ(read_file(path), "alpha betaalphaone\r\ntwo\r\n");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(EditorTui, FailingClipboardChangesNothing) {
    FakeClipboard clip(dir.path() / "clip", FakeClipboard::Kind::FAILING);
    fs::path path = file("f.txt", "alpha beta\n");
    auto mtime = fs::last_write_time(path);
    auto s = edit({"f.txt"}, with_env(clip.env()));
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 1, true));
    s->keys({"S-Right", "S-Right", "S-Right", "S-Right", "S-Right"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 6, true));

    // The clipboard did not take the text, so the cut must not remove it.
    s->keys({"C-x"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return row_of(rows, ERROR_ROW) ==
               "An error occured copying the selected text to the clipboard!";
    })) << s->last_screen();
    EXPECT_EQ(row_of(s->screen(), 0), "alpha beta");
    EXPECT_EQ(row_of(s->screen(), LAST_ROW), status(shown("f.txt"), 1, 6, true));

    s->keys({"End", "C-v"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return row_of(rows, ERROR_ROW) == "An error occured pasting the clipboard!";
    })) << s->last_screen();
    EXPECT_EQ(row_of(s->screen(), 0), "alpha beta");
    EXPECT_EQ(row_of(s->screen(), LAST_ROW), status(shown("f.txt"), 1, 11, true));

    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(path), "alpha beta\n");
    EXPECT_EQ(fs::last_write_time(path), mtime);
}

// ---------------------------------------------------------------------------------------------
// Mouse, resize, big files, help

/// A mouse report in the terminal's basic encoding (ESC [ M, then button, column and row, each
/// offset by 32, the position 1-based); button 3 is the release.
std::string mouse_report(int button, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(33 + x) +
           static_cast<char>(33 + y);
}

TEST_F(EditorTui, MouseDragSelectsFromPressToRelease) {
    FakeClipboard clip(dir.path() / "clip", FakeClipboard::Kind::WORKING);
    file("m.txt", "0123456789\nabcdefghij\nABCDEFGHIJ\nklmnopqrst\n");
    auto s = edit({"m.txt"}, with_env(clip.env()));
    WAIT_LAST_ROW(*s, status(shown("m.txt"), 1, 1, true));

    // Press on screen row 1, column 5. The key after it ends the terminal library's wait for a
    // release (which would make the press a click) and shows that the press was taken.
    s->bytes(mouse_report(0, 5, 1));
    s->keys({"Right"});
    WAIT_LAST_ROW(*s, status(shown("m.txt"), 1, 2, true));
    s->bytes(mouse_report(3, 1, 3));
    WAIT_LAST_ROW(*s, status(shown("m.txt"), 4, 2, true));

    s->keys({"C-c"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        return !clip.text().empty();
    })) << s->last_screen();
    EXPECT_EQ(clip.text(), "fghij\nABCDEFGHIJ\nk");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

/// Keys as tmux sends them, under the terminal name tmux gives its panes and under xterm's, which
/// many users keep inside tmux: tmux sends Home and End as ESC [1~ and ESC [4~ either way. The
/// click comes in the encoding each description announces: xterm's SGR reports (ESC [ < button ;
/// column ; row, "M" press, "m" release) or the basic ones.
TEST_F(EditorTui, HomeEndAndClickUnderBothTerminalNames) {
    struct Case {
        const char* term;
        std::string click_at_col3_row1;
    } cases[] = {
        {"tmux-256color", mouse_report(0, 3, 1) + mouse_report(3, 3, 1)},
        {"xterm-256color", "\x1b[<0;4;2M\x1b[<0;4;2m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        file("k.txt", "  indented text\nsecond\n");
        TmuxOptions options;
        options.term = c.term;
        auto s = edit({"k.txt"}, options);
        WAIT_LAST_ROW(*s, status(shown("k.txt"), 1, 1, true));
        s->keys({"End"});
        WAIT_LAST_ROW(*s, status(shown("k.txt"), 1, 16, true));
        s->keys({"Home"});
        WAIT_LAST_ROW(*s, status(shown("k.txt"), 1, 3, true));
        s->keys({"Home"});
        WAIT_LAST_ROW(*s, status(shown("k.txt"), 1, 1, true));
        s->bytes(c.click_at_col3_row1);
        WAIT_LAST_ROW(*s, status(shown("k.txt"), 2, 4, true));
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    }
}

TEST_F(EditorTui, ResizeRedrawsAtTheNewSize) {
    const std::string name = "a_rather_long_file_name.txt";
    file(name, "one\ntwo\n");
    auto s = edit({name});
    WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));

    // 50 columns are too few for the whole name: it keeps its end after "File: ...".
    s->resize(12, 50);
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return rows.size() == 12 &&
               rows[11] == "File: ...ame.txt | Help: F1 | Ln 1, Col 1 | Saved!";
    })) << s->last_screen();
    EXPECT_EQ(row_of(s->screen(), 10), "~");

    // A resize while the quit question is open keeps the question, at the new bottom.
    s->type("x");
    s->keys({"C-q"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    s->resize(24, 80);
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return rows.size() == 24 && rows[23] == QUIT_QUESTION && rows[0] == "xone";
    })) << s->last_screen();
    s->type("n");
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

TEST_F(EditorTui, BigFileShowsItsFirstScreenAtOnce) {
    // About 50 MB: enough that reading it all before the first frame would show.
    fs::path path = dir.path() / "big.txt";
    {
        std::ofstream out(path, std::ios::binary);
        std::string block;
        for (int i = 1; i <= 500000; ++i) {
            std::string line = "row " + std::to_string(i) + " ";
            line.resize(99, '.');
            block += line + "\n";
            if (block.size() > (1 << 20)) {
                out << block;
                block.clear();
            }
        }
        out << block;
    }
    auto s = edit({"big.txt"});
    WAIT_LAST_ROW(*s, status(shown("big.txt"), 1, 1, true));
    auto screen = s->screen();
    EXPECT_EQ(row_of(screen, 0).substr(0, 8), "row 1 ..");
    EXPECT_EQ(row_of(screen, 22).substr(0, 9), "row 23 ..");
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
}

/// The help screen's 28 lines: the key in a column of 20, then what it does.
std::vector<std::string> help_lines() {
    const std::pair<const char*, const char*> table[] = {
        {"F1", "help"},
        {"", ""},
        {"^A", "select all"},
        {"^C", "copy selection"},
        {"^V", "paste from clipboard"},
        {"^X", "cut selection"},
        {"", ""},
        {"^Z", "undo"},
        {"^Y", "redo"},
        {"", ""},
        {"^E", "jump to line"},
        {"^T", "transform"},
        {"^N", "insert byte sequence"},
        {"^F", "find strings or patterns"},
        {"(Shift-)F3", "find next/(previous)"},
        {"^P", "replace string or pattern"},
        {"(Shift-)F2", "replace next/(previous)"},
        {"", ""},
        {"(Shift-)Tab", "(de-)indent"},
        {"", ""},
        {"^S", "save file"},
        {"^R", "reload file"},
        {"Ctrl+F1", "open file manager"},
        {"F4", "open syntax highlighter selection"},
        {"", ""},
        {"^B", "put editor in background"},
        {"^D", "interrupt/force close"},
        {"^Q", "quit"},
    };
    std::vector<std::string> lines;
    for (const auto& [key, what] : table) {
        std::string line = key;
        if (*key != '\0') line.resize(20, ' ');
        lines.push_back(line + what);
    }
    return lines;
}

TEST_F(EditorTui, HelpIsCentredAndCutWithDots) {
    const std::vector<std::string> lines = help_lines();
    const std::string indent((80 - 53) / 2, ' ');  // the longest line has 53 characters
    struct Case {
        int rows;
        int top;    ///< the row of the first line
        int shown;  ///< lines drawn before the cut (all when no "...")
    } cases[] = {{30, 1, 28}, {20, 0, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        file("h.txt", "text\n");
        auto s = edit({"h.txt"}, with_rows(c.rows));
        WAIT_LAST_ROW(*s, status(shown("h.txt"), 1, 1, true));
        s->keys({"F1"});
        ASSERT_TRUE(s->wait_for_text("select all")) << s->last_screen();
        TmuxSession::Screen expected(static_cast<std::size_t>(c.rows));
        for (int i = 0; i < c.shown; ++i) {
            if (!lines[i].empty()) expected[c.top + i] = indent + lines[i];
        }
        if (c.shown < 28) expected[c.top + c.shown] = indent + "...";
        EXPECT_EQ(s->screen(), expected);

        // The key that closes the help does nothing else.
        s->type("a");
        WAIT_LAST_ROW(*s, status(shown("h.txt"), 1, 1, true));
        EXPECT_EQ(row_of(s->screen(), 0), "text");
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    }
}

}  // namespace
}  // namespace velmora::test
