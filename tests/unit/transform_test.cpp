// The editor's transform prompt (^T) on a recording screen: tests shown on the error row in their
// color, transformations and functions replacing the area and undone by one ^Z, and the prompt
// staying open with its message when nothing can be done.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor_fixture.hpp"
#include "screen_keys.hpp"

namespace velmora {
namespace {

/// Also keeps the error row's color pair at the moment the script ran out, while a prompt
/// waited for its next key (what the row showed is lost once the editor goes on).
class PromptScreen : public RecordingScreen {
  public:
    using RecordingScreen::RecordingScreen;
    std::optional<KeyInput> read_key(int timeout_ms) override {
        if (timeout_ms < 0 && pending_keys() == 0) error_row_pair = face_at(rows() - 2, 0).pair;
        return RecordingScreen::read_key(timeout_ms);
    }
    int error_row_pair = -1;
};

class TransformTest : public test::EditorTest {
  protected:
    void open_text(const std::string& content) {
        open(content);
        editor->attach(prompt);
    }
    /// Queues the keys (named as push_key names them) and lets the editor handle them.
    void send(const std::vector<std::string>& names) {
        for (const std::string& name : names) test::push_key(prompt, name);
        editor->process_pending_keys();
    }
    /// Each key handled on its own, as keys typed slowly.
    void each(const std::vector<std::string>& names) {
        for (const std::string& name : names) send({name});
    }
    /// The prompt's last row and the error row above it while the prompt waited.
    std::string prompt_row() const { return last_row(1); }
    std::string error_row() const { return last_row(2); }
    std::string last_row(int from_end) const {
        std::string text = prompt.text_when_script_ended();
        std::vector<std::string> rows;
        std::size_t start = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', start)) {
            rows.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        rows.push_back(text.substr(start));
        return rows.size() >= static_cast<std::size_t>(from_end) ? rows[rows.size() - from_end]
                                                                 : "";
    }

    PromptScreen prompt{10, 100};
};

TEST_F(TransformTest, UpperOnTheCharacterUnderTheCursorIsUndoneByOneUndo) {
    open_text("abc");
    each({"KEY_RIGHT"});
    send({"^T", "upper", "^M"});
    EXPECT_EQ(content(), "aBc");
    EXPECT_EQ(editor->cpos, Position(0, 2));
    EXPECT_EQ(prompt.pending_keys(), 0u);
    each({"^Z"});
    EXPECT_EQ(content(), "abc");
    each({"^Y"});
    EXPECT_EQ(content(), "aBc");
}

TEST_F(TransformTest, TransformationsRunPerLineOverTheSelection) {
    struct Case {
        const char* text;
        const char* query;
        const char* expected;
    } cases[] = {
        {"  a  \n   \n b", "strip", "a\n\nb"}, {"they're bill's", "title", "They'Re Bill'S"},
        {"straße ǆ", "upper", "STRASSE Ǆ"},    {"ΟΔΟΣ ΣΑΣ", "lower", "οδος σας"},
        {"ǆEMAL x", "capitalize", "ǅemal x"},  {"Straße", "casefold", "strasse"},
        {"aB\ncD", "swapcase", "Ab\nCd"},      {"  x \n y ", "lstrip", "x \ny "},
        {"  x \n y ", "rstrip", "  x\n y"},
    };
    for (const Case& c : cases) {
        open_text(c.text);
        send({"^A", "^T", c.query, "^M"});
        EXPECT_EQ(content(), c.expected) << c.query;
        each({"^Z"});
        EXPECT_EQ(content(), c.text) << c.query << " undone";
    }
}

TEST_F(TransformTest, OnlyTheSelectedPartOfTheFirstAndLastRowsChanges) {
    open_text("abc\ndef\nghi");
    each({"KEY_RIGHT", "KEY_SF", "KEY_SF"});
    send({"^T", "upper", "^M"});
    EXPECT_EQ(content(), "aBC\nDEF\nGhi");
    EXPECT_EQ(editor->cpos, Position(2, 1));
}

TEST_F(TransformTest, TestsShowTheirResultAndTheJoinedAreaInTheirColor) {
    open_text("12\n34");
    send({"^A", "^T", "isdigit", "^M"});
    // The line separator is part of the tested text.
    EXPECT_EQ(error_row(), "isdigit? False ('12\\n34')");
    EXPECT_EQ(prompt.error_row_pair, 2);
    EXPECT_EQ(prompt_row(), "Query: isdigit\u2423");
    EXPECT_EQ(content(), "12\n34");

    open_text("12\n34");
    send({"^T", "isdigit", "^M"});
    EXPECT_EQ(error_row(), "isdigit? True ('1')");
    EXPECT_EQ(prompt.error_row_pair, 4);

    open_text("ab");
    send({"KEY_END"});
    send({"^T", "isspace", "^M"});
    EXPECT_EQ(error_row(), "isspace? False ('')");
}

TEST_F(TransformTest, QueriesAreCaseFoldedOnEnter) {
    open_text("abc");
    send({"^T", "ISALPHA", "^M"});
    EXPECT_EQ(prompt_row(), "Query: isalpha\u2423");
    EXPECT_EQ(error_row(), "isalpha? True ('a')");
    open_text("abc");
    send({"^T", "UPPER", "^M"});
    EXPECT_EQ(content(), "Abc");
}

TEST_F(TransformTest, WhatCannotBeDoneKeepsThePromptOpenAndTheTextAsItWas) {
    struct Case {
        std::vector<std::string> keys;
        const char* message;
    } cases[] = {
        {{"KEY_END", "^T", "upper", "^M"}, "no valid area has been selected!"},
        {{"KEY_END", "^T", "lambda x: x + '!'", "^M"}, "no valid area has been selected!"},
        {{"^T", "frobnicate", "^M"}, "'frobnicate' not found!"},
        {{"^T", "lambda x: x[5]", "^M"}, "Error evaluating lambda: index out of range"},
        {{"^T", "lambda x y: x", "^M"}, "Error evaluating lambda: not a function"},
        {{"^T", "lambda x: x +", "^M"},
         "Error evaluating lambda: syntax error at column 14: unexpected end of query"},
    };
    for (const Case& c : cases) {
        open_text("abc");
        send(c.keys);
        EXPECT_EQ(error_row(), c.message) << c.keys[c.keys.size() - 2];
        EXPECT_EQ(prompt.error_row_pair, 2);
        EXPECT_NE(prompt_row().find("Query: "), std::string::npos);
        EXPECT_EQ(content(), "abc");
        EXPECT_TRUE(editor->history.undo_stack().empty());
    }
}

TEST_F(TransformTest, FunctionsGivingTextsReplaceTheAreaRowByRow) {
    open_text("ab\ncd\nrest");
    each({"KEY_SF", "KEY_SRIGHT", "KEY_SRIGHT"});
    send({"^T", "lambda x: x.upper() + '\\n' + x[::-1]", "^M"});
    EXPECT_EQ(content(), "AB\nba\nCD\ndc\nrest");
    each({"^Z"});
    EXPECT_EQ(content(), "ab\ncd\nrest");
}

TEST_F(TransformTest, FunctionsGivingTruthValuesAreTestedOnTheJoinedArea) {
    open_text("ab\ncd");
    // Each line alone has no line feed; the joined area has one.
    send({"^A", "^T", "lambda x: '\\n' in x", "^M"});
    EXPECT_EQ(error_row(), "lambda x: '\\n' in x? True ('ab\\ncd')");
    EXPECT_EQ(prompt.error_row_pair, 4);
    EXPECT_EQ(content(), "ab\ncd");
}

TEST_F(TransformTest, OtherOrMixedResultsKeepThePreviousResult) {
    open_text("a1");
    std::vector<std::string> keys = {"^A", "^T", "isalnum", "^M"};
    keys.insert(keys.end(), 7, "KEY_BACKSPACE");
    keys.insert(keys.end(), {"lambda x: len(x)", "^M"});
    send(keys);
    EXPECT_EQ(prompt_row(), "Query: lambda x: len(x)\u2423");
    EXPECT_EQ(error_row(), "isalnum? True ('a1')");
    EXPECT_EQ(content(), "a1");

    open_text("a\nb");
    send({"^A", "^T", "lambda x: x if x == 'a' else true", "^M"});
    EXPECT_EQ(error_row().find("lambda"), std::string::npos) << error_row();
    EXPECT_EQ(content(), "a\nb");
}

TEST_F(TransformTest, ExitAndEscapeCloseThePromptWithoutAChange) {
    for (const char* leave : {"exit", "EXIT"}) {
        open_text("abc");
        send({"^T", leave, "^M"});
        EXPECT_EQ(prompt.pending_keys(), 0u);
        EXPECT_EQ(prompt.text_when_script_ended(), "") << "the prompt closed";
    }
    open_text("abc");
    // Escape typed on its own (not in a burst of text) leaves the prompt.
    send({"^T", "upper", "KEY_LEFT", "^["});
    EXPECT_EQ(content(), "abc");
    EXPECT_EQ(prompt.text_when_script_ended(), "");
}

TEST_F(TransformTest, CtrlTConfirmsLikeEnter) {
    open_text("abc");
    send({"^T", "upper", "^T"});
    EXPECT_EQ(content(), "Abc");
}

}  // namespace
}  // namespace velmora
