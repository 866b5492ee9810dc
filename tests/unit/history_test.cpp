/*
 * Tests the undo history through two HistoryTarget implementations: FakeEditor, a row editor that
 * really performs each edit and records it as the editor's main loop does, and LoggingTarget,
 * which only logs what the history asks of it. Edits reach History through add, with the cursor,
 * anchor and selection state from before and after the edit. Undo and redo then call
 * set_history_positions, replay and set_history_positions again on the target. The tests check
 * which consecutive edits undo as one step, which reverse operation undo replays, which actions
 * add ignores, how the stack is chosen and how the stack size is limited.
 */
#include "fullscreen/editor/history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Text = std::u32string;

// Keeps the low byte of each character and shows NUL as '|', so the NUL separators in indent texts
// print visibly in traces and logs.
std::string narrow(const Text& text) {
    std::string out;
    for (char32_t c : text) out += c == 0 ? '|' : static_cast<char>(c);
    return out;
}

// A small editor over a list of rows with the editing operations the history replays: typed
// text, Enter, Delete, Backspace and the two chunk operations. The user-level helpers record
// their edits the way the editor does.
class FakeEditor : public HistoryTarget {
  public:
    // One empty row by default, so row() has a row to work on.
    explicit FakeEditor(std::vector<Text> initial = {U""}) : rows(std::move(initial)) {}

    std::vector<Text> rows;
    Position cpos, spos;
    bool selecting = false;
    History history;

    // History calls this before and after each replay, as the LoggingTarget test shows.
    void set_history_positions(Position c, Position s, bool sel) override {
        cpos = c;
        spos = s;
        selecting = sel;
    }
    void replay(std::string_view action, const std::vector<Text>& texts) override {
        // Only the first text is passed on, which is all the operations that run handles need.
        run(action, texts.front());
    }

    /// Runs one operation and records it as the editor's main loop does.
    void edit(std::string_view action, const Text& input = U"") {
        // The state is taken before run, because History needs both the before and the after
        // cursor, anchor and selection.
        Position pre_c = cpos, pre_s = spos;
        bool pre_sel = selecting;
        std::size_t rows_before = rows.size();
        std::optional<Text> result = run(action, input);
        // Enter always adds a row and is never recorded as a size change; a Backspace or Delete
        // that joins two rows is, as the row count drops from 2 to 1.
        bool size_change = action != "_key_enter" && rows.size() != rows_before;
        history.add(action, size_change, pre_c, cpos, pre_s, spos, pre_sel, selecting, result);
    }
    void type(const Text& text) {
        // Each character is its own edit; grouping the characters into words and gaps is History's
        // work.
        for (char32_t c : text) edit("_key_string", Text(1, c));
    }
    /// Replaces the selection from `from` to `to` by `text`, as paste does.
    void paste_over(Position from, Position to, const Text& text) {
        spos = from;
        cpos = to;
        selecting = true;
        // The removal is recorded with the selection still on, so undoing it shows the old
        // selection again.
        Position pre_c = cpos, pre_s = spos;
        std::optional<Text> removed = run("_key_remove_chunk", U"");
        // The size change flag for the removal is whether the removed text held a newline.
        history.add("_key_remove_chunk", removed->find(U'\n') != Text::npos, pre_c, cpos, pre_s,
                    spos, true, selecting, removed);
        // remove_chunk left the cursor at the earlier end, which is where the text goes in.
        Position start = cpos;
        pre_s = spos;
        run("_key_add_chunk", text);
        spos = start;
        std::size_t nl = text.rfind(U'\n');
        // With no newline, the cursor moves right by the text length. Otherwise it moves down one
        // row per newline, to the column after the last newline: X\nY at (0, 1) ends at (1, 1),
        // since 3 - 1 - 1 = 1.
        cpos = nl == Text::npos
                   ? Position(start.row, start.col + static_cast<long long>(text.size()))
                   : Position(start.row + static_cast<long long>(
                                              std::count(text.begin(), text.end(), U'\n')),
                              static_cast<long long>(text.size() - nl - 1));
        history.add("_key_add_chunk", nl != Text::npos, start, cpos, pre_s, spos, true, true, text);
        // The selection ends without a record of its own.
        selecting = false;
    }
    void undo() { history.undo(*this); }
    void redo() { history.redo(*this); }

  private:
    Text& row() { return rows[cpos.row]; }
    long long row_length() { return static_cast<long long>(row().size()); }

    // nullopt means the operation changed nothing, and History then records nothing; an empty
    // text, such as Enter's, still counts.
    std::optional<Text> run(std::string_view action, const Text& text) {
        if (action == "_key_string") return key_string(text);
        if (action == "_key_enter") return key_enter();
        if (action == "_key_backspace") return key_backspace(text);
        if (action == "_key_dc") return key_dc();
        if (action == "_key_remove_chunk") return remove_chunk();
        if (action == "_key_add_chunk") return add_chunk(text);
        ADD_FAILURE() << "unexpected operation " << action;
        return std::nullopt;
    }
    Text key_string(const Text& text) {
        row().insert(cpos.col, text);
        cpos.col += static_cast<long long>(text.size());
        return text;
    }
    Text key_enter() {
        Text rest = row().substr(cpos.col);
        row().erase(cpos.col);
        rows.insert(rows.begin() + cpos.row + 1, rest);
        cpos = {cpos.row + 1, 0};
        return U"";
    }
    void join_with_next() {
        rows[cpos.row] += rows[cpos.row + 1];
        rows.erase(rows.begin() + cpos.row + 1);
    }
    std::optional<Text> key_backspace(const Text& text) {
        // At a row start, Backspace joins with the row above and leaves the cursor at that row's
        // old end; at the very first position it changes nothing.
        if (cpos.col == 0) {
            if (cpos.row == 0) return std::nullopt;
            cpos = {cpos.row - 1, static_cast<long long>(rows[cpos.row - 1].size())};
            join_with_next();
            return U"\n";
        }
        // A replayed Backspace carries the text to remove, as undoing typed text does; a user
        // Backspace removes one character.
        long long n = text.empty() ? 1 : static_cast<long long>(text.size());
        cpos.col -= n;
        Text removed = row().substr(cpos.col, n);
        row().erase(cpos.col, n);
        return removed;
    }
    std::optional<Text> key_dc() {
        if (cpos.col < row_length()) {
            Text removed = row().substr(cpos.col, 1);
            row().erase(cpos.col, 1);
            return removed;
        }
        // At the end of the last row there is nothing to join, so nothing changes.
        if (cpos.row + 1 >= static_cast<long long>(rows.size())) return std::nullopt;
        join_with_next();
        return U"";
    }
    Text remove_chunk() {
        // Either end may come first. For example, rows one, two and three with a selection from
        // (0, 1) to (2, 2) give the removed text ne\ntwo\nth and leave the row o + ree.
        Position from = std::min(cpos, spos), to = std::max(cpos, spos);
        cpos = from;
        Text removed;
        if (from.row == to.row) {
            removed = rows[from.row].substr(from.col, to.col - from.col);
            rows[from.row].erase(from.col, to.col - from.col);
            return removed;
        }
        removed = rows[from.row].substr(from.col) + U"\n";
        for (long long r = from.row + 1; r < to.row; ++r) removed += rows[r] + U"\n";
        removed += rows[to.row].substr(0, to.col);
        rows[from.row] = rows[from.row].substr(0, from.col) + rows[to.row].substr(to.col);
        rows.erase(rows.begin() + from.row + 1, rows.begin() + to.row + 1);
        return removed;
    }
    Text add_chunk(const Text& text) {
        // The text is split at each newline. The first piece goes in at the cursor and the rest
        // become new rows, with the old row's tail following the last piece. The cursor does not
        // move; paste_over sets it.
        std::vector<Text> segments{U""};
        for (char32_t c : text) {
            if (c == U'\n') {
                segments.emplace_back();
            } else {
                segments.back() += c;
            }
        }
        Text rest = row().substr(cpos.col);
        row() = row().substr(0, cpos.col) + segments.front();
        if (segments.size() == 1) {
            row() += rest;
        } else {
            segments.back() += rest;
            rows.insert(rows.begin() + cpos.row + 1, segments.begin() + 1, segments.end());
        }
        return text;
    }
};

using Rows = std::vector<Text>;

TEST(History, TypedTextUndoesAWordOrAGapAtATime) {
    FakeEditor editor;
    editor.type(U"ab cd");
    // The first undo removes cd, the second the gap, and the third ab.
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"ab "});
    EXPECT_EQ(editor.cpos, Position(0, 3));
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"ab"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U""});
    EXPECT_EQ(editor.cpos, Position(0, 0));
    // There are five entries on the redo stack, one per character, though three undos took them.
    editor.undo();  // nothing left
    EXPECT_EQ(editor.history.redo_stack().size(), 5u);

    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"ab"});
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"ab "});
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"ab cd"});
    EXPECT_EQ(editor.cpos, Position(0, 5));
    EXPECT_TRUE(editor.history.redo_stack().empty());
    // Redo took all five entries back, so grouping acts on the stack entries without merging them.
    EXPECT_EQ(editor.history.undo_stack().size(), 5u);
}

TEST(History, TypingElsewhereStartsANewStep) {
    FakeEditor editor;
    editor.type(U"ab");
    // Moving the cursor away from the end of ab makes cd a separate step.
    editor.cpos = {0, 0};
    editor.type(U"cd");
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"ab"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U""});
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"ab"});
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"cdab"});
}

TEST(History, DeleteAndBackspaceRunsUndoTogether) {
    FakeEditor editor({U"abcdef"});
    editor.cpos = {0, 1};
    // Three Deletes at column 1 remove b, c and d.
    for (int i = 0; i < 3; ++i) editor.edit("_key_dc");
    EXPECT_EQ(editor.rows, Rows{U"aef"});
    editor.cpos = {0, 3};
    editor.edit("_key_backspace");
    editor.edit("_key_backspace");
    EXPECT_EQ(editor.rows, Rows{U"a"});

    editor.undo();  // the Backspace run
    EXPECT_EQ(editor.rows, Rows{U"aef"});
    EXPECT_EQ(editor.cpos, Position(0, 3));
    editor.undo();  // the Delete run, which the Backspace run does not join
    EXPECT_EQ(editor.rows, Rows{U"abcdef"});
    EXPECT_EQ(editor.cpos, Position(0, 1));
    // Two undos emptied the undo stack of all five entries.
    EXPECT_TRUE(editor.history.undo_stack().empty());

    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"aef"});
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"a"});
}

TEST(History, DeleteRunStopsAtAWhitespaceBoundary) {
    FakeEditor editor({U"a bc"});
    // The four Deletes take a, the blank, b and c; undo gives them back as bc, then the blank,
    // then a.
    for (int i = 0; i < 4; ++i) editor.edit("_key_dc");
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"bc"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U" bc"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"a bc"});
}

TEST(History, LineJoinsAndSplitsAreUndoneAtTheSameColumn) {
    FakeEditor editor({U"ab", U"cd"});
    editor.cpos = {0, 2};
    editor.edit("_key_dc");  // joins
    EXPECT_EQ(editor.rows, Rows{U"abcd"});
    editor.undo();
    EXPECT_EQ(editor.rows, (Rows{U"ab", U"cd"}));
    // The cursor returns to (0, 2), where the join happened.
    EXPECT_EQ(editor.cpos, Position(0, 2));
    editor.redo();
    EXPECT_EQ(editor.rows, Rows{U"abcd"});

    editor.cpos = {0, 1};
    editor.edit("_key_enter");
    editor.type(U"x");
    EXPECT_EQ(editor.rows, (Rows{U"a", U"xbcd"}));
    editor.undo();
    EXPECT_EQ(editor.rows, (Rows{U"a", U"bcd"}));
    editor.undo();  // Enter is undone by a Backspace at the start of the new row
    EXPECT_EQ(editor.rows, Rows{U"abcd"});
    EXPECT_EQ(editor.cpos, Position(0, 1));

    editor.cpos = {1, 0};
    // The rows are reset by hand, so the history is cleared to drop the records of the old rows.
    editor.rows = {U"ab", U"cd"};
    editor.history.clear();
    editor.edit("_key_backspace");  // joins, recorded as a size change
    EXPECT_EQ(editor.rows, Rows{U"abcd"});
    editor.undo();
    EXPECT_EQ(editor.rows, (Rows{U"ab", U"cd"}));
    // Undo puts the cursor back at (1, 0), where the Backspace was pressed.
    EXPECT_EQ(editor.cpos, Position(1, 0));
}

TEST(History, PasteOverASelectionIsOneStep) {
    struct Case {
        Text pasted;
        Rows after;
    } cases[] = {
        {U"XY", {U"aXYd"}},
        {U"X\nY", {U"aX", U"Yd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.pasted));
        FakeEditor editor({U"abcd"});
        // The removal of bc and the insertion are two records, but one undo takes both.
        editor.paste_over({0, 1}, {0, 3}, c.pasted);
        EXPECT_EQ(editor.rows, c.after);

        editor.undo();
        EXPECT_EQ(editor.rows, Rows{U"abcd"});
        // The old selection shows again.
        EXPECT_EQ(editor.cpos, Position(0, 3));
        EXPECT_EQ(editor.spos, Position(0, 1));
        EXPECT_TRUE(editor.selecting);
        EXPECT_TRUE(editor.history.undo_stack().empty());

        editor.redo();
        EXPECT_EQ(editor.rows, c.after);
        EXPECT_TRUE(editor.history.redo_stack().empty());
        editor.undo();
        EXPECT_EQ(editor.rows, Rows{U"abcd"});
    }
}

TEST(History, PasteOfBlanksOverAWordIsTwoSteps) {
    FakeEditor editor({U"abcd"});
    // Removing the word bc and inserting blanks do not join, so each is its own step: first the
    // blanks go, then bc returns.
    editor.paste_over({0, 1}, {0, 3}, U"  ");
    EXPECT_EQ(editor.rows, Rows{U"a  d"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"ad"});
    editor.undo();
    EXPECT_EQ(editor.rows, Rows{U"abcd"});
}

TEST(History, MultiLineSelectionRemovalComesBack) {
    FakeEditor editor({U"one", U"two", U"three"});
    // The removal spans three rows; undo restores them and puts the cursor back at the selection's
    // end, (2, 2).
    editor.paste_over({0, 1}, {2, 2}, U"-");
    EXPECT_EQ(editor.rows, Rows{U"o-ree"});
    editor.undo();
    EXPECT_EQ(editor.rows, (Rows{U"one", U"two", U"three"}));
    EXPECT_EQ(editor.cpos, Position(2, 2));
}

TEST(History, NewEditsEmptyTheRedoStackButOtherActionsKeepIt) {
    FakeEditor editor;
    editor.type(U"ab");
    editor.undo();
    ASSERT_EQ(editor.history.redo_stack().size(), 2u);

    Position p(0, 0);
    // Not recorded: a move, an undo itself, an edit that changed nothing, an empty typed text.
    editor.history.add("_move_key_left", false, p, p, p, p, false, false, U"x");
    editor.history.add("_history_undo", false, p, p, p, p, false, false, U"x");
    editor.history.add("_unknown", false, p, p, p, p, false, false, U"x");
    editor.history.add("_key_dc", false, p, p, p, p, false, false, std::nullopt);
    editor.history.add("_key_string", false, p, p, p, p, false, false, U"");
    editor.edit("_key_dc");  // at the end of the only row: changes nothing
    EXPECT_EQ(editor.history.redo_stack().size(), 2u);
    EXPECT_TRUE(editor.history.undo_stack().empty());

    // A recorded edit empties the redo stack.
    editor.type(U"z");
    EXPECT_TRUE(editor.history.redo_stack().empty());
    EXPECT_EQ(editor.history.undo_stack().size(), 1u);
}

TEST(History, EmptyTextsOfOtherEditsAreRecorded) {
    History history;
    Position p(1, 0), q(0, 3);
    // Enter's empty text is kept, unlike the empty typed text in the previous test.
    history.add("_key_enter", false, q, p, q, q, false, false, U"");
    ASSERT_EQ(history.undo_stack().size(), 1u);
    const HistoryAction& a = history.undo_stack().back();
    EXPECT_EQ(a.key_action, "_key_enter");
    EXPECT_EQ(a.pre_cpos, q);
    EXPECT_EQ(a.post_cpos, p);
    EXPECT_EQ(a.action_text, std::vector<Text>{U""});
}

TEST(History, StackTypeChoosesTheStack) {
    History history;
    Position p;
    // The last argument picks the stack: redo fills the redo stack, an unknown name fills neither,
    // and the default fills the undo stack and empties the redo stack.
    history.add("_key_string", false, p, p, p, p, false, false, U"a", std::nullopt, "redo");
    history.add("_key_string", false, p, p, p, p, false, false, U"b", std::nullopt, "redo");
    EXPECT_EQ(history.redo_stack().size(), 2u);
    history.add("_key_string", false, p, p, p, p, false, false, U"c", std::nullopt, "other");
    EXPECT_EQ(history.redo_stack().size(), 2u);
    EXPECT_TRUE(history.undo_stack().empty());
    history.add("_key_string", false, p, p, p, p, false, false, U"d");
    EXPECT_TRUE(history.redo_stack().empty());
    EXPECT_EQ(history.undo_stack().size(), 1u);
}

// Logs what the history asks of the editor.
class LoggingTarget : public HistoryTarget {
  public:
    std::vector<std::string> log;
    void set_history_positions(Position c, Position s, bool sel) override {
        log.push_back("pos " + std::to_string(c.row) + "," + std::to_string(c.col) + " " +
                      std::to_string(s.row) + "," + std::to_string(s.col) + (sel ? " sel" : ""));
    }
    void replay(std::string_view action, const std::vector<Text>& texts) override {
        std::string line(action);
        for (const Text& t : texts) line += " [" + narrow(t) + "]";
        log.push_back(line);
    }
};

// Undo sets the after positions without selection, replays the reverse operation with the same
// texts, then sets the before positions with the selection; redo sets the before positions,
// replays the operation itself, then sets the after positions.
TEST(History, UndoAndRedoCallTheReverseAndTheOwnOperation) {
    struct Case {
        const char* action;
        bool size_change;
        Text text;
        std::optional<Text> text2;
        const char* undo_call;
        const char* redo_call;
    } cases[] = {
        {"_key_string", false, U"x", {}, "_key_backspace [x]", "_key_string [x]"},
        {"_key_enter", false, U"", {}, "_key_backspace []", "_key_enter []"},
        {"_key_dc", false, U"q", {}, "_key_string [q]", "_key_dc [q]"},
        {"_key_dl", true, U"", {}, "_key_enter []", "_key_dl []"},
        {"_key_backspace", true, U"\n", {}, "_key_enter [\n]", "_key_backspace [\n]"},
        {"_key_ctl_backspace", false, U"ab", {}, "_key_string [ab]", "_key_ctl_backspace [ab]"},
        {"_indent_tab", false, U"    ", {}, "_key_backspace [    ]", "_indent_tab [    ]"},
        {"_indent_tab",
         true,
         Text(U"\t\0\t\0", 4),
         {},
         "_indent_btab [\t|\t|]",
         "_indent_tab [\t|\t|]"},
        {"_indent_btab", false, Text(U"\t\0", 2), {}, "_indent_tab [\t|]", "_indent_btab [\t|]"},
        {"_key_remove_chunk",
         true,
         U"a\nb",
         {},
         "_key_add_chunk [a\nb]",
         "_key_remove_chunk [a\nb]"},
        {"_key_add_chunk", false, U"ab", {}, "_key_remove_chunk [ab]", "_key_add_chunk [ab]"},
        {"_key_replace_search", false, U"old", U"new", "_key_replace_search_ [old] [new]",
         "_key_replace_search [old] [new]"},
    };
    // The size change flag picks the reverse: _indent_tab undoes by _key_backspace when the flag
    // is false and by _indent_btab when it is true, and _key_backspace with a newline undoes by
    // _key_enter; _key_replace_search undoes by _key_replace_search_ with both texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        History history;
        history.add(c.action, c.size_change, {0, 1}, {2, 3}, {4, 5}, {6, 7}, true, false, c.text,
                    c.text2);
        LoggingTarget target;
        history.undo(target);
        EXPECT_EQ(target.log,
                  (std::vector<std::string>{"pos 2,3 6,7", c.undo_call, "pos 0,1 4,5 sel"}));
        target.log.clear();
        history.redo(target);
        EXPECT_EQ(target.log,
                  (std::vector<std::string>{"pos 0,1 4,5 sel", c.redo_call, "pos 2,3 6,7"}));
    }
}

TEST(History, KeepsTheNewestActionsUpToTheStackSize) {
    History history;
    EXPECT_EQ(history.stack_size(), 800u);
    // Each edit on its own row, so that none stacks with another.
    for (long long i = 0; i <= 800; ++i) {
        history.add("_key_string", false, {i, 0}, {i, 1}, {i, 0}, {i, 0}, false, false,
                    Text(1, U'a' + static_cast<char32_t>(i % 26)));
    }
    // There were 801 adds, one over the limit, so the oldest, on row 0, was dropped.
    ASSERT_EQ(history.undo_stack().size(), 800u);
    EXPECT_EQ(history.undo_stack().front().pre_cpos, Position(1, 0));  // the first was dropped

    LoggingTarget target;
    // Only 800 of the 805 undos find an entry, each logging three lines; the last one undone is
    // the edit on row 1.
    for (int i = 0; i < 805; ++i) history.undo(target);
    EXPECT_EQ(target.log.size(), 3u * 800u);
    EXPECT_EQ(target.log[target.log.size() - 3], "pos 1,1 1,0");
    EXPECT_EQ(history.redo_stack().size(), 800u);

    // Sizes below 1 are raised to 1.
    EXPECT_EQ(History(0).stack_size(), 1u);
    EXPECT_EQ(History(-5).stack_size(), 1u);
    History tiny(2);
    Position p;
    for (const char32_t* t : {U"a", U"b", U"c"}) {
        tiny.add("_key_dc", false, p, p, p, p, false, false, Text(t));
    }
    ASSERT_EQ(tiny.undo_stack().size(), 2u);
    // With room for two, a is dropped and b and c are kept.
    EXPECT_EQ(tiny.undo_stack().front().action_text.front(), U"b");
}

}  // namespace
}  // namespace velmora
