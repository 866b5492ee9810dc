#pragma once
// The full-screen text editor. One instance edits one file: the lines loaded so far (the rest is
// read lazily as the view needs it), the cursor, the selection anchor, the window origin and the
// undo history. Keys come from a KeyReader as action names and are dispatched by family; the
// view is drawn on a Screen.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fullscreen/editor/history.hpp"
#include "fullscreen/editor/editor_search.hpp"
#include "fullscreen/keys/key_loop.hpp"
#include "fullscreen/keys/key_map.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/position.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "fullscreen/file_frame.hpp"
#include "persistence/view_state.hpp"
#include "service/git/git_helper.hpp"
#include "service/document/document.hpp"

namespace velmora {

class EditorSyntax;
class TextSearchIterator;

/// Settings shared by every editor instance, set once at start-up.
struct EditorSettings {
    static inline bool loading_failed = false;
    static inline std::u32string special_indentation = U"\t";
    static inline bool auto_indent = false;
    static inline bool save_with_alt = false;
    static inline bool debug_mode = false;
    static inline bool unicode_escaped_search = true;
    static inline bool unicode_escaped_replace = true;
    static inline std::string file_encoding = "utf-8";
};

class Editor : public HistoryTarget, public FileFrame {
  public:
    using Line = std::u32string;

    /// Opens the editor on the first file (and on the files the file panel picks afterwards).
    /// True when any instance wrote its file.
    static bool open(const std::vector<FileEntry>& files, bool skip_binary = false);
    /// Continues a view recreated from the state file, then the files the panel picks.
    static bool resume(std::unique_ptr<Editor> editor);
    /// The view as the state file keeps it: every line (the rest of the file is read first),
    /// positions, edits and undo history, search, and the editors' settings.
    ViewRecord view_record();
    /// An editor recreated from a saved view, the file not read again; the saved settings
    /// replace those of start-up. Throws InvalidViewState.
    static std::unique_ptr<Editor> from_record(const ViewRecord& record);
    static void set_indentation(std::u32string indentation = U"\t", bool auto_indent = true);
    static void set_flags(bool save_with_alt, bool debug_mode, bool unicode_escaped_search,
                          bool unicode_escaped_replace, const std::string& file_encoding);
    /// The help screen's lines laid out on a screen: centred, cut with "..." where they end.
    static std::vector<std::string> help_layout(const std::vector<std::string>& lines, int rows,
                                                int columns);

    /// An editor on entry `file_idx` of `files`, its first lines loaded.
    /// An editor that is filled from a saved view instead of the file.
    struct Unread {};
    Editor(Unread, std::vector<FileEntry> files);
    Editor(std::vector<FileEntry> files, std::size_t file_idx = 0,
           std::optional<CommitRecord> commit = std::nullopt);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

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
    /// The text: the file's rows, read as far as the view needed them, with the edits.
    Document window_content;
    std::string line_sep = "\n";
    Position cpos, snap_pos, wpos, spos;
    bool selecting = false;
    bool scrolling = false;
    bool deleted_line = false;
    History history;
    std::map<char32_t, std::string> special_chars;
    /// The current search (empty: none yet) and replacement.
    EditorSearch search;
    Line replace;
    /// Matches to highlight in the next frame: position -> length; emptied after each frame.
    std::map<Position, long long> search_items;
    std::vector<std::pair<Position, long long>> search_items_focused_span;
    /// Reading or decoding the file failed part-way: the file is never saved over.
    bool read_incomplete = false;

    /// (text rows, columns).
    std::pair<int, int> getxymax() const;
    /// Loads lines until `to_row` are held (default: one screenful past the cursor and the top).
    void build_file_upto(std::optional<long long> to_row = std::nullopt);
    void build_file();
    bool fully_loaded() const { return window_content.fully_loaded(); }
    long long row_count() const;
    long long row_length(long long row) const;
    /// (first, last) of the selection, ordered, clamped to the text.
    std::pair<Position, Position> selected_area() const;
    std::vector<Line> selected_text() const;

    // --- editing operations (keys and history) ---
    /// Inserts at the cursor; `apply_tab_rule` turns a lone tab in the indentation into the unit.
    Line insert_typed(Line text, bool apply_tab_rule);
    std::optional<Line> key_enter();
    std::optional<Line> key_dc();
    std::optional<Line> key_dl();
    std::optional<Line> key_backspace(long long n);
    std::optional<Line> key_ctl_backspace();
    std::optional<Line> indent_tab(const Line& input);
    std::optional<Line> indent_btab(const Line& input);
    std::optional<Line> key_remove_chunk();
    std::optional<Line> key_add_chunk(const Line& text);
    /// Removes the selection and records it.
    void remove_chunk();
    /// Inserts rows at the cursor, selects them from their start and records it.
    void add_chunk(const std::vector<Line>& rows);
    /// As add_chunk, the text split at its first kind of line break.
    void add_chunk_text(const Line& text);
    void key_replace_search(const Line& replaced, const Line& replacement);
    void key_replace_search_(const Line& replaced, const Line& replacement);

    void set_history_positions(Position cpos, Position spos, bool selecting) override;
    void replay(std::string_view action, const std::vector<std::u32string>& texts) override;

    // --- commands ---
    bool action_save();
    /// Streams the rows to the file in its encoding, replacing it whole.
    void save_document();
    bool action_reload();
    bool action_jump();
    bool action_insert();
    bool action_quit();
    bool action_interrupt();
    bool action_copy();
    bool action_cut();
    bool action_paste();
    bool action_resize();
    /// ^B: saves the view and stops the process until it is continued.
    bool action_background();
    /// Ctrl+F1: the file panel; a new choice ends the editor (after the quit question).
    bool action_file_selection();
    void function_help();
    /// ^F (0), F3 (1), Shift+F3 (-1).
    bool action_find(int find_next);
    /// ^P (0), F2 (1), Shift+F2 (-1).
    bool action_replace(int replace_next);

    /// Draws a prompt line (and a temporary error) over the status rows.
    void action_render_scr(const std::string& msg, const std::string& tmp_error = "",
                           int error_color = 2);
    /// The next key of a prompt; resize and background are handled here first.
    KeyEvent prompt_key(bool hide_cursor);
    /// The status line text for a screen of `columns` (shortened from the left when too wide).
    std::string status_line(int columns) const;
    /// Syntax color of a character, when a highlighter colors it.
    std::function<std::optional<int>(const Editor&, long long row, long long col)> syntax_pair_of;

    // --- syntax highlighting (editor_syntax.cpp) ---
    /// The language and its row token cache; made by the first attach.
    std::shared_ptr<EditorSyntax> syntax;
    /// Picks the language by the file's suffix (first attach only), defines its colors on the
    /// screen, and installs syntax_pair_of (F4 then lists the languages).
    void attach_syntax();

    /// Loads the file from the start (construction and reload).
    void setup_file();

    KeyReader& keys() { return *reader_keys_; }

  private:
    KeyLoopHooks loop_hooks();
    void enforce_boundaries(const std::string& action);
    std::optional<Line> dispatch_key(const std::string& action, const KeyEvent& event);
    bool dispatch_action(const std::string& action, const KeyEvent& event);
    void dispatch_function(const std::string& action);
    void dispatch_move(const std::string& action);
    void dispatch_select(const std::string& action);
    void dispatch_scroll(const std::string& action);
    void auto_indent_row();
    void move_left();
    void move_right();
    void move_up();
    void move_down();
    void move_ctl_left();
    void move_ctl_right();
    void move_ctl_up();
    void move_ctl_down();
    void move_page_up();
    void move_page_down();
    void move_home();
    void move_end();
    void move_ctl_home();
    void move_ctl_end();
    void move_to_selection_edge(bool to_start);
    void mouse();
    bool join_with_next_row();
    bool join_with_row_above();
    bool insert_hex_bytes(const Line& digits, std::string& error);
    void prepare_search_start(bool downwards);
    bool run_find(const Line& typed, bool pattern_mode, int direction, std::string& error);
    bool run_replace(const Line& typed, bool all_mode, int direction, std::string& error);
    void replace_search(TextSearchIterator& iterator);
    void fail_reading(const std::string& message, bool incomplete);
    /// Shows, once, why the file's rows stopped being readable (a decode failure, the file
    /// changing on disk); such a file is never saved over.
    void note_read_failure();
    /// Reads the commit shown instead of the working file, whole.
    void setup_commit_view();
    void draw_search_highlights(int rows, int cols);
    void draw_error_and_status();
    std::optional<int> syntax_pair(long long row, long long col) const {
        return syntax_pair_of ? syntax_pair_of(*this, row, col) : std::nullopt;
    }
    static Line event_text(const KeyEvent& event);

    bool read_failure_noted_ = false;
    bool line_sep_unknown_ = true;
    bool copy_failed_ = false;
    bool keep_selection_ = false;
};

}  // namespace velmora
