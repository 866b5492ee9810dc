/*
 * Holds a file's rows in window_content and runs a key loop that turns each key event into an
 * edit, move, scroll, selection, history or function action. Rows come either lazily from a
 * RowSource opened on the working file or all at once from a git revision. handle_key dispatches
 * by action family inside guard_key, then clamps the cursor, scrolls the window in
 * enforce_boundaries and records the step in history. replay re-applies a recorded editing action
 * by its name and saved texts. Settings in EditorSettings are static, so every Editor instance
 * shares them.
 */
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/editor_faces.hpp"

#include <algorithm>

#include "domain/errors.hpp"
#include "fullscreen/keys/key_guard.hpp"
#include "fullscreen/keys/key_loop.hpp"
#include "fullscreen/keys/key_map.hpp"
#include "service/bytes/display_chars.hpp"
#include "service/io/io_helper.hpp"
#include "service/status/logger.hpp"
#include "service/text/encoding.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

/// Lines read when a file is opened, before the view asks for more.
constexpr long long INITIAL_LINES = 30;

}  // namespace

// Writes static settings, so the change applies to every editor, open or later.
void Editor::set_indentation(std::u32string indentation, bool auto_indent) {
    EditorSettings::special_indentation = std::move(indentation);
    EditorSettings::auto_indent = auto_indent;
}

void Editor::set_flags(bool save_with_alt, bool debug_mode, bool unicode_escaped_search,
                       bool unicode_escaped_replace, const std::string& file_encoding) {
    EditorSettings::save_with_alt = save_with_alt;
    EditorSettings::debug_mode = debug_mode;
    EditorSettings::unicode_escaped_search = unicode_escaped_search;
    EditorSettings::unicode_escaped_replace = unicode_escaped_replace;
    EditorSettings::file_encoding = file_encoding;
}

// Only fills the table of special characters, keyed by code point; no file is read here.
Editor::Editor(Unread, std::vector<FileEntry> entries) : FileFrame(std::move(entries)) {
    for (const SpecialChar& sc : SPECIAL_CHARS) {
        special_chars[static_cast<char32_t>(sc.code)] = std::string(sc.symbol);
    }
}

Editor::Editor(std::vector<FileEntry> entries, std::size_t file_idx,
               std::optional<CommitRecord> commit)
    : Editor(Unread{}, std::move(entries)) {
    // choose_file must come before setup_file, because setup_file reads whichever file and commit
    // were chosen.
    choose_file(file_idx, std::move(commit));
    setup_file();
}

Editor::~Editor() = default;

void Editor::attach(Screen& screen) {
    attach_frame(screen);
    screen.use_palette(editor_faces::PALETTE);
    attach_syntax();
}

// All per-file state is reset before reading. line_sep starts as "\n" but is marked unknown, so
// the first line end actually read replaces it.
void Editor::setup_file() {
    window_content.clear();
    read_incomplete = false;
    read_failure_noted_ = false;
    line_sep.assign(1, '\n');
    line_sep_unknown_ = true;
    error_bar.clear();
    status_bar_size = 1;
    unsaved_progress = false;
    if (file_commit_hash) {
        setup_commit_view();
        return;
    }
    try {
        // An IoError with ENOENT does not set read_incomplete, so the missing file can still be
        // saved. Any other failure marks the content incomplete.
        window_content.open(RowSource::open_file(file, EditorSettings::file_encoding));
    } catch (const IoError& e) {
        // A missing file opens empty and is created by the first save.
        fail_reading(e.what(), e.error_number() != ENOENT);
    } catch (const std::exception& e) {
        fail_reading(e.what(), true);
    }
    // Only the first INITIAL_LINES rows are read now; the key loop loads more through
    // build_file_upto. An empty result still gets one row, so cpos always has a row to point at.
    build_file_upto(INITIAL_LINES);
    if (window_content.empty()) window_content.push_back(Line());
}

void Editor::setup_commit_view() {
    // Named before the fetch, so that a failed fetch still says which view failed.
    if (display_name.rfind("GIT: ", 0) != 0) display_name = "GIT: " + display_name;
    // The revision differs from the working file until it is saved there.
    unsaved_progress = true;
    try {
        std::string text = decode(GitHelper::get_git_file_bytes_at_commit(file, *file_commit_hash),
                                  "utf-8", ErrorMode::REPLACE);
        // The length of a line without the line end it was split at.
        auto content_length = [](std::string_view line) {
            std::vector<std::string_view> parts = split_lines(line);
            return parts.empty() ? std::size_t{0} : parts.front().size();
        };
        // The split keeps the line ends, and content_length measures each line without its end.
        // For "a\r\nb", the first line "a\r\n" has length 1 < 3, so line_sep becomes "\r\n".
        std::vector<std::string_view> lines = split_lines(text, true);
        for (std::string_view line : lines) {
            std::size_t length = content_length(line);
            if (line_sep_unknown_ && length < line.size()) {
                line_sep = std::string(line.substr(length));
                line_sep_unknown_ = false;
            }
            window_content.push_back(to_u32(line.substr(0, length)));
        }
        // A last line end leaves an empty last row, as in a working file, so that saving the
        // revision writes its bytes exactly.
        if (lines.empty() || content_length(lines.back()) < lines.back().size()) {
            window_content.push_back(Line());
        }
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception& e) {
        // On any failure other than an interrupt, the rows already added are thrown away and one
        // empty row is left, with the error on a two-row status bar.
        window_content.clear();
        window_content.push_back(Line());
        error_bar = e.what();
        status_bar_size = 2;
        // A revision that could not be read is never written over the working file.
        read_incomplete = true;
        logger.debug(e.what());
    }
}

void Editor::fail_reading(const std::string& message, bool incomplete) {
    // The error takes a second status row. read_incomplete is set only when asked for and is never
    // cleared here.
    if (incomplete) read_incomplete = true;
    unsaved_progress = true;
    error_bar = message;
    status_bar_size = 2;
    logger.debug(message);
}

void Editor::note_read_failure() {
    const RowSource* source = window_content.source();
    if (!source) return;
    // This runs after each load. A separator still unknown is taken from the source as soon as the
    // source has seen one.
    if (line_sep_unknown_ && !source->first_separator().empty()) {
        line_sep = source->first_separator();
        line_sep_unknown_ = false;
    }
    // A failure of the source is reported only once, through read_failure_noted_, even though this
    // runs after every load.
    if (read_failure_noted_ || source->failure().empty()) return;
    read_failure_noted_ = true;
    fail_reading(source->failure(), true);
}

std::pair<int, int> Editor::getxymax() const {
    // Without a screen, 24 by 80 is assumed. The status rows are subtracted, and both results are
    // at least 1.
    int rows = screen_ ? screen_->rows() : 24;
    int cols = screen_ ? screen_->columns() : 80;
    return {std::max(rows - status_bar_size, 1), std::max(cols, 1)};
}

void Editor::build_file_upto(std::optional<long long> to_row) {
    long long target;
    if (to_row) {
        target = *to_row;
    } else {
        // With no target, enough rows are loaded to fill the screen below the farther of the
        // cursor and the window top. 20 rows, cpos.row 50 and wpos.row 40 give 71.
        target = getxymax().first + std::max(cpos.row, wpos.row) + 1;
    }
    window_content.load_upto(static_cast<std::size_t>(std::max(0LL, target)));
    note_read_failure();
}

void Editor::build_file() {
    // Loads every remaining row.
    window_content.load_upto(SIZE_MAX);
    note_read_failure();
}

std::pair<Position, Position> Editor::selected_area() const {
    Position a = spos, b = cpos;
    // Orders the anchor and the cursor, so that the first returned position comes before the
    // second, whichever way the selection was made.
    if (b < a) std::swap(a, b);
    // After some undos the anchor can point past the end of its row: clamp both ends.
    auto clamp = [this](Position p) {
        long long last = static_cast<long long>(window_content.size()) - 1;
        p.row = std::clamp(p.row, 0LL, last);
        p.col = std::clamp(p.col, 0LL, static_cast<long long>(window_content[p.row].size()));
        return p;
    };
    return {clamp(a), clamp(b)};
}

std::vector<Editor::Line> Editor::selected_text() const {
    // Without a selection, the result is the character under the cursor, or one empty line at the
    // end of a row.
    if (!selecting) {
        const Line& row = window_content[cpos.row];
        if (cpos.col < static_cast<long long>(row.size())) return {row.substr(cpos.col, 1)};
        return {Line()};
    }
    auto [from, to] = selected_area();
    if (from.row == to.row) return {window_content[from.row].substr(from.col, to.col - from.col)};
    // A selection from (1,3) to (3,2) gives row 1 from column 3, all of row 2, and row 3 up to
    // column 2.
    std::vector<Line> out;
    out.push_back(window_content[from.row].substr(from.col));
    for (long long r = from.row + 1; r < to.row; ++r) out.push_back(window_content[r]);
    out.push_back(window_content[to.row].substr(0, to.col));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Main loop

KeyLoopHooks Editor::loop_hooks() {
    // The hooks are, in order: render, load the rows the view needs, handle one key, and tell
    // whether the loop keeps running.
    return {[this] { render_screen(); }, [this] { build_file_upto(); },
            [this](const KeyEvent& event) { handle_key(event); }, [this] { return running; }};
}

void Editor::run() { run_loop(loop_hooks()); }

void Editor::process_pending_keys() { run_pending(loop_hooks()); }

void Editor::handle_key(const KeyEvent& event) {
    const std::string& action = event.action;
    ActionFamily family = family_of(action);
    deleted_line = false;
    // The positions before the action are kept, so that history can record the step with its state
    // before and after.
    Position pre_cpos = cpos, pre_spos = spos;
    bool pre_selecting = selecting;
    std::optional<Line> text;
    const bool handled = guard_key(error_bar, [&] {
        switch (family) {
            case ActionFamily::KEY:
                // A function key without a meaning (F5, say) must not delete a selection.
                if (selecting && !(action == "_key_string" && !event.is_text)) {
                    remove_chunk();
                    // After the selection is removed, the recorded step starts at the collapsed
                    // cursor, not at the old selection.
                    pre_cpos = cpos;
                    pre_spos = spos;
                }
                text = dispatch_key(action, event);
                break;
            case ActionFamily::INDENT:
                text = action == "_indent_tab" ? indent_tab(event_text(event))
                                               : indent_btab(event_text(event));
                break;
            case ActionFamily::ACTION:
                // dispatch_action returning false ends the key loop.
                if (!dispatch_action(action, event)) running = false;
                break;
            case ActionFamily::SCROLL:
                // While scrolling is set, enforce_boundaries leaves wpos alone, so the window can
                // move away from the cursor.
                scrolling = true;
                dispatch_scroll(action);
                break;
            case ActionFamily::MOVE:
                dispatch_move(action);
                break;
            case ActionFamily::HISTORY:
                if (action == "_history_undo") {
                    history.undo(*this);
                } else {
                    history.redo(*this);
                }
                break;
            case ActionFamily::SELECT:
                if (!selecting) spos = cpos;
                dispatch_select(action);
                selecting = true;
                break;
            case ActionFamily::FUNCTION:
                dispatch_function(action);
                break;
            case ActionFamily::NONE:
                break;
        }
    });
    // When guard_key returns false, its message in error_bar needs a second status row.
    if (!handled) status_bar_size = 2;  // the message takes a second row
    // A selection ends after any action except indent, history, select or a mouse move, unless the
    // action set keep_selection_. That flag lasts for one key only.
    if (family != ActionFamily::INDENT && family != ActionFamily::HISTORY &&
        family != ActionFamily::SELECT && action != "_move_key_mouse" && !keep_selection_) {
        selecting = false;
    }
    keep_selection_ = false;
    enforce_boundaries(action);
    history.add(action, deleted_line, pre_cpos, cpos, pre_spos, spos, pre_selecting, selecting,
                text);
    // The auto-indent after Enter is recorded as a separate step of its own, after the Enter
    // itself.
    if (EditorSettings::auto_indent && action == "_key_enter") auto_indent_row();
}

void Editor::auto_indent_row() {
    const Line& unit = EditorSettings::special_indentation;
    if (unit.empty() || cpos.row == 0) return;
    const Line& above = window_content[cpos.row - 1];
    std::size_t count = 0;
    // Counts the whole copies of the indentation unit at the start of the row above. With the unit
    // "  " and the row "     x", two copies fit, and the third compare fails on " x".
    while ((count + 1) * unit.size() <= above.size() &&
           above.compare(count * unit.size(), unit.size(), unit) == 0) {
        ++count;
    }
    if (count == 0) return;
    Line indentation;
    for (std::size_t i = 0; i < count; ++i) indentation += unit;
    Position pre_cpos = cpos, pre_spos = spos;
    bool pre_selecting = selecting;
    std::optional<Line> typed = insert_typed(indentation, true);
    history.add("_key_string", false, pre_cpos, cpos, pre_spos, spos, pre_selecting, selecting,
                typed);
    // snap_pos follows the cursor, so the next vertical move keeps the indented column.
    snap_pos = cpos;
}

void Editor::enforce_boundaries(const std::string& action) {
    ActionFamily family = family_of(action);
    // Vertical moves and selections keep snap_pos.col as the wanted column. Passing through a
    // short row and then onto a long one brings the cursor back to that column. Other actions
    // reset snap_pos to the cursor.
    bool vertical =
        (family == ActionFamily::MOVE || family == ActionFamily::SELECT) &&
        (action.find("_up") != std::string::npos || action.find("_down") != std::string::npos);
    cpos.row = std::clamp(cpos.row, 0LL, static_cast<long long>(window_content.size()) - 1);
    long long length = static_cast<long long>(window_content[cpos.row].size());
    if (vertical) {
        snap_pos.row = cpos.row;
        cpos.col = std::min(snap_pos.col, length);
    } else {
        snap_pos = cpos;
    }
    cpos.col = std::clamp(cpos.col, 0LL, length);
    if (scrolling) return;
    // The window scrolls only as far as it must to show the cursor. With 20 rows, wpos.row 0 and
    // cpos.row 25, wpos.row becomes 6.
    auto [rows, cols] = getxymax();
    if (cpos.row < wpos.row) {
        wpos.row = cpos.row;
    } else if (cpos.row >= wpos.row + rows) {
        wpos.row = cpos.row - rows + 1;
    }
    if (cpos.col < wpos.col) {
        wpos.col = cpos.col;
    } else if (cpos.col >= wpos.col + cols) {
        wpos.col = cpos.col - cols + 1;
    }
}

Editor::Line Editor::event_text(const KeyEvent& event) {
    return event.is_text ? event.text : Line();
}

std::optional<Editor::Line> Editor::dispatch_key(const std::string& action, const KeyEvent& event) {
    if (action == "_key_string") {
        // A non-text key string inserts nothing. It still returns an empty text rather than
        // nullopt, unlike an unknown action.
        if (!event.is_text || event.text.empty()) return Line();
        return insert_typed(event.text, true);
    }
    if (action == "_key_enter") return key_enter();
    if (action == "_key_dc") return key_dc();
    if (action == "_key_dl") return key_dl();
    if (action == "_key_backspace") return key_backspace(1);
    if (action == "_key_ctl_backspace") return key_ctl_backspace();
    return std::nullopt;
}

void Editor::set_history_positions(Position c, Position s, bool sel) {
    // A recorded step always fits the text it is replayed on; one from a damaged state file
    // might not, and must not reach past the rows.
    auto inside = [this](Position p) {
        // Clamps rows to the loaded rows and columns to the row's length.
        p.row = std::clamp(p.row, 0LL, row_count() - 1);
        p.col = std::clamp(p.col, 0LL, row_length(p.row));
        return p;
    };
    cpos = inside(c);
    spos = inside(s);
    selecting = sel;
}

void Editor::replay(std::string_view action, const std::vector<std::u32string>& texts) {
    static const Line empty;
    // Missing texts count as empty. A backspace is replayed with the length of its recorded text
    // as the count, so one step that removed n characters removes n again.
    const Line& t0 = texts.empty() ? empty : texts[0];
    const Line& t1 = texts.size() > 1 ? texts[1] : empty;
    if (action == "_key_string") {
        insert_typed(t0, false);
    } else if (action == "_key_enter") {
        key_enter();
    } else if (action == "_key_dc") {
        key_dc();
    } else if (action == "_key_dl") {
        key_dl();
    } else if (action == "_key_backspace") {
        key_backspace(static_cast<long long>(t0.size()));
    } else if (action == "_key_ctl_backspace") {
        key_ctl_backspace();
    } else if (action == "_indent_tab") {
        indent_tab(t0);
    } else if (action == "_indent_btab") {
        indent_btab(t0);
    } else if (action == "_key_remove_chunk") {
        key_remove_chunk();
    } else if (action == "_key_add_chunk") {
        key_add_chunk(t0);
    } else if (action == "_key_replace_search") {
        key_replace_search(t0, t1);
    } else if (action == "_key_replace_search_") {
        // An action name not listed here is ignored.
        key_replace_search_(t0, t1);
    }
}

}  // namespace velmora
