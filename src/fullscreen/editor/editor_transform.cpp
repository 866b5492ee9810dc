/*
 * Runs the editor's transform prompt. On each Enter the query is case-folded and tried in turn as
 * "exit", a named text test, a named line transformation and then a "lambda" function. Truth
 * results are shown for the area's lines joined with the editor's line separator, and the prompt
 * stays open. Text results replace the area through remove_chunk and then add_chunk, and the
 * prompt closes. result_ and result_pair_ carry the message and its color from confirm to the next
 * draw.
 */
#include "fullscreen/editor/editor_transform.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "service/function_language/function_language.hpp"
#include "service/function_language/text_methods.hpp"
#include "service/text/case_mapping.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"
#include "fullscreen/editor/editor_faces.hpp"

namespace velmora {

namespace faces = editor_faces;

namespace {

using Line = Editor::Line;

// Left in result_ when a transformation or text-giving function has nothing to replace; the prompt
// stays open.
constexpr const char* NO_VALID_AREA = "no valid area has been selected!";

/// The area's lines: the selected lines (the first cut at the selection's start, the last at its
/// end), or the character under the cursor, or one empty line at the end of a row. Copies: an
/// area may hold more rows than the document keeps decoded at once.
std::vector<Line> area_lines(const Editor& editor) {
    const Document& rows = editor.window_content;
    // Without a selection the area is one line: the character at the cursor, or an empty line when
    // the cursor is at or past the row's end (row "abc", col 3 gives an empty line).
    if (!editor.selecting) {
        const Line& row = rows[editor.cpos.row];
        auto col = static_cast<std::size_t>(editor.cpos.col);
        return {col < row.size() ? row.substr(col, 1) : Line()};
    }
    // Rows from.row to to.row inclusive; e.g. from (2,4) to (4,1) gives row 2 from column 4 on,
    // all of row 3, and the first character of row 4.
    auto [from, to] = editor.selected_area();
    std::vector<Line> lines;
    for (long long r = from.row; r <= to.row; ++r) {
        const Line& row = rows[r];
        std::size_t start = r == from.row ? static_cast<std::size_t>(from.col) : 0;
        std::size_t end = r == to.row ? static_cast<std::size_t>(to.col) : row.size();
        lines.push_back(row.substr(start, end > start ? end - start : 0));
    }
    return lines;
}

// Separators go only between lines: {"ab", "c"} with "\n" gives "ab\nc", and no lines gives an
// empty text.
Line joined_area(const std::vector<Line>& lines, const Line& separator) {
    std::size_t length = 0;
    for (std::u32string_view line : lines) length += line.size() + separator.size();
    Line joined;
    joined.reserve(length);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += separator;
        joined += lines[i];
    }
    return joined;
}

/// A transformation needs something to replace: the character under the cursor, or a
/// non-empty selection.
bool valid_area(const Editor& editor) {
    // With no selection only a cursor column inside the row counts; at the row's end there is no
    // character to replace.
    if (!editor.selecting) return editor.cpos.col < editor.row_length(editor.cpos.row);
    auto [from, to] = editor.selected_area();
    return from != to;
}

/// Replaces the area by `rows`; the removal and the insertion undo together.
void replace_area(Editor& editor, const std::vector<Line>& rows) {
    // The anchor goes one column right of the cursor, so remove_chunk takes out exactly the
    // character under it before add_chunk inserts at the same place.
    if (!editor.selecting) editor.spos = Position(editor.cpos.row, editor.cpos.col + 1);
    editor.remove_chunk();
    editor.add_chunk(rows);
}

class TransformPrompt {
  public:
    explicit TransformPrompt(Editor& editor) : editor_(editor) {}

    void run() {
        if (editor_.screen()) editor_.screen()->show_cursor(false);
        PromptHooks hooks = free_text_hooks([this] { return editor_.prompt_key(true); });
        hooks.draw = [this](const PromptInput& in) {
            editor_.action_render_scr(in.render("Query: "), shown_result(), result_pair_);
        };
        hooks.confirm_action = "_action_transform";
        hooks.confirm = [this](PromptInput&) { return confirm(); };
        run_prompt(input_, hooks);
    }

  private:
    /// The result text cut to the screen's width: a test over a large area shows only its
    /// beginning anyway.
    std::string shown_result() const {
        // Characters are counted by UTF-8 lead bytes (any byte not 10xxxxxx), and the cut stops at
        // the lead byte of character width + 1, so no character is split. With width 2 and "aéb",
        // 'a' and both bytes of 'é' are kept, giving "aé".
        auto width = static_cast<std::size_t>(editor_.getxymax().second);
        std::size_t end = 0, characters = 0;
        while (end < result_.size() && characters <= width) {
            if ((static_cast<unsigned char>(result_[end]) & 0xC0) != 0x80) ++characters;
            if (characters <= width) ++end;
        }
        return result_.substr(0, end);
    }

    /// Handles Enter; true when the prompt closes.
    bool confirm() {
        // The input itself is folded, so lookups ignore case and the user sees the folded text.
        // Folding can change the length, hence the cursor clamp.
        input_.text = case_folded(input_.text);
        input_.cursor = std::min(input_.cursor, input_.text.size());
        const Line& query = input_.text;
        if (query == U"exit") return true;
        // Failure messages below keep this color; show_truth switches to TEST_TRUE when a test
        // holds.
        result_pair_ = faces::TEST_FALSE;
        // A test needs no valid area: it runs once over the whole area joined into one text, and
        // the prompt stays open to show the answer.
        if (std::optional<TextTest> test = find_text_test(query)) {
            Line joined = joined_area(area_lines(editor_), to_u32(editor_.line_sep));
            show_truth(query, (*test)(joined), joined);
            return false;
        }
        if (std::optional<TextTransform> transform = find_text_transform(query)) {
            return transform_lines(*transform);
        }
        if (query.starts_with(U"lambda")) return apply_function(query);
        result_.assign(1, '\'').append(frepr(to_utf8(query))).append("' not found!");
        return false;
    }

    void show_truth(const Line& query, bool truth, const Line& joined) {
        result_ = frepr(to_utf8(query)) + (truth ? "? True (" : "? False (") +
                  quoted_form(to_utf8(joined)) + ")";
        result_pair_ = truth ? faces::TEST_TRUE : faces::TEST_FALSE;
    }

    // Each area line is transformed on its own with one CaseMapper and no length limit, so the
    // replacement has as many rows as the area.
    bool transform_lines(TextTransform transform) {
        if (!valid_area(editor_)) {
            result_ = NO_VALID_AREA;
            return false;
        }
        CaseMapper mapper;
        std::vector<Line> rows;
        for (std::u32string_view line : area_lines(editor_)) {
            Line out;
            transform(mapper, line, out, CaseMapper::UNLIMITED);
            rows.push_back(std::move(out));
        }
        replace_area(editor_, rows);
        return true;
    }

    bool apply_function(const Line& query) {
        try {
            Function function = Function::build(query);
            std::vector<Line> lines = area_lines(editor_);
            std::vector<FunctionResult> results;
            results.reserve(lines.size());
            // The loop stops at the first result whose kind differs from the earlier ones, or that
            // is neither a truth value nor a text.
            bool all_truth = true, all_text = true;
            for (std::u32string_view line : lines) {
                results.push_back(function.apply(line));
                all_truth = all_truth && std::holds_alternative<bool>(results.back());
                all_text = all_text && std::holds_alternative<Line>(results.back());
                // Mixed or other kinds of results change nothing.
                if (!all_truth && !all_text) return false;
            }
            // Per-line truth values are discarded, and the function runs once more over the joined
            // area. Only a truth value from that run is shown.
            if (all_truth) {
                Line joined = joined_area(lines, to_u32(editor_.line_sep));
                FunctionResult whole = function.apply(joined);
                if (const bool* truth = std::get_if<bool>(&whole))
                    show_truth(query, *truth, joined);
                return false;
            }
            // The function has already run on every line before the area is checked.
            if (!valid_area(editor_)) {
                result_ = NO_VALID_AREA;
                return false;
            }
            replace_area(editor_, split_rows(std::move(results)));
            return true;
        } catch (const FunctionError& e) {
            result_ = std::string("Error evaluating lambda: ") + e.what();
            return false;
        }
    }

    /// The texts as rows: a line feed inside a result starts a new row.
    static std::vector<Line> split_rows(std::vector<FunctionResult> results) {
        // Callers pass only text results, since std::get would throw on any other kind. "x\ny\n"
        // gives the rows "x", "y" and a final empty row; a text without line feeds is moved in
        // whole.
        std::vector<Line> rows;
        rows.reserve(results.size());
        for (FunctionResult& result : results) {
            Line& text = std::get<Line>(result);
            std::size_t start = 0;
            for (std::size_t at = text.find(U'\n'); at != Line::npos;
                 at = text.find(U'\n', start)) {
                rows.push_back(text.substr(start, at - start));
                start = at + 1;
            }
            if (start == 0) {
                rows.push_back(std::move(text));
            } else {
                rows.push_back(text.substr(start));
            }
        }
        return rows;
    }

    Editor& editor_;
    PromptInput input_;
    std::string result_;
    int result_pair_ = faces::TEST_FALSE;
};

}  // namespace

bool action_transform(Editor& editor) {
    TransformPrompt(editor).run();
    return true;
}

}  // namespace velmora
