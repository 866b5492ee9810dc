#pragma once
// The full-screen hex editor. One instance edits one file: the grid of its bytes with the edit
// overlay (hex_grid.hpp), the cursor, the selection anchor and the window's first row. Keys come
// from a KeyReader as action names and are dispatched by family; the view is drawn on a Screen.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fullscreen/hex/hex_grid.hpp"
#include "fullscreen/keys/key_loop.hpp"
#include "fullscreen/keys/key_map.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/position.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "fullscreen/file_frame.hpp"
#include "persistence/view_state.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

/// More cells per row than any screen shows; larger settings are cut to it.
inline constexpr long long HEX_EDITOR_MAX_COLUMNS = 1 << 16;

/// Settings shared by every hex editor, set once at start-up.
struct HexEditorSettings {
    static inline bool loading_failed = false;
    /// Only changes the help line for saving ("alt+S" instead of "^S"); both keys save.
    static inline bool save_with_alt = false;
    static inline bool debug_mode = false;
    static inline bool unicode_escaped_search = true;
    static inline bool unicode_escaped_insert = true;
    static inline int columns = 16;
};

class HexEditor : public FileFrame {
  public:
    /// Opens the hex editor on the first file (and on the files the file panel picks
    /// afterwards). True when any instance wrote its file.
    static bool open(const std::vector<FileEntry>& files);
    /// Continues a view recreated from the state file, then the files the panel picks.
    static bool resume(std::unique_ptr<HexEditor> editor);
    /// The view as the state file keeps it: the grid (the rest of the file is read first), its
    /// edits, positions, search and the hex editors' settings.
    ViewRecord view_record();
    /// A hex editor recreated from a saved view, the file not read again; the saved settings
    /// replace those of start-up. Throws InvalidViewState.
    static std::unique_ptr<HexEditor> from_record(const ViewRecord& record);
    static void set_flags(bool save_with_alt, bool debug_mode, bool unicode_escaped_search,
                          bool unicode_escaped_insert, int columns);

    /// An editor on entry `file_idx` of `files` (at `commit`, when given), its first rows read.
    /// A hex editor that is filled from a saved view instead of the file.
    struct Unread {};
    HexEditor(Unread, std::vector<FileEntry> files);
    HexEditor(std::vector<FileEntry> files, std::size_t file_idx = 0,
              std::optional<CommitRecord> commit = std::nullopt);
    HexEditor(const HexEditor&) = delete;
    HexEditor& operator=(const HexEditor&) = delete;

    /// Attaches the screen that the instance draws on and reads keys from.
    void attach(Screen& screen);
    /// Runs the main loop until the editor closes.
    void run();
    /// Handles the keys already pending, drawing a frame after each batch (tests, benchmarks).
    void process_pending_keys();
    /// Handles one key event as the main loop does.
    void handle_key(const KeyEvent& event);
    /// Draws one frame.
    void render_screen();

    // --- model ---
    HexGrid grid;
    /// Which digit of the cursor cell the next typed digit replaces (0 = the high one).
    int edited_byte_pos = 0;
    Position cpos, wpos, spos;
    bool selecting = false;
    bool scrolling = false;
    /// The last search as upper-case hexadecimal digits.
    std::string search;
    /// Matches to highlight in the next frame: start cell -> (length in digits, start digit).
    std::map<Position, std::pair<long long, int>> search_items;

    /// (visible grid rows, columns).
    std::pair<int, int> getxymax() const;
    /// (first, last) cell of the selection, ordered.
    std::pair<Position, Position> selected_area() const;
    long long cell_index(Position p) const { return p.row * grid.columns() + p.col; }
    /// Loads the rows the view needs and runs the cursor fix-up.
    void prepare_view();
    /// Clamps the cursor into the grid, carrying columns over row ends, and moves the window to
    /// it unless the last key scrolled.
    void fix_cursor_position(int visible_rows);
    /// Reads the file (or the commit's version) from the start; drops every edit.
    void setup_file(bool first_setup = true);

    // --- editing ---
    /// One typed character: a digit overwrites, Space, "<" and ">" insert.
    void key_string(char32_t ch);
    void insert_byte(char32_t ch);
    void key_dc();
    void key_dl();
    void key_backspace();
    void key_ctl_backspace();
    /// Inserts one byte after the cursor and moves onto it.
    void insert_byte_value(unsigned char byte);

    // --- commands ---
    bool action_save();
    bool action_reload();
    bool action_jump();
    bool action_insert();
    bool action_quit();
    bool action_interrupt();
    bool action_copy();
    bool action_cut();
    bool action_paste();
    bool action_resize();
    /// Ctrl+F1: the file panel; a new choice ends the editor (after the quit question).
    bool action_file_selection();
    /// ^B: saves the view and stops the process until it is continued.
    bool action_background();
    /// ^F (0), F3 (1), Shift+F3 (-1).
    bool action_find(int find_next);
    void function_help();
    void select_all();
    void mouse();

    /// Draws the error line (`tmp_error`, else the error bar) and `msg` on the message line.
    void action_render_scr(const std::string& msg, const std::string& tmp_error = "");
    /// The next key of a prompt; resize and background are handled here first.
    KeyEvent prompt_key();
    /// The status line for a screen of `columns`.
    std::string status_line(int columns) const;
    /// The header and border texts for `columns` cells per row.
    static std::string header_text(int columns);
    static std::string border_text(int columns, bool top);
    /// One grid row as drawn (without edits), before cutting to the screen.
    std::string row_text(long long row);

  private:
    KeyLoopHooks loop_hooks();
    void dispatch_key(const std::string& action, const KeyEvent& event);
    bool dispatch_action(const std::string& action);
    void dispatch_function(const std::string& action);
    void dispatch_move(const std::string& action);
    void dispatch_select(const std::string& action);
    void dispatch_scroll(const std::string& action);
    void type_text(const std::u32string& text);
    /// Copies the cells a copy acts on; false (with the error line set) when that failed.
    bool copy_to_clipboard();
    /// The clipboard's text; without one the error line says so.
    std::optional<std::u32string> clipboard_text();
    /// A file could not be read or written: the reason takes its own line, the view counts as
    /// unsaved.
    void show_file_error(const std::string& message, bool writing);
    /// The cells a delete or restore acts on: the selection, else the cursor cell; [from, to).
    std::pair<long long, long long> target_cells() const;
    void move_to_selection_edge(bool to_first);
    void move_page_up();
    void move_page_down();
    void scroll_to(long long row);
    /// One search from the cursor with what was typed (or the last search); false with
    /// `error` set when nothing was found.
    bool run_find(const std::u32string& typed, bool byte_mode, int direction, std::string& error);
    void draw_highlights(int visible, const std::vector<std::vector<HexGrid::Cell>>& rows);
    void draw_match(Position at, long long length, int half, int pair, int visible);
    /// Screen column of a cell's first digit and of its decoded character in a row line.
    int hex_column(long long row, long long col) const;
    int text_column(long long row, long long col) const;

    std::string top_offset_, top_line_, bot_line_;
};

/// A typed character upper-cased when it is an ASCII letter (the digit keys are "0"-"9", "A"-"F").
inline char32_t hex_key_upper(char32_t ch) { return ch >= U'a' && ch <= U'z' ? ch - 32 : ch; }
/// Whether a typed character is a hexadecimal digit of either case.
inline bool is_hex_key(char32_t ch) {
    char32_t upper = hex_key_upper(ch);
    return upper < 0x80 && HEX_BYTE_KEYS.find(static_cast<char>(upper)) != std::string_view::npos;
}
/// The hexadecimal digits of a text, upper-cased; everything else is dropped.
inline std::u32string hex_digits_of(std::u32string_view text) {
    std::u32string digits;
    for (char32_t c : text) {
        if (is_hex_key(c)) digits.push_back(hex_key_upper(c));
    }
    return digits;
}

}  // namespace velmora
