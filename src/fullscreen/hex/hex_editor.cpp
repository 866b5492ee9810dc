// The hex editor's life on one file: set-up, the main loop with its dispatch by action family,
// and the cursor fix-up that runs after every key.

#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/hex/hex_faces.hpp"

#include <algorithm>

#include "domain/errors.hpp"
#include "fullscreen/keys/key_guard.hpp"
#include "fullscreen/keys/key_loop.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

/// Rows read when a file is opened, before the view asks for more: the grid starts as one
/// empty row, so this reads 30 rows.
constexpr long long INITIAL_ROWS = 31;

/// Alt+S as a terminal sends it: Escape and "s" in one burst.
bool is_alt_s(const KeyEvent& event) {
    // The whole text must be exactly these two characters; longer bursts that contain Escape and
    // "s" are split up in type_text instead.
    return event.is_text && (event.text == U"\x1bs" || event.text == U"\x1bS");
}

}  // namespace

void HexEditor::set_flags(bool save_with_alt, bool debug_mode, bool unicode_escaped_search,
                          bool unicode_escaped_insert, int columns) {
    HexEditorSettings::save_with_alt = save_with_alt;
    HexEditorSettings::debug_mode = debug_mode;
    HexEditorSettings::unicode_escaped_search = unicode_escaped_search;
    HexEditorSettings::unicode_escaped_insert = unicode_escaped_insert;
    // At least one column, so the divisions of the cursor fix-up never divide by zero.
    HexEditorSettings::columns = std::max(columns, 1);
}

// The grid and the header and border texts take the column count in force now, so set_flags must
// run before an editor is built for its columns to apply.
HexEditor::HexEditor(Unread, std::vector<FileEntry> entries)
    : FileFrame(std::move(entries)),
      grid(HexEditorSettings::columns),
      top_offset_(header_text(HexEditorSettings::columns)),
      top_line_(border_text(HexEditorSettings::columns, true)),
      bot_line_(border_text(HexEditorSettings::columns, false)) {}

HexEditor::HexEditor(std::vector<FileEntry> entries, std::size_t file_idx,
                     std::optional<CommitRecord> commit)
    : HexEditor(Unread{}, std::move(entries)) {
    choose_file(file_idx, std::move(commit));
    // choose_file comes first because setup_file reads file and file_commit_hash.
    setup_file(true);
}

void HexEditor::attach(Screen& screen) {
    attach_frame(screen);
    screen.show_cursor(false);
    screen.use_palette(hex_faces::PALETTE);
}

void HexEditor::setup_file(bool first_setup) {
    // The grid is emptied first, so a failed read leaves no bytes of an earlier file behind.
    grid.reset(ByteSource::from_bytes(std::string()));
    error_bar.clear();
    status_bar_size = 1;
    try {
        if (!file_commit_hash) {
            grid.reset(ByteSource::open_file(file));
            grid.load_upto_rows(INITIAL_ROWS);
            unsaved_progress = false;
        } else {
            // Named before the fetch, so that a failed fetch still says which view failed.
            if (display_name.rfind("GIT: ", 0) != 0) display_name = "GIT: " + display_name;
            if (first_setup) {
                // The version shown differs from the working file until it is saved there.
                unsaved_progress = true;
            }
            grid.reset(ByteSource::from_bytes(
                GitHelper::get_git_file_bytes_at_commit(file, *file_commit_hash)));
            grid.load_upto_rows(INITIAL_ROWS);
        }
    } catch (const KeyboardInterrupt&) {
        // An interrupt travels on; any other failure is shown as a read error and logged at debug
        // level only.
        throw;
    } catch (const std::exception& e) {
        show_file_error(e.what(), false);
    }
}

void HexEditor::show_file_error(const std::string& message, bool writing) {
    unsaved_progress = true;
    error_bar = message;
    // Two status rows give the error its own line; getxymax takes them off the visible rows.
    status_bar_size = 2;
    if (writing) {
        logger.error(message);
    } else {
        logger.debug(message);
    }
}

std::pair<int, int> HexEditor::getxymax() const {
    int rows = screen_ ? screen_->rows() : 24;
    int cols = screen_ ? screen_->columns() : 80;
    // With 24 rows and one status row, 24 - 1 - 3 = 20 grid rows show; without a screen 24 by 80
    // is assumed, and neither result drops below 1.
    return {std::max(rows - status_bar_size - 3, 1), std::max(cols, 1)};
}

std::pair<Position, Position> HexEditor::selected_area() const {
    Position a = spos, b = cpos;
    // The anchor may lie after the cursor when the selection was extended backwards.
    if (b < a) std::swap(a, b);
    return {a, b};
}

void HexEditor::prepare_view() {
    int visible = getxymax().first;
    // Rows are read a screenful past the farther of the cursor and the window, plus two, before
    // the cursor is clamped to the row count.
    grid.load_upto_rows(visible + std::max(cpos.row, wpos.row) + 2);
    fix_cursor_position(visible);
}

void HexEditor::fix_cursor_position(int visible_rows) {
    const long long rows = grid.row_count();
    const long long columns = grid.columns();
    cpos.row = std::clamp(cpos.row, 0LL, rows - 1);
    if (cpos.col < 0 && cpos.row > 0) {
        // With 16 columns, cursor (3, -20): up = min(3, (20 + 15) / 16 = 2) = 2, giving (1, 12).
        long long up = std::min(cpos.row, (-cpos.col + columns - 1) / columns);
        cpos.col += up * columns;
        cpos.row -= up;
    }
    // Every row before the last is full, so carrying over row ends is a division.
    if (cpos.row < rows - 1 && cpos.col >= grid.row_length(cpos.row)) {
        // With 16 columns and five rows, cursor (1, 40): down = min(3, 40 / 16 = 2) = 2, giving
        // (3, 8).
        long long down = std::min(rows - 1 - cpos.row, cpos.col / columns);
        cpos.col -= down * columns;
        cpos.row += down;
    }
    // The last row may be shorter than the others; on an empty row the column becomes 0.
    cpos.col = std::clamp(cpos.col, 0LL, std::max(0LL, grid.row_length(cpos.row) - 1));
    // After a scroll key the window stays where the scroll put it, even if the cursor is off
    // screen.
    if (scrolling) return;
    if (cpos.row < wpos.row) {
        wpos.row = cpos.row;
    } else if (cpos.row >= wpos.row + visible_rows) {
        // With the window at row 0, 20 visible rows and the cursor on row 25, the window moves to
        // row 6 so the cursor is on its last row.
        wpos.row = cpos.row - visible_rows + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Main loop

KeyLoopHooks HexEditor::loop_hooks() {
    return {[this] { render_screen(); }, nullptr,
            [this](const KeyEvent& event) { handle_key(event); }, [this] { return running; }};
}

void HexEditor::run() { run_loop(loop_hooks()); }

void HexEditor::process_pending_keys() { run_pending(loop_hooks()); }

void HexEditor::handle_key(const KeyEvent& key) {
    KeyEvent event = key;
    // Alt+S is rewritten before the family lookup so it dispatches as the save action.
    if (is_alt_s(event)) event.action = "_action_save";
    const std::string& action = event.action;
    ActionFamily family = family_of(action);
    // Any key other than typed text makes the next digit start at the high digit of a cell.
    if (action != "_key_string") edited_byte_pos = 0;
    scrolling = false;
    guard_key(error_bar, [&] {
        switch (family) {
            case ActionFamily::KEY:
                dispatch_key(action, event);
                break;
            case ActionFamily::ACTION:
                // dispatch_action returning false closes the editor.
                if (!dispatch_action(action)) running = false;
                break;
            case ActionFamily::MOVE:
                dispatch_move(action);
                break;
            case ActionFamily::FUNCTION:
                dispatch_function(action);
                break;
            case ActionFamily::SCROLL:
                scrolling = true;
                dispatch_scroll(action);
                break;
            case ActionFamily::SELECT:
                // The anchor is set only on the first select key, so further select keys keep
                // extending from it.
                if (!selecting) spos = cpos;
                dispatch_select(action);
                selecting = true;
                break;
            case ActionFamily::INDENT:
            case ActionFamily::HISTORY:
            case ActionFamily::NONE:
                break;  // no indentation and no undo in the hex editor
        }
    });
    // Any other key ends the selection; mouse moves keep it.
    if (family != ActionFamily::SELECT && action != "_move_key_mouse") selecting = false;
    if (running) prepare_view();
}

void HexEditor::dispatch_key(const std::string& action, const KeyEvent& event) {
    if (action == "_key_string") {
        if (event.is_text) type_text(event.text);
    } else if (action == "_key_dc") {
        key_dc();
    } else if (action == "_key_dl") {
        key_dl();
    } else if (action == "_key_backspace") {
        key_backspace();
    } else if (action == "_key_ctl_backspace") {
        key_ctl_backspace();
    }
}

void HexEditor::type_text(const std::u32string& text) {
    // Keys typed faster than the screen is drawn arrive together; each is one key.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each character after the first sees the view fixed up, as it would if it had come as its
        // own key.
        if (i > 0) prepare_view();
        // Escape followed by "s" inside a burst saves and consumes both characters.
        if (text[i] == U'\x1b' && i + 1 < text.size() &&
            (text[i + 1] == U's' || text[i + 1] == U'S')) {
            edited_byte_pos = 0;
            action_save();
            ++i;
            continue;
        }
        key_string(text[i]);
    }
}

}  // namespace velmora
