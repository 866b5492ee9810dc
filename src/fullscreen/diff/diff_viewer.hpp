#pragma once
// The full-screen side-by-side diff viewer. One instance compares two files (or two versions of
// them): the rows of the diff engine, the current row, the window's first row and column, and
// the last search. It is read-only. Keys come from a KeyReader as action names and are dispatched
// by family; the view is drawn on a Screen.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fullscreen/keys/key_loop.hpp"
#include "fullscreen/keys/key_map.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/position.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "fullscreen/tool_frame.hpp"
#include "persistence/view_state.hpp"
#include "service/diff/difflib_parser.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

/// Settings shared by every diff viewer, set once at start-up.
struct DiffViewerSettings {
    static inline bool loading_failed = false;
    static inline bool debug_mode = false;
    /// Follow changes of the second file while the viewer is open.
    static inline bool watch_mode = false;
    static inline std::string file_encoding = "utf-8";
};

/// The lines of one side as read: views into the content they were split from.
struct DiffSideText {
    std::shared_ptr<const std::string> content = std::make_shared<const std::string>();
    std::vector<std::string_view> lines;
};

class DiffViewer : public ToolFrame {
  public:
    using IndexPair = std::pair<std::size_t, std::size_t>;
    using CommitPair = std::pair<std::optional<CommitRecord>, std::optional<CommitRecord>>;

    /// Compares the first two files (or the only one with itself), then the pairs the file panel
    /// picks afterwards. Without files it does nothing.
    static void open(const std::vector<FileEntry>& files);
    /// Continues a view recreated from the state file, then the pairs the panel picks.
    static void resume(std::unique_ptr<DiffViewer> viewer);
    /// The view as the state file keeps it: both sides' lines, positions, search, the overview
    /// and the viewers' settings.
    ViewRecord view_record() const;
    /// A viewer recreated from a saved view, the files not read again (the comparison is made
    /// anew from the saved lines); the saved settings replace those of start-up. Throws
    /// InvalidViewState.
    static std::unique_ptr<DiffViewer> from_record(const ViewRecord& record);
    static void set_flags(bool debug_mode, bool watch_mode, std::string file_encoding);

    /// A viewer on entries `idxs` of `files` (default: the first two, or the first with itself),
    /// at the commits given, already compared.
    /// A viewer that is filled from a saved view instead of the files.
    struct Unread {};
    DiffViewer(Unread, std::vector<FileEntry> files) : ToolFrame(std::move(files)) {}
    explicit DiffViewer(std::vector<FileEntry> files, std::optional<IndexPair> idxs = std::nullopt,
                        CommitPair commits = {});
    DiffViewer(const DiffViewer&) = delete;
    DiffViewer& operator=(const DiffViewer&) = delete;

    /// Attaches the screen that the instance draws on and reads keys from.
    void attach(Screen& screen);
    /// Runs the main loop until the viewer closes.
    void run();
    /// Handles the keys already pending, drawing a frame after each batch (tests, benchmarks).
    void process_pending_keys();
    /// Handles one key event as the main loop does.
    void handle_key(const KeyEvent& event);
    /// Draws one frame.
    void render_screen();

    // --- model ---
    std::array<std::string, 2> diff_files;
    std::array<std::string, 2> display_names;
    /// The commit each side shows; absent for a working file.
    std::array<std::optional<CommitRecord>, 2> file_commit_hashes;
    std::optional<IndexPair> open_next_idxs;
    CommitPair open_next_hashes;
    double difflibparser_cutoff = 0.75;
    /// Width of the line-number column and of each text pane.
    int l_offset = 0;
    int half_width = 0;
    /// Window origin (first row, first character column), current row, search position.
    Position wpos, rpos, cpos;
    std::string search;
    /// Matches to highlight in the next frame: (row, column, right side) -> length.
    std::map<std::tuple<long long, long long, bool>, long long> search_items;
    bool displaying_overview = false;
    /// Modification times of the working files as last read.
    std::array<std::optional<double>, 2> mtime_cache;

    /// The parser whose rows are shown (the overview's while it is open).
    const DifflibParser& difflibparser() const {
        return displaying_overview ? overview_parser_ : file_parser_;
    }
    const std::vector<DifflibItem>& diff_items() const { return difflibparser().get_diff(); }
    long long row_count() const { return static_cast<long long>(diff_items().size()); }
    /// (rows that show diff rows, columns).
    std::pair<int, int> getxymax() const;
    /// Whether watch mode follows the right side (a working file).
    bool watch_active() const;

    /// Reads both sides and compares them again (set-up, reload, cutoff change).
    void setup_file();
    /// Reads the right file again when it changed; true when the view changed.
    bool watch_update();
    /// Moves the window so that the current row is visible.
    void follow_current_row();

    // --- commands ---
    bool action_jump();
    bool action_find(int find_next);
    /// ^N: the cutoff prompt.
    bool action_insert();
    bool action_reload();
    bool action_quit();
    bool action_interrupt();
    bool action_resize();
    /// Ctrl+F1: the two-list file panel; a new choice ends the viewer.
    bool action_file_selection();
    /// ^B: saves the view and stops the process until it is continued.
    bool action_background();
    void function_overview();
    void function_help();
    /// F2 (+1) and Shift+F2 (-1): the next or previous row that is not equal, wrapping around.
    void jump_to_change(int direction);
    void mouse();

    /// The status bar's text for a screen of `columns` (cut or padded to it).
    std::string status_line(int columns) const;
    /// Draws the error line (`tmp_error`, else the error bar) and `msg` on the message line.
    void action_render_scr(const std::string& msg, const std::string& tmp_error = "");
    /// The next key of a prompt; resize and background are handled here first.
    KeyEvent prompt_key();

  private:
    KeyLoopHooks loop_hooks();
    bool dispatch_action(const std::string& action);
    void dispatch_function(const std::string& action);
    void dispatch_move(const std::string& action);
    void dispatch_scroll(const std::string& action);
    /// Reads one side: its lines, or the failure's message.
    DiffSideText read_side(int side);
    void compare(const DiffSideText& left, const DiffSideText& right);
    void recompute_layout();
    /// The longest line (in characters) among the rows visible from the window row.
    long long longest_visible_line(int visible) const;
    void clamp_window(int visible);
    void draw_row(int screen_row, long long row);
    void draw_search_items(int visible);
    void draw_status_bar();
    /// One search with `pattern` in `direction`; false when nothing was found.
    bool run_find(int direction);
    void on_timeout();

    /// The display names the viewer was opened with, before "GIT: " or an error replaced them.
    std::array<std::string, 2> base_names_;
    DifflibParser file_parser_;
    DifflibParser overview_parser_;
    /// Window and current row of the file comparison while the overview is shown.
    Position saved_wpos_, saved_rpos_;
    /// The lines compared: the left side's, and the right side's as last read (watch mode).
    DiffSideText left_text_;
    DiffSideText watch_text2_;
    /// The texts the overview compares, while it is shown.
    std::array<std::vector<std::string>, 2> overview_texts_;
    double last_watch_check_ = 0;
};

/// Seconds since the epoch, as file modification times count them.
double watch_clock();
/// The cutoff as the status and prompt show it: the shortest decimal text that reads back as the
/// same value, with a digit after the point ("0.75", "1.0", "0.0").
std::string cutoff_text(double cutoff);
/// Whether the cutoff prompt keeps `input`: one or more zeros, "1", or optional zeros, a point
/// and optional digits.
bool is_cutoff_input(std::u32string_view input);

}  // namespace velmora
