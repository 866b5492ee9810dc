// Find, replace, syntax colors and transforms of the text editor in a real terminal: the
// highlights on screen, the prompts' messages and the bytes that a save writes.

#include <gtest/gtest.h>

#include "editor_tui_fixture.hpp"

namespace velmora::test {
namespace {

/// Whether the colored screen shows `text` right after the escape sequence that selects `color`.
bool shown_in(const std::string& colored, const std::string& color, const std::string& text) {
    // Matches only when the text directly follows the color sequence, so a match colored by a
    // sequence set earlier on the row, or with another escape between, is not found.
    return colored.find(color + text) != std::string::npos;
}

// The status shows row and column: "beta" in "alpha beta" starts at column 7, F3 steps to row 2
// and then wraps back to row 1, and S-F3 wraps backwards to row 2 again.
TEST_F(EditorTui, FindHighlightsAndF3WrapsAround) {
    file("f.txt", "alpha beta\ngamma beta\n");
    auto s = edit({"f.txt"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 1, true));
    s->keys({"C-f"});
    ASSERT_TRUE(s->wait_for_text("Confirm: 'ENTER' - Search for: \u2423")) << s->last_screen();
    s->type("beta");
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 7, true));
    std::string colored = s->screen_with_colors();
    // The match at the cursor black on green, the other one white on blue.
    EXPECT_TRUE(shown_in(colored, "\x1b[30m\x1b[42m", "beta")) << colored;
    EXPECT_TRUE(shown_in(colored, "\x1b[37m\x1b[44m", "beta")) << colored;
    s->keys({"F3"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 2, 7, true));
    s->keys({"F3"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 1, 7, true));
    s->keys({"S-F3"});
    WAIT_LAST_ROW(*s, status(shown("f.txt"), 2, 7, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0);
}

TEST_F(EditorTui, ReplaceOneThenAllIsSavedExactly) {
    // The CRLF line endings let the final byte comparison show that a save keeps them.
    fs::path path = file("r.txt", "a-a-a\r\nb-a\r\n");
    auto s = edit({"r.txt"});
    WAIT_LAST_ROW(*s, status(shown("r.txt"), 1, 1, true));
    s->keys({"C-f"});
    s->type("a");
    s->keys({"Enter"});
    // The search starts past the cursor, so the "a" under it at column 1 is skipped and the first
    // match is at column 3.
    WAIT_LAST_ROW(*s, status(shown("r.txt"), 1, 3, true));
    s->keys({"C-p"});
    ASSERT_TRUE(s->wait_for_text("Confirm: 'ENTER' - Replace [a] with: \u2423")) << s->last_screen();
    s->type("XY");
    s->keys({"Enter"});
    // After "XY" replaces the match at column 3, the cursor sits right after it, at column 5.
    WAIT_LAST_ROW(*s, status(shown("r.txt"), 1, 5, false));
    s->keys({"C-p", "C-n"});
    ASSERT_TRUE(s->wait_for_text("Confirm: 'ENTER' - Replace ALL [a] with [XY]: \u2423"))
        << s->last_screen();
    // The prompt offers the last replacement, XY; the typed "z" takes its place.
    s->type("z");
    s->keys({"Enter"});
    // The inserted XY holds no "a", so only the three remaining ones become z.
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& screen) {
        return row_of(screen, 0) == "z-XY-z" && row_of(screen, 1) == "b-z";
    })) << s->last_screen();
    s->keys({"C-s", "C-q"});
    EXPECT_EQ(s->wait_exit(), 0);
    EXPECT_EQ(read_file(path), "z-XY-z\r\nb-z\r\n");
}

TEST_F(EditorTui, InvalidPatternIsReportedAndTheFileUntouched) {
    fs::path path = file("p.txt", "abc\n");
    auto s = edit({"p.txt"});
    WAIT_LAST_ROW(*s, status(shown("p.txt"), 1, 1, true));
    // C-n switches the search prompt to a regular expression, and the unclosed "(b" cannot
    // compile.
    s->keys({"C-f", "C-n"});
    ASSERT_TRUE(s->wait_for_text("Confirm: 'ENTER' - Match: \u2423")) << s->last_screen();
    s->type("(b");
    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("invalid regular expression: ")) << s->last_screen();
    s->keys({"Escape"});
    WAIT_LAST_ROW(*s, status(shown("p.txt"), 1, 1, true));
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0);
    EXPECT_EQ(read_file(path), "abc\n");
}

TEST_F(EditorTui, PythonKeywordsAreColoredAndF4SwitchesColorsOff) {
    file("code.py", "def main():\n    return 1\n");
    auto s = edit({"code.py"});
    WAIT_LAST_ROW(*s, status(shown("code.py"), 1, 1, true));
    std::string colored = s->screen_with_colors();
    std::size_t def = colored.find("def");
    ASSERT_NE(def, std::string::npos) << colored;
    // A keyword carries a color of its own: a color sequence ends right before it.
    EXPECT_TRUE(def > 0 && colored[def - 1] == 'm' &&
                colored.substr(0, def).find("\x1b[") != std::string::npos)
        << colored;
    s->keys({"F4"});
    ASSERT_TRUE(s->wait_for_text("python")) << s->last_screen();
    s->keys({"Enter"});
    WAIT_LAST_ROW(*s, status(shown("code.py"), 1, 1, true));
    // Polled, since the redraw without colors may come after the status row settles; it passes
    // once no escape precedes "def main".
    ASSERT_TRUE(s->wait_for_screen([&](const TmuxSession::Screen&) {
        std::string plain = s->screen_with_colors();
        return plain.find("def main") != std::string::npos &&
               plain.substr(0, plain.find("def main")).find("\x1b[") == std::string::npos;
    })) << s->screen_with_colors();
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), 0);
}

TEST_F(EditorTui, TransformAndItsUndoAndAFailingFunction) {
    fs::path path = file("t.txt", "hello world\n");
    auto s = edit({"t.txt"});
    WAIT_LAST_ROW(*s, status(shown("t.txt"), 1, 1, true));
    // Five S-Right select "hello", so the transform changes only those five characters.
    s->keys({"S-Right", "S-Right", "S-Right", "S-Right", "S-Right", "C-t"});
    ASSERT_TRUE(s->wait_for_text("Query: \u2423")) << s->last_screen();
    s->type("upper");
    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& screen) {
        return row_of(screen, 0) == "HELLO world";
    })) << s->last_screen();
    s->keys({"C-z"});
    ASSERT_TRUE(s->wait_for_screen([](const TmuxSession::Screen& screen) {
        return row_of(screen, 0) == "hello world";
    })) << s->last_screen();
    s->keys({"C-t"});
    ASSERT_TRUE(s->wait_for_text("Query: \u2423")) << s->last_screen();
    // Indexing 99 fails on the five-character selection, so the error is shown and the text stays
    // as it was.
    s->type("lambda x: x[99]");
    s->keys({"Enter"});
    ASSERT_TRUE(s->wait_for_text("Error evaluating lambda: index out of range")) << s->last_screen();
    s->keys({"Escape", "C-q"});
    // The quit question is answered only if it shows within the wait; either way the file must
    // keep its bytes.
    if (s->wait_for_text(QUIT_QUESTION)) s->keys({"n"});
    EXPECT_EQ(s->wait_exit(), 0);
    EXPECT_EQ(read_file(path), "hello world\n");
}

}  // namespace
}  // namespace velmora::test
