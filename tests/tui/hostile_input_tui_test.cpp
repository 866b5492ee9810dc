// The three full-screen tools on hostile files and hostile terminal input, as a user meets them
// in a terminal: nothing crashes or hangs, the terminal is given back, and no byte of a file
// changes unless it is saved.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

struct Tool {
    const char* name;
    const char* option;
    bool two_files;              // the diff viewer compares the file with a small second one
    const char* ready;           // a text of the last row once the first frame is drawn
    const char* after_500_down;  // a text of the last row after Down 500 times
};

const Tool TOOLS[] = {
    {"editor", "-!", false, "| Help: F1 |", "| Ln 501, Col 1 |"},
    {"hex editor", "-#", false, "| Help: F1 |", "| 00001F40 |"},
    {"diff viewer", "-?", true, "Equal: ", "Equal: "},
};

bool last_row_has(const TmuxSession::Screen& rows, const std::string& text) {
    return !rows.empty() && rows.back().find(text) != std::string::npos;
}

class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_path()) GTEST_SKIP() << "tmux is not installed";
        other_ = dir_.write("other.txt", "other\n");
    }

    std::unique_ptr<TmuxSession> open(const Tool& tool, const std::string& path,
                                      TmuxOptions options = {}) {
        std::vector<std::string> args{tool.option, path};
        if (tool.two_files) args.push_back(other_);
        options.cwd = dir_.path().string();
        return std::make_unique<TmuxSession>(VLX_BIN, args, options);
    }

    /// Waits for the first frame, moves through the whole file, then quits; the tool must end
    /// with status 0.
    void browse_and_quit(TmuxSession& s, const Tool& tool, const std::string& what) {
        ASSERT_TRUE(s.wait_for_screen([&](const auto& rows) {
            return last_row_has(rows, tool.ready);
        })) << tool.name
            << ", " << what << ":\n"
            << s.last_screen();
        s.keys({"C-End", "End", "PageUp", "Home", "C-Home", "Right", "Right", "Down", "PageDown",
                "Left", "Up"});
        ASSERT_TRUE(s.wait_for_screen([&](const auto& rows) {
            return last_row_has(rows, tool.ready);
        })) << tool.name
            << ", " << what << ":\n"
            << s.last_screen();
        quit(s);
        EXPECT_EQ(s.wait_exit(), std::optional<int>(0)) << tool.name << ", " << what << ":\n"
                                                        << s.transcript();
    }

    /// ^Q, and "n" when the editor asks to save: a file it could not read whole counts as
    /// changed, and is not saved over.
    static void quit(TmuxSession& s) {
        s.keys({"C-q"});
        const std::string question = "Save changes? [y]es, [n]o; Abort? ESC";
        s.wait_for_screen([&](const TmuxSession::Screen& rows) {
            for (const std::string& row : rows)
                if (row.find(question) != std::string::npos) return true;
            return !s.running();
        });
        if (s.running()) s.keys({"n"});
    }

    TempDir dir_;
    std::string other_;
};

TEST_F(HostileInput, HostileFilesOpenBrowseAndQuitUnchanged) {
    std::string every_control;
    for (int c = 0; c < 0x20; ++c) every_control.push_back(static_cast<char>(c));
    every_control += "\x7f\n";
    std::string tabs;
    for (int column = 0; column < 24; ++column) tabs += std::string(column, 'x') + "\tcol\n";
    std::string long_line;
    for (int i = 0; long_line.size() < 1000000; ++i) long_line += i % 97 == 0 ? "\xc3\xa9" : "w";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"a line of a million characters", long_line + "\nshort\n"},
        {"NUL bytes", std::string("a\0b\0\n\0\0\n", 8)},
        {"every control character", every_control},
        {"invalid UTF-8 at a row start and at the end", "\xff start\nok\nend\xfe\n\xc3"},
        {"lone CRs", "one\rtwo\rthree"},
        {"tabs at every column", tabs},
        {"an empty file", ""},
    };
    for (const Tool& tool : TOOLS) {
        for (const auto& file : files) {
            const std::string path = dir_.write("hostile.bin", file.bytes);
            {
                auto s = open(tool, path);
                browse_and_quit(*s, tool, file.name);
            }
            EXPECT_TRUE(read_bytes(path) == file.bytes) << tool.name << " changed " << file.name;
        }
    }
}

TEST_F(HostileInput, HighlightedRowThatExhaustsThePatternsStaysOpen) {
    // an unclosed string of 20,000 characters in a Python file: the row is drawn and the editor
    // keeps running
    const std::string text = "x = \"" + std::string(20000, 'a') + "\nprint(1)\n";
    const std::string path = dir_.write("long.py", text);
    auto s = open(TOOLS[0], path);
    browse_and_quit(*s, TOOLS[0], "an unclosed long string");
    EXPECT_EQ(read_bytes(path), text);
}

TEST_F(HostileInput, FilesThatAreNotRegularEndOrOpenWithoutAHang) {
    const fs::path folder = dir_.path() / "folder";
    fs::create_directory(folder);
    const fs::path fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const Tool& tool : TOOLS) {
        // a folder is not a file to show: the run ends at once (the diff viewer compares the
        // other file with itself)
        auto s = open(tool, folder.string());
        if (tool.two_files) {
            browse_and_quit(*s, tool, "a folder");
        } else {
            EXPECT_EQ(s->wait_exit(), std::optional<int>(0)) << tool.name << ":\n"
                                                             << s->transcript();
        }
        // a FIFO without a writer must not block the first frame
        auto f = open(tool, fifo.string());
        browse_and_quit(*f, tool, "a FIFO");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(HostileInput, FileRemovedWhileOpenLeavesTheToolRunning) {
    for (const Tool& tool : TOOLS) {
        std::string text;
        for (int i = 0; i < 300; ++i) text += "row " + std::to_string(i) + "\n";
        const std::string path = dir_.write("gone.txt", text);
        auto s = open(tool, path);
        ASSERT_TRUE(s->wait_for_screen([&](const auto& rows) {
            return last_row_has(rows, tool.ready);
        })) << tool.name
            << ":\n"
            << s->last_screen();
        fs::remove(path);
        browse_and_quit(*s, tool, "a removed file");
        EXPECT_FALSE(fs::exists(path)) << tool.name << " wrote the removed file back";
    }
}

TEST_F(HostileInput, PermissionsTakenAwayWhileOpenRefuseTheSaveAndKeepTheEdit) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; skipping the permission case";
    const std::string path = dir_.write("locked.txt", "locked\n");
    auto s = open(TOOLS[0], path);
    ASSERT_TRUE(
        s->wait_for_screen([&](const auto& rows) { return last_row_has(rows, "| Help: F1 |"); }));
    fs::permissions(path, fs::perms::owner_read);
    s->type("x");
    s->keys({"C-s"});
    EXPECT_TRUE(s->wait_for_text("Permission denied")) << s->last_screen();
    EXPECT_TRUE(s->running());
    s->keys({"C-q"});
    EXPECT_TRUE(s->wait_for_text("Save changes?")) << s->last_screen();
    s->keys({"n"});
    EXPECT_EQ(s->wait_exit(), std::optional<int>(0));
    fs::permissions(path, fs::perms::owner_all);
    EXPECT_EQ(read_bytes(path), "locked\n");
}

TEST_F(HostileInput, ResizeStormKeysFasterThanFramesAndALongPaste) {
    std::string text;
    for (int i = 1; i <= 2000; ++i) text += "line " + std::to_string(i) + "\n";
    for (const Tool& tool : TOOLS) {
        const std::string path = dir_.write("storm.txt", text);
        auto s = open(tool, path);
        ASSERT_TRUE(s->wait_for_screen([&](const auto& rows) {
            return last_row_has(rows, tool.ready);
        })) << tool.name;
        for (int i = 0; i < 20; ++i) s->resize(10 + i % 15, 40 + (i * 7) % 80);
        s->resize(24, 80);
        // five hundred keys in one write, far faster than frames are drawn
        s->keys(std::vector<std::string>(500, "Down"));
        ASSERT_TRUE(s->wait_for_screen([&](const auto& rows) {
            return last_row_has(rows, tool.ready) && rows.size() == 24 &&
                   last_row_has(rows, tool.after_500_down);
        })) << tool.name
            << ":\n"
            << s->last_screen();
        EXPECT_TRUE(s->running()) << tool.name;
        quit(*s);
        EXPECT_EQ(s->wait_exit(), std::optional<int>(0)) << tool.name << ":\n" << s->transcript();
        EXPECT_EQ(read_bytes(path), text) << tool.name;
    }

    // ten thousand characters typed at once into the editor, then saved whole
    const std::string path = dir_.write("paste.txt", "");
    auto s = open(TOOLS[0], path);
    ASSERT_TRUE(
        s->wait_for_screen([&](const auto& rows) { return last_row_has(rows, "| Help: F1 |"); }));
    std::string paste;
    for (int i = 0; paste.size() < 10000; ++i) paste += static_cast<char>('a' + i % 26);
    s->type(paste);
    ASSERT_TRUE(s->wait_for_screen([&](const auto& rows) {
        return last_row_has(rows, "Col 10001 | NOT Saved!");
    })) << s->last_screen();
    s->keys({"C-s"});
    ASSERT_TRUE(s->wait_for_screen([&](const auto& rows) {
        return last_row_has(rows, "| Saved!");
    })) << s->last_screen();
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), std::optional<int>(0));
    EXPECT_EQ(read_bytes(path), paste);
}

}  // namespace
}  // namespace velmora::test
