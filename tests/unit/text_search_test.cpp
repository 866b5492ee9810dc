// Find and replace in the editor: the search iterator's start, wrap and stop rules, pattern
// templates, matches across rows, replace-all, and the prompts' messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.hpp"
#include "fullscreen/editor/text_search.hpp"

namespace velmora {
namespace {

using test::EditorTest;

class TextSearchTest : public EditorTest {
protected:
    /// What a prompt showed while it waited for the next key.
    std::string waiting_screen() const { return screen.text_when_script_ended(); }
};

// From (0,0) the first find skips the match under the cursor and lands on (0,1). Once "aaa" is
// selected from its start, ^M with no new text reuses the search, which begins at the selection's
// start and finds (0,0).
TEST_F(TextSearchTest, FindSkipsTheCursorUnlessASelectionStartsThere) {
    open("aaa");
    script({"^F", "a", "^M"});
    EXPECT_EQ(editor->cpos, Position(0, 1));
    keys({"kHOM5", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT"});
    script({"^F", "^M"});
    EXPECT_EQ(editor->cpos, Position(0, 0));
}

// F3 goes to the next match and wraps from the last back to the first. F15 (shift+F3) goes back,
// wrapping upward from (1,4) to (3,0). With a single match, F3 stays where it is.
TEST_F(TextSearchTest, F3FindsTheOnlyMatchAgainAndShiftF3GoesBack) {
    open("one\ntwo needle\nthree\nneedle four");
    script({"^F", "needle", "^M"});
    EXPECT_EQ(editor->cpos, Position(1, 4));
    keys({"KEY_F(3)"});
    EXPECT_EQ(editor->cpos, Position(3, 0));
    keys({"KEY_F(3)"});
    EXPECT_EQ(editor->cpos, Position(1, 4));
    keys({"KEY_F(15)"});
    EXPECT_EQ(editor->cpos, Position(3, 0));

    open("x\nonly here\ny");
    script({"^F", "here", "^M"});
    EXPECT_EQ(editor->cpos, Position(1, 5));
    keys({"KEY_F(3)"});
    EXPECT_EQ(editor->cpos, Position(1, 5));
}

// Pair 4 colors the focused match, pair 6 the other matches, and after the next key every cell is
// back to pair 0.
TEST_F(TextSearchTest, FocusedAndOtherMatchesAreColoredForOneFrame) {
    open("ab ab\nab");
    script({"^F", "ab", "^M"});
    EXPECT_EQ(editor->cpos, Position(0, 3));
    EXPECT_EQ(screen.face_at(0, 3).pair, 4);
    EXPECT_EQ(screen.face_at(0, 4).pair, 4);
    EXPECT_EQ(screen.face_at(0, 0).pair, 6);
    EXPECT_EQ(screen.face_at(1, 0).pair, 6);
    keys({"KEY_RIGHT"});
    EXPECT_EQ(screen.face_at(0, 0).pair, 0);
}

// The typed \n escapes make one match spanning three rows, from (0,2) to (2,0). Replacing it with
// Z leaves "xa" + "Z" + "f", and one ^Z restores all three rows.
TEST_F(TextSearchTest, LiteralAcrossRowsHighlightsEveryRowAndIsReplacedWhole) {
    open("xab\ncd\nef");
    script({"^F", "b\\ncd\\ne", "^M"});
    EXPECT_EQ(editor->cpos, Position(0, 2));
    EXPECT_EQ(screen.face_at(0, 2).pair, 4);
    EXPECT_EQ(screen.face_at(1, 1).pair, 4);
    EXPECT_EQ(screen.face_at(2, 0).pair, 4);
    keys({"kHOM5"});
    script({"^P", "Z", "^M"});
    EXPECT_EQ(content(), "xaZf");
    keys({"^Z"});
    EXPECT_EQ(content(), "xab\ncd\nef");
}

// The selection covers "cat" (0..3) and "dog" lies beyond it, so the search fails without wrapping
// and the cursor stays at (0,3).
TEST_F(TextSearchTest, SelectionBoundsTheSearchWithoutWrapping) {
    open("cat dog cat");
    keys({"KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT"});
    script({"^F", "dog", "^M"});
    EXPECT_NE(waiting_screen().find("no matches were found within the select"),
              std::string::npos)
        << waiting_screen();
    EXPECT_EQ(editor->cpos, Position(0, 3));
}

TEST_F(TextSearchTest, InvalidPatternKeepsThePreviousSearchAndThePromptOpen) {
    open("abc");
    script({"^F", "b", "^M"});
    script({"^F", "^N", "(x", "^M"});
    EXPECT_NE(waiting_screen().find("invalid regular expression: "), std::string::npos)
        << waiting_screen();
    EXPECT_NE(waiting_screen().find("Confirm: 'ENTER' - Match: (x\u2423"), std::string::npos)
        << waiting_screen();
    EXPECT_EQ(to_utf8(editor->search.text), "");  // ^N forgot the search
}

// Each of the three original letters is replaced once. The inserted "aa" is not searched again, so
// the text ends with six letters instead of growing without end.
TEST_F(TextSearchTest, ReplaceAllOfALetterByItselfTwiceStopsAfterOnePass) {
    open("aaa");
    script({"^F", "a", "^M"});
    keys({"kHOM5"});
    script({"^P", "^N", "aa", "^M"});
    EXPECT_EQ(content(), "aaaaaa");
    EXPECT_EQ(editor->cpos, Position(0, 4));
    keys({"^Z", "^Z", "^Z"});
    EXPECT_EQ(content(), "aaa");
}

// x* matches the empty string before a, between a and b, and at the end. Each empty match is
// replaced once, giving "-a-b-", and then the search moves on.
TEST_F(TextSearchTest, EmptyPatternMatchesAreReplacedOnceEachAndTheLoopEnds) {
    open("ab");
    script({"^F", "^N", "x*", "^M"});
    keys({"kHOM5"});
    script({"^P", "^N", "-", "^M"});
    EXPECT_EQ(content(), "-a-b-");
}

// The doubled backslash is typed so that the prompt's escape decoding leaves the single backslash
// of \g<...>. Pattern "B" matching "b" shows that these searches ignore case.
TEST_F(TextSearchTest, PatternTemplatesSeeTheMatchedTextAlone) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"key=value", "(\\w+)=(\\w+)", "\\\\g<2>=\\\\g<1>", "value=key"},
        {"John Smith", "(?P<first>\\w+) (?P<last>\\w+)", "\\\\g<last>", "Smith"},
        {"abc", "B", "[\\\\g<0>]", "a[b]c"},
        {"abc", "b", "\\\\q", "a\\qc"},  // an invalid template is used as typed
    };
    for (const Case& c : cases) {
        open(c.text);
        script({"^F", "^N", c.pattern, "^M"});
        keys({"kHOM5"});
        script({"^P", c.replacement, "^M"});
        EXPECT_EQ(content(), c.expected) << c.pattern;
    }
}

// The replacement is longer than each match, so the selection's end moves right as "xyz" goes in.
// Only the two a's inside the original four characters are replaced.
TEST_F(TextSearchTest, ReplaceAllInASelectionStopsAtItsMovingEnd) {
    open("a a a a");
    keys({"KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT"});
    script({"^F", "a", "^M"});
    keys({"kHOM5", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT", "KEY_SRIGHT"});
    script({"^P", "^N", "xyz", "^M"});
    EXPECT_EQ(content(), "xyz xyz a a");
}

TEST_F(TextSearchTest, ReplaceWithoutASearchAndWithoutMatchesSaySo) {
    open("abc");
    script({"^P", "^M"});
    EXPECT_NE(waiting_screen().find("unspecified search!"), std::string::npos) << waiting_screen();
    open("abc");
    script({"^F", "zzz", "^M"});
    EXPECT_NE(waiting_screen().find("no matches were found!"), std::string::npos)
        << waiting_screen();
    EXPECT_EQ(content(), "abc");
}

// Rows load lazily: finding row 100 loads fewer than 200 rows. An upward search wraps past the
// start and loads the whole file: 500 lines plus the empty row after the final newline make 501.
TEST_F(TextSearchTest, DownwardSearchLoadsOnlyAsFarAsTheMatch) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += (i == 100 ? "target\n" : "line\n");
    open(text);
    long long before = editor->row_count();
    script({"^F", "target", "^M"});
    EXPECT_EQ(editor->cpos, Position(100, 0));
    EXPECT_GT(editor->row_count(), before);
    EXPECT_LT(editor->row_count(), 200);
    keys({"KEY_F(15)"});  // upwards wraps: the whole file is loaded once
    EXPECT_EQ(editor->row_count(), 501);
}

}  // namespace
}  // namespace velmora
