/*
 * Colors the editor's text by syntax. Token types map to screen color pairs, and a per-row cache
 * keeps each row's tokens with the highlighter state at its start and end. A dialog lets the user
 * choose the language. attach_syntax creates the cache from the file's suffix and installs
 * syntax_pair_of, which forwards every cell query to pair_at. pair_at brings the rows from the
 * window's top down to the asked row up to date through update_rows, then walks that row's tokens
 * in column order. Checkpoints of start states every CHECKPOINT_ROWS rows, and entries compared by
 * length and hash, let a frame after an edit redo only the rows from the edit on.
 * define_syntax_colors must run on the screen before its pairs are drawn.
 */
#include "fullscreen/editor/editor_syntax.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "service/text/utf32.hpp"
#include "fullscreen/editor/editor_faces.hpp"

namespace velmora {

namespace faces = editor_faces;

namespace {

/// Pair numbers by token type, starting with the five base types in TokenType order.
std::vector<int>& pair_numbers() {
    // Pairs 200 to 204 are the ones define_syntax_colors sets up; a zero entry means the type has
    // no pair yet.
    static std::vector<int> pairs = {200, 201, 202, 203, 204};
    return pairs;
}

// Returns the type's pair, or else takes the number after the highest one in use. With {200 to
// 204}, type 7 grows the table to eight entries, with zeros at 5 and 6, and gets 205; a later type
// 5 gets 206. Numbers are never given back.
int give_pair(TokenType type) {
    std::vector<int>& pairs = pair_numbers();
    if (type < pairs.size() && pairs[type] != 0) return pairs[type];
    int next = *std::max_element(pairs.begin(), pairs.end()) + 1;
    if (pairs.size() <= type) pairs.resize(static_cast<std::size_t>(type) + 1, 0);
    pairs[type] = next;
    return next;
}

std::size_t text_hash(const std::u32string& text) {
    return std::hash<std::u32string_view>{}(std::u32string_view(text));
}

constexpr std::string_view DIALOG_HINT =
    "Select syntax highlighter. Confirm with <Enter> or <Space>.";

/// "Language mode: python ('.py', '.pyw', '.pyi')"; one suffix is written "('.java',)".
std::u32string language_label(const SyntaxRegistry::Entry& language) {
    std::string text = "Language mode: " + language.name + " (";
    for (std::size_t i = 0; i < language.extensions.size(); ++i) {
        if (i > 0) text += ", ";
        text += "'" + language.extensions[i] + "'";
    }
    if (language.extensions.size() == 1) text += ",";
    return to_u32(text + ")");
}

/// The dialog's list: which entry is highlighted, and which part of the list is shown.
struct LanguageList {
    int count = 0;
    int rows = 0;  ///< list rows on the screen
    int selected = 0;
    int top = 0;
    int left = 0;
    int max_left = 0;

    /// A fresh list of `list_rows` rows with the highlighted entry in its middle.
    void center(int list_rows) {
        rows = std::max(list_rows, 0);
        top = std::max(std::min(selected - rows / 2, count - rows), 0);
    }
    /// After a resize: the same top where the highlighted entry stays visible.
    void resize(int list_rows, int columns, int longest) {
        rows = std::max(list_rows, 0);
        max_left = std::max(longest - columns, 0);
        left = std::min(left, max_left);
        top = std::max(std::min(top, count - rows), 0);
        select(selected);
    }
    void select(int index) {
        selected = std::clamp(index, 0, count - 1);
        if (selected < top) {
            top = selected;
        } else if (rows > 0 && selected >= top + rows) {
            top = selected - rows + 1;
        }
    }
    void scroll(int delta) { left = std::clamp(left + delta, 0, max_left); }
};

void draw_language_list(Screen& screen, const std::vector<std::u32string>& labels,
                        const LanguageList& list, std::optional<int> current) {
    auto width = static_cast<std::size_t>(std::max(screen.columns(), 0));
    int shown = std::max(std::min(list.rows, list.count - list.top), 0);
    for (int i = 0; i < shown; ++i) {
        int index = list.top + i;
        const std::u32string& label = labels[static_cast<std::size_t>(index)];
        std::u32string text =
            label.substr(std::min(label.size(), static_cast<std::size_t>(list.left)));
        text.resize(width, U' ');
        bool highlighted = index == list.selected, is_current = current && index == *current;
        int pair = highlighted && is_current ? faces::SELECTED_CURRENT
                   : highlighted             ? faces::LIST_SELECTED
                   : is_current              ? faces::CURRENT
                                             : 0;
        screen.draw(i, 0, to_utf8(text), Face{pair});
    }
    screen.clear_to_eol(shown, 0);
    if (list.top + list.rows < list.count) screen.draw(shown, 0, "...");
    int last = screen.rows() - 1;
    for (int row = shown + 1; row < last; ++row) screen.clear_to_eol(row, 0);
    std::u32string hint = to_u32(DIALOG_HINT);
    hint.resize(std::min(hint.size(), width));
    screen.draw(last, 0, to_utf8(hint), Face{faces::LIST_SELECTED});
    screen.clear_to_eol(last, static_cast<int>(hint.size()));
    screen.refresh();
}

}  // namespace

// Looks up without assigning: a type with no entry, or with a zero entry, gives 0, which pair_at
// treats as no color.
int syntax_color_pair(TokenType type) {
    const std::vector<int>& pairs = pair_numbers();
    return type < pairs.size() ? pairs[type] : 0;
}

// The five base pairs are defined again on every call. For a color name that syntax_color_number
// does not recognise, give_pair still assigns the type a number, but that pair is left undefined
// here.
void define_syntax_colors(Screen& screen, const SyntaxHighlighter* highlighter) {
    screen.define_pair(200, SCREEN_COLOR_CYAN, SCREEN_COLOR_DEFAULT);
    screen.define_pair(201, SCREEN_COLOR_GREEN, SCREEN_COLOR_DEFAULT);
    screen.define_pair(202, SCREEN_COLOR_RED + 8, SCREEN_COLOR_DEFAULT);
    screen.define_pair(203, SCREEN_COLOR_BLACK + 8, SCREEN_COLOR_DEFAULT);
    screen.define_pair(204, SCREEN_COLOR_BLUE, SCREEN_COLOR_DEFAULT);
    if (!highlighter) return;
    // A language may also recolor a base type; the pair keeps that color until the next call.
    for (const auto& [type, color_name] : highlighter->token_colors()) {
        int pair = give_pair(type);
        if (std::optional<int> color = syntax_color_number(color_name)) {
            screen.define_pair(pair, *color, SCREEN_COLOR_DEFAULT);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The token cache

EditorSyntax::EditorSyntax(std::shared_ptr<const SyntaxHighlighter> highlighter)
    : highlighter_(std::move(highlighter)) {}

// Tokens and states depend on the highlighter, so every entry, every checkpoint and the walk are
// dropped. Passing nullptr turns highlighting off, since update_rows and pair_at then return at
// once.
void EditorSyntax::set_highlighter(std::shared_ptr<const SyntaxHighlighter> highlighter) {
    highlighter_ = std::move(highlighter);
    clear_cache();
}

void EditorSyntax::clear_cache() {
    cache_.clear();
    checkpoints_.clear();
    walk_.active = false;
}

// An entry counts as current when it was filled and the text has the same length and hash as when
// it was tokenized.
bool EditorSyntax::unchanged(const Entry& entry, const std::u32string& text) const {
    return entry.valid && entry.length == text.size() && entry.hash == text_hash(text);
}

// Used for the editor's Document. take_first_changed_row reports the first edited row, which turns
// on checkpoint handling. For end-state-only work, rows are turned into UTF-8 in one reused
// scratch buffer.
void EditorSyntax::update(const Document& rows, long long top_row, long long bottom_row) {
    std::string scratch;
    update_rows(
        [&rows](long long row) -> const std::u32string& {
            return rows[static_cast<std::size_t>(row)];
        },
        [&](long long row, SyntaxState state) {
            return highlighter_->end_state(rows.utf8_row(static_cast<std::size_t>(row), scratch),
                                           state);
        },
        static_cast<long long>(rows.size()), top_row, bottom_row, rows.take_first_changed_row());
}

// For a plain vector of rows there is no change report, so no checkpoints are used. Work starts at
// row 0, or at the nearest unchanged cached row above top_row.
void EditorSyntax::update(const std::vector<std::u32string>& rows, long long top_row,
                          long long bottom_row) {
    update_rows(
        [&rows](long long row) -> const std::u32string& {
            return rows[static_cast<std::size_t>(row)];
        },
        [&](long long row, SyntaxState state) {
            return highlighter_->end_state(std::u32string_view(rows[static_cast<std::size_t>(row)]),
                                           state);
        },
        static_cast<long long>(rows.size()), top_row, bottom_row, std::nullopt);
}

// Brings the cache for [top_row, bottom_row) up to date. The state at top_row's start comes from
// the nearest checkpoint or cached row above it and is carried down; rows above the window keep
// only their end state.
void EditorSyntax::update_rows(const RowAt& rows, const EndStateAt& end_state_at,
                               long long row_count, long long top_row, long long bottom_row,
                               std::optional<std::size_t> changed_from) {
    if (!highlighter_) return;
    bottom_row = std::min(bottom_row, row_count);
    top_row = std::clamp(top_row, 0LL, bottom_row);
    long long start = 0;
    SyntaxState state = NO_SYNTAX_STATE;
    if (changed_from) {
        if (*changed_from != SIZE_MAX) {
            // What an edit touched, and every state after it, is computed again.
            const auto from = static_cast<long long>(*changed_from);
            // Checkpoint k holds the start state of row k × CHECKPOINT_ROWS. An edit at row 2 ×
            // CHECKPOINT_ROWS + 5 keeps checkpoints 0 to 2, whose rows start at or before it, and
            // drops the rest.
            std::size_t keep = static_cast<std::size_t>(from / CHECKPOINT_ROWS + 1);
            if (checkpoints_.size() > keep) checkpoints_.resize(keep);
            std::erase_if(cache_, [from](const auto& entry) { return entry.first >= from; });
        }
        // The first checkpoint is the state before row 0.
        if (checkpoints_.empty()) checkpoints_.push_back(NO_SYNTAX_STATE);
        // If top_row lies beyond the last checkpoint, the last one is used and the rows between
        // are computed.
        const std::size_t nearest =
            std::min(checkpoints_.size() - 1, static_cast<std::size_t>(top_row / CHECKPOINT_ROWS));
        start = static_cast<long long>(nearest) * CHECKPOINT_ROWS;
        state = checkpoints_[nearest];
    }
    // Scanning upward from the row above the window, the first cached entry whose text is
    // unchanged gives a later start along with its end state, which saves the rows in between.
    for (long long row = top_row - 1; row >= start; --row) {
        auto it = cache_.find(row);
        if (it != cache_.end() && unchanged(it->second, rows(row))) {
            start = row + 1;
            state = it->second.end_state;
            break;
        }
    }
    // Rows this far above the window keep no entry: only their end state is needed, once.
    constexpr long long KEPT_ABOVE = 2 * CHECKPOINT_ROWS;
    for (long long row = start; row < bottom_row; ++row) {
        // Checkpoints are appended only in order, when the loop reaches the start of the next
        // missing one, so the list never has gaps.
        if (changed_from && row % CHECKPOINT_ROWS == 0 &&
            static_cast<std::size_t>(row / CHECKPOINT_ROWS) == checkpoints_.size()) {
            checkpoints_.push_back(state);
        }
        // Rows more than KEPT_ABOVE above the window only carry the state along; they are counted
        // as work but not cached.
        if (row < top_row - KEPT_ABOVE) {
            ++tokenized_rows_;
            state = end_state_at(row, state);
            continue;
        }
        const std::u32string& text = rows(row);
        Entry& entry = cache_[row];
        // Rows above the window are needed only for their end state.
        bool keep_tokens = row >= top_row;
        // An entry is reused only when it began in the same state, has tokens if the row is shown,
        // and has unchanged text. Otherwise it is redone, and if its end state changes, the rows
        // after it no longer match their start state and are redone too.
        if (entry.start_state == state && (entry.has_tokens || !keep_tokens) &&
            unchanged(entry, text)) {
            state = entry.end_state;
            continue;
        }
        ++tokenized_rows_;
        entry.valid = true;
        entry.start_state = state;
        entry.length = text.size();
        entry.hash = text_hash(text);
        // Rows between KEPT_ABOVE and the window store an end state without tokens, so scrolling
        // up onto them tokenizes them again.
        entry.has_tokens = keep_tokens;
        if (keep_tokens) {
            TokenizedLine line = highlighter_->tokenize_line(std::u32string_view(text), state);
            entry.tokens = std::move(line.tokens);
            entry.end_state = line.state;
        } else {
            entry.tokens = std::vector<SyntaxToken>();
            entry.end_state = highlighter_->end_state(std::u32string_view(text), state);
        }
        state = entry.end_state;
    }
    forget_far_entries(top_row, bottom_row);
}

// Nothing is dropped until the cache holds more than MOST_ENTRIES rows; then the entries more than
// NEAR rows above or below the window are removed.
void EditorSyntax::forget_far_entries(long long top_row, long long bottom_row) {
    // Entries of rows far from the window are dropped once there are many.
    constexpr std::size_t MOST_ENTRIES = 8192;
    constexpr long long NEAR = 3000;
    if (cache_.size() <= MOST_ENTRIES) return;
    std::erase_if(cache_, [&](const auto& entry) {
        return entry.first < top_row - NEAR || entry.first > bottom_row + NEAR;
    });
}

// An uncached row gives a shared empty list; the returned reference lasts until the cache changes.
const std::vector<SyntaxToken>& EditorSyntax::tokens(long long row) const {
    static const std::vector<SyntaxToken> none;
    auto it = cache_.find(row);
    return it == cache_.end() ? none : it->second.tokens;
}

// Example: a walk at row 5 that has read up to column 3 (checked 4) and is asked for column 7
// compares columns 4 to 7 with its copy and sets checked to 8. A question for column 2, for
// another row or for a row of a different length starts a new walk.
bool EditorSyntax::walk_continues(const std::u32string& line, long long row, long long col) {
    // Within a frame a row's columns come in increasing order; the same row asked at a column
    // not beyond the last one is the next frame, and a text that changed under the walk (as far
    // as it was read) is a new walk too.
    if (!walk_.active || row != walk_.row || col <= walk_.col || line.size() != walk_.text.size()) {
        return false;
    }
    auto from = static_cast<std::ptrdiff_t>(walk_.checked);
    auto to = static_cast<std::ptrdiff_t>(col + 1);
    if (!std::equal(line.begin() + from, line.begin() + to, walk_.text.begin() + from))
        return false;
    walk_.checked = static_cast<std::size_t>(col + 1);
    return true;
}

// Gives the pair for one cell. It gives nothing outside the text, without a highlighter, or where
// no colored token covers the cell.
std::optional<int> EditorSyntax::pair_at(const Editor& editor, long long row, long long col) {
    if (!highlighter_ || row < 0 || col < 0 ||
        row >= static_cast<long long>(editor.window_content.size())) {
        return std::nullopt;
    }
    const std::u32string& line = editor.window_content[static_cast<std::size_t>(row)];
    if (col >= static_cast<long long>(line.size())) return std::nullopt;
    if (!walk_continues(line, row, col)) {
        // A new row of a frame: the rows from the window's top down to it are brought up to date
        // (unchanged ones are only compared), so a frame never draws with stale states.
        update(editor.window_content, std::min(editor.wpos.row, row), row + 1);
        walk_.active = true;
        walk_.row = row;
        // The walk keeps its own copy of the row so that later columns can be compared against it.
        walk_.text = line;
        walk_.checked = static_cast<std::size_t>(col + 1);
        walk_.index = 0;
    }
    walk_.col = col;
    // After update the row has an entry with tokens, since it lies within [top, row + 1). Tokens
    // are half-open [start, end) and in order, and walk_.index only moves forward within a walk,
    // so a row's columns cost one pass over its tokens. With tokens [0,3) and [5,8), column 4
    // moves the index to the second token, which starts after 4, so there is no color.
    const std::vector<SyntaxToken>& row_tokens = cache_[row].tokens;
    auto column = static_cast<std::uint32_t>(col);
    while (walk_.index < row_tokens.size() && row_tokens[walk_.index].end <= column) ++walk_.index;
    if (walk_.index < row_tokens.size() && row_tokens[walk_.index].start <= column) {
        if (int pair = syntax_color_pair(row_tokens[walk_.index].type)) return pair;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The editor's side

void Editor::attach_syntax() {
    // The cache is made once per editor, from the file's suffix; later calls only define the
    // colors again and rebind syntax_pair_of.
    if (!syntax) {
        syntax =
            std::make_shared<EditorSyntax>(SyntaxRegistry::builtin().get_plugin(file_suffix(file)));
    }
    if (screen_) define_syntax_colors(*screen_, syntax->highlighter().get());
    // The function captures the shared cache, keeping it alive as long as syntax_pair_of exists.
    syntax_pair_of = [state = syntax](const Editor& editor, long long row, long long col) {
        return state->pair_at(editor, row, col);
    };
}

// Shows the language list full screen and reads keys until a choice ends it; every path returns
// true. Quit, interrupt and Escape leave the highlighter as it was.
bool select_syntax_highlighter(Editor& editor) {
    Screen* screen = editor.screen();
    if (!screen || !editor.syntax) return true;
    EditorSyntax& syntax = *editor.syntax;
    std::vector<SyntaxRegistry::Entry> languages = SyntaxRegistry::builtin().available();
    if (languages.empty()) return true;

    std::vector<std::u32string> labels;
    std::optional<int> current;
    int longest = 0;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        labels.push_back(language_label(languages[i]));
        longest = std::max(longest, static_cast<int>(labels.back().size()));
        // The highlight starts on the language now in use, or on the first entry.
        if (!current && syntax.highlighter() && languages[i].highlighter == syntax.highlighter()) {
            current = static_cast<int>(i);
        }
    }
    LanguageList list;
    list.count = static_cast<int>(languages.size());
    list.selected = current.value_or(0);
    // The list takes the screen but for the "..." row and the hint row.
    auto list_rows = [&] { return screen->rows() - 2; };
    // center puts the current language in the middle of the list: entry 25 of 30 with 10 list rows
    // gives top 20. resize then sets the limit for sideways scrolling.
    list.center(list_rows());
    list.resize(list_rows(), screen->columns(), longest);

    screen->show_cursor(false);
    screen->clear();
    for (;;) {
        draw_language_list(*screen, labels, list, current);
        KeyEvent event = editor.prompt_key(true);
        const std::string& action = event.action;
        bool confirm = action == "_function_sel_highlight" || action == "_key_enter";
        if (action == "_action_quit" || action == "_action_interrupt") return true;
        if (action == "_action_resize") {
            list.resize(list_rows(), screen->columns(), longest);
            screen->clear();
        } else if (action == "_move_key_up" || action == "_move_key_down") {
            // Arrow keys move one entry, and ten with Ctrl, clamped to the list; left and right
            // scroll long labels sideways.
            list.select(list.selected + (action == "_move_key_up" ? -1 : 1));
        } else if (action == "_move_key_ctl_up" || action == "_move_key_ctl_down") {
            list.select(list.selected + (action == "_move_key_ctl_up" ? -10 : 10));
        } else if (action == "_move_key_left" || action == "_move_key_right") {
            list.scroll(action == "_move_key_left" ? -1 : 1);
        } else if (action == "_move_key_ctl_left" || action == "_move_key_ctl_right") {
            list.scroll(action == "_move_key_ctl_left" ? -10 : 10);
        } else if (action == "_move_key_mouse") {
            std::optional<MouseEvent> mouse = screen->mouse_event();
            // A click on a shown list row selects it; presses of button 4 and button 5 move the
            // selection up or down by one.
            if (mouse && (mouse->state & (MOUSE_B1_CLICKED | MOUSE_B1_PRESSED)) && mouse->y >= 0 &&
                mouse->y < list.rows && list.top + mouse->y < list.count) {
                list.select(list.top + mouse->y);
            } else if (mouse && (mouse->state & MOUSE_B4_PRESSED)) {
                list.select(list.selected - 1);
            } else if (mouse && (mouse->state & MOUSE_B5_PRESSED)) {
                list.select(list.selected + 1);
            }
        } else if (event.is_text) {
            if (event.text == U"\x1b") return true;
            // Space confirms, like Enter.
            confirm = confirm || event.text == U" ";
        }
        if (!confirm) continue;
        std::shared_ptr<const SyntaxHighlighter> chosen =
            languages[static_cast<std::size_t>(list.selected)].highlighter;
        // Confirming the language already in use turns highlighting off; any other language
        // replaces it and gets its colors defined.
        if (chosen == syntax.highlighter()) {
            syntax.set_highlighter(nullptr);
        } else {
            syntax.set_highlighter(chosen);
            define_syntax_colors(*screen, chosen.get());
        }
        return true;
    }
}

}  // namespace velmora
