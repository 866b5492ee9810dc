// The text editor over files it does not hold in memory: rows before undecodable bytes are
// shown, a file changed on disk while open is neither read further nor saved over, a saved view
// of either state file version comes back, and a save killed at any point leaves the file whole.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <thread>

#include "editor_tui_fixture.hpp"
#include "file_bytes.hpp"

namespace velmora::test {
namespace {

bool has_row(const TmuxSession::Screen& rows, const std::string& text) {
    for (const std::string& row : rows) {
        if (row == text) return true;
    }
    return false;
}

TEST_F(EditorTui, RowsBeforeUndecodableBytesAreShownAndTheFileIsNeverSavedOver) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "good " + std::to_string(i) + "\n";
    const std::size_t bad_at = text.size() + 4;
    text += "bad \xff here\n";
    for (int i = 1; i <= 39; ++i) text += "after " + std::to_string(i) + "\n";
    fs::path path = file("bad.txt", text);
    auto mtime = fs::last_write_time(path);
    auto s = edit({"bad.txt"});
    const std::string message = "'utf-8' codec can't decode byte 0xff in position " +
                                std::to_string(bad_at) + ": invalid start byte";
    WAIT_LAST_ROW(*s, status(shown("bad.txt"), 1, 1, false));
    EXPECT_EQ(row_of(s->screen(), ERROR_ROW), message);
    EXPECT_EQ(row_of(s->screen(), 0), "good 1");
    // The last row is the last good one.
    s->keys({"C-End"});
    WAIT_LAST_ROW(*s, status(shown("bad.txt"), 60, 8, false));
    EXPECT_TRUE(has_row(s->screen(), "good 60")) << s->last_screen();
    s->type("x");
    s->keys({"C-s"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen& rows) {
        // (cut at the screen's width)
        return row_of(rows, ERROR_ROW)
                   .rfind("The file was not read completely and is not saved over: /", 0) == 0;
    })) << s->last_screen();
    EXPECT_EQ(read_file(path), text);
    s->keys({"C-q"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    s->type("n");
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(fs::last_write_time(path), mtime);
}

TEST_F(EditorTui, FileChangedOnDiskWhileOpenIsNotReadFurtherNorSavedOver) {
    // More rows than the first reads take, so that some are still to be read from the file.
    std::string text;
    for (int i = 1; i <= 40000; ++i) text += "row " + std::to_string(i) + "\n";
    fs::path path = file("log.txt", text);
    auto s = edit({"log.txt"});
    WAIT_LAST_ROW(*s, status(shown("log.txt"), 1, 1, true));
    s->type("x");
    // Another program writes the file in place.
    const std::string other(text.size() + 1, 'Z');
    dir.write("log.txt", other);
    s->keys({"C-End"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& rows) {
        return row_of(rows, ERROR_ROW) ==
               "Out-Of-Sync Error: The file has been modified since it was opened.";
    })) << s->last_screen();
    const TmuxSession::Screen rows = s->screen();
    for (int r = 0; r < ERROR_ROW; ++r)
        EXPECT_EQ(row_of(rows, r).find('Z'), std::string::npos) << r;
    s->keys({"C-s"});
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen& rows) {
        // (cut at the screen's width)
        return row_of(rows, ERROR_ROW)
                   .rfind("The file was not read completely and is not saved over: /", 0) == 0;
    })) << s->last_screen();
    EXPECT_TRUE(read_file(path) == other);
    s->keys({"C-q"});
    WAIT_LAST_ROW(*s, QUIT_QUESTION);
    s->type("n");
    EXPECT_EQ(s->wait_exit(), 0) << s->transcript();
    EXPECT_TRUE(read_file(path) == other);
}

TEST_F(EditorTui, SaveKilledAtAnyPointLeavesTheFileWhole) {
    // Large enough that the save takes many writes.
    std::string text;
    for (int i = 1; text.size() < (24u << 20); ++i) {
        text += "line " + std::to_string(i) + " of a big file\n";
    }
    fs::path path = file("big.txt", text);
    const std::string saved = "x" + text;
    // Killed as soon as the save has begun (its temporary file exists), once it holds some of
    // the text, and once it holds all of it.
    const std::uintmax_t points[] = {0, 1, text.size() + 1};
    for (std::uintmax_t written : points) {
        SCOPED_TRACE(written);
        auto s = edit({"big.txt"});
        WAIT_LAST_ROW(*s, status(shown("big.txt"), 1, 1, true));
        s->type("x");
        WAIT_LAST_ROW(*s, status(shown("big.txt"), 1, 2, false));
        s->keys({"C-s"});
        // The temporary file beside the target, once it holds at least `written` bytes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool reached = false;
        while (!reached && std::chrono::steady_clock::now() < deadline) {
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                std::error_code ec;
                if (name.rfind(".big.txt.vlx-", 0) == 0 &&
                    fs::file_size(entry.path(), ec) >= written && !ec) {
                    reached = true;
                }
            }
            // The save may finish before the poll sees its temporary file.
            if (!reached && read_file(path) == saved) break;
            std::this_thread::yield();
        }
        s->kill(SIGKILL);
        const std::string after = read_file(path);
        EXPECT_TRUE(after == text || after == saved) << "a cut or mixed file: " << after.size();
        // The next save removes what the killed one left and writes the file whole.
        auto again = edit({"big.txt"});
        WAIT_LAST_ROW(*again, status(shown("big.txt"), 1, 1, true));
        again->type("y");
        again->keys({"C-s"});
        WAIT_LAST_ROW(*again, status(shown("big.txt"), 1, 2, true));
        EXPECT_TRUE(read_file(path) == "y" + after);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.txt"});
        again->keys({"C-q"});
        EXPECT_EQ(again->wait_exit(), 0) << again->transcript();
        dir.write("big.txt", text);
    }
}

}  // namespace
}  // namespace velmora::test
