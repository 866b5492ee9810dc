// The diff viewer's life on one pair of files: reading and comparing both sides, the main loop
// with its dispatch by action family, watch mode, and the movement keys.

#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/diff/diff_faces.hpp"

#include <algorithm>
#include <chrono>

#include "domain/errors.hpp"
#include "fullscreen/keys/key_guard.hpp"
#include "service/io/io_helper.hpp"
#include "service/report/file_stats.hpp"
#include "service/status/logger.hpp"
#include "service/text/encoding.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

/// Key reads time out this often in watch mode, so that the "Changed:" clock advances.
constexpr int WATCH_KEY_TIMEOUT_MS = 500;
/// The right file is checked for changes at most this often.
constexpr double WATCH_INTERVAL_SECONDS = 5.0;
// Prefix for a side read from a commit; read_side checks the name it started from, so reloading
// never stacks the prefix twice.
constexpr std::string_view GIT_PREFIX = "GIT: ";

// The line views are taken from *content before the shared_ptr moves into side; moving the pointer
// leaves the string where it is, so the views stay valid in every copy that shares the buffer.
DiffSideText split_text(std::string text) {
    DiffSideText side;
    auto content = std::make_shared<const std::string>(std::move(text));
    side.lines = split_lines(*content);
    side.content = std::move(content);
    return side;
}

// Keeps a row inside 0..rows-1, and gives 0 when there are no rows: row 12 of 10 rows gives 9, row
// -3 gives 0, any row of 0 rows gives 0.
long long clamp_row(long long row, long long rows) {
    return std::max(0LL, std::min(row, rows - 1));
}

}  // namespace

// System-clock seconds as a double, so they can be compared with last_watch_check_ and with file
// modification times.
double watch_clock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// These settings are static, so they apply to every viewer made afterwards.
void DiffViewer::set_flags(bool debug_mode, bool watch_mode, std::string file_encoding) {
    DiffViewerSettings::debug_mode = debug_mode;
    DiffViewerSettings::watch_mode = watch_mode;
    DiffViewerSettings::file_encoding = std::move(file_encoding);
}

// With fewer than two files the first is compared with itself; files.at throws when an index is
// out of range or there are no files at all.
DiffViewer::DiffViewer(std::vector<FileEntry> entries, std::optional<IndexPair> idxs,
                       CommitPair commits)
    : ToolFrame(std::move(entries)) {
    IndexPair pair = idxs.value_or(files.size() >= 2 ? IndexPair{0, 1} : IndexPair{0, 0});
    diff_files = {files.at(pair.first).first, files.at(pair.second).first};
    display_names = {files.at(pair.first).second, files.at(pair.second).second};
    // Kept before read_side rewrites display_names, so reloads and the file panel start from the
    // names given here.
    base_names_ = display_names;
    file_commit_hashes = {std::move(commits.first), std::move(commits.second)};
    setup_file();
}

// Layout is recomputed once the screen is attached, so the pane width follows its columns instead
// of the 80-column default.
void DiffViewer::attach(Screen& screen) {
    attach_frame(screen);
    screen.show_cursor(false);
    screen.use_palette(diff_faces::PALETTE);
    recompute_layout();
}

// ---------------------------------------------------------------------------------------------
// Reading and comparing

DiffSideText DiffViewer::read_side(int side) {
    // A commit side is always decoded as UTF-8 with replacement, whatever file_encoding says; only
    // a working file gets its modification time recorded.
    const std::string& path = diff_files[side];
    if (const std::optional<CommitRecord>& commit = file_commit_hashes[side]) {
        try {
            DiffSideText text =
                split_text(decode(GitHelper::get_git_file_bytes_at_commit(path, *commit), "utf-8",
                                  ErrorMode::REPLACE));
            // rfind with position 0 tests only whether the name starts with the prefix.
            display_names[side] = base_names_[side].rfind(GIT_PREFIX, 0) == 0
                                      ? base_names_[side]
                                      : std::string(GIT_PREFIX) + base_names_[side];
            return text;
        } catch (const KeyboardInterrupt&) {
            throw;
        } catch (const std::exception& e) {
            // A failed git read becomes the side's name and an empty side, so the comparison still
            // runs against nothing.
            display_names[side] = std::string("<GIT_ERROR> ") + e.what();
            return {};
        }
    }
    // A failure here travels to setup_file, which shows it on its own line.
    DiffSideText text = split_text(
        IoHelper::read_file(path, false, DiffViewerSettings::file_encoding, ErrorMode::REPLACE));
    // Recorded after the read succeeds; watch_update compares the file's current time against it.
    mtime_cache[side] = get_file_mtime(path);
    return text;
}

// The parser gets two thresholds taken from the cutoff: 0.75 gives 0.74 and 0.75.
void DiffViewer::compare(const DiffSideText& left, const DiffSideText& right) {
    file_parser_ = DifflibParser(std::span<const std::string_view>(left.lines),
                                 std::span<const std::string_view>(right.lines),
                                 difflibparser_cutoff - 0.01, difflibparser_cutoff);
}

// Leaves the overview, clears any earlier error and re-reads both sides; a failure is shown on a
// second status line with no rows at all.
void DiffViewer::setup_file() {
    displaying_overview = false;
    error_bar.clear();
    status_bar_size = 1;
    try {
        DiffSideText left = read_side(0);
        DiffSideText right = read_side(1);
        // These copies share the buffers of the locals, so the line views stay valid after left
        // and right go out of scope.
        left_text_ = left;
        watch_text2_ = right;
        compare(left, right);
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception& e) {
        error_bar = e.what();
        status_bar_size = 2;
        logger.warning(e.what());
        // An empty parser means row_count() is 0, so drawing and movement see no rows.
        file_parser_ = DifflibParser();
        left_text_ = watch_text2_ = DiffSideText();
        rpos.row = 0;
    }
    // The current row is pulled back inside the new row count; with no rows it is left alone.
    if (row_count() > 0) rpos.row = clamp_row(rpos.row, row_count());
    recompute_layout();
}

bool DiffViewer::watch_active() const {
    // A commit's content cannot change, so watch mode applies only when the right side is a
    // working file.
    return DiffViewerSettings::watch_mode && !file_commit_hashes[1];
}

// Skips the read while the overview is shown or while the modification time is unchanged; with no
// recorded time it always reads.
bool DiffViewer::watch_update() {
    if (displaying_overview) return false;
    const std::string& path = diff_files[1];
    if (mtime_cache[1] && *mtime_cache[1] == get_file_mtime(path)) return false;
    DiffSideText fresh;
    double fresh_mtime = 0;
    try {
        fresh = split_text(IoHelper::read_file(path, false, DiffViewerSettings::file_encoding,
                                               ErrorMode::REPLACE));
        fresh_mtime = get_file_mtime(path);
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception&) {
        // Nothing is changed on a failed read, so the old view stays and the next timeout tries
        // again.
        return false;  // tried again at the next check
    }
    // From now on the left pane shows what the right file was, the right pane what it is.
    left_text_ = std::move(watch_text2_);
    watch_text2_ = fresh;
    // The modification times shift together with the texts, so the next check compares against the
    // fresh file.
    mtime_cache[0] = mtime_cache[1];
    mtime_cache[1] = fresh_mtime;
    compare(left_text_, watch_text2_);
    error_bar.clear();
    status_bar_size = 1;
    if (row_count() > 0) {
        rpos.row = clamp_row(rpos.row, row_count());
        // Only an upper cap; clamp_window after the key gives the window row its exact range.
        wpos.row = std::min(wpos.row, row_count() - 1);
    }
    recompute_layout();
    // A full clear, because the whole comparison may differ from what is on screen.
    if (screen_) screen_->clear();
    return true;
}

void DiffViewer::recompute_layout() {
    const std::vector<DifflibItem>& rows = diff_items();
    // The line-number column is as wide as the first row's number text plus one separator, or 0
    // with no rows.
    l_offset = rows.empty() ? 0 : static_cast<int>(rows.front().lineno.size()) + 1;
    int width = screen_ ? screen_->columns() : 80;
    // Rounded down, also below zero, then no pane at all.
    int room = width - 3 - l_offset;
    // Halving rounds toward minus infinity: room 7 gives 3, room -3 gives -2, which max turns into
    // 0.
    half_width = std::max(0, room >= 0 ? room / 2 : -((-room + 1) / 2));
}

std::pair<int, int> DiffViewer::getxymax() const {
    int rows = screen_ ? screen_->rows() : 24;
    int cols = screen_ ? screen_->columns() : 80;
    // The status bar takes one row, or two with an error: 24 rows give 22 diff rows when an error
    // is shown.
    return {std::max(rows - status_bar_size, 0), std::max(cols, 0)};
}

// ---------------------------------------------------------------------------------------------
// Main loop

KeyLoopHooks DiffViewer::loop_hooks() {
    // The hooks draw a frame, handle a key and keep the loop going while running is true; the
    // second slot is left empty.
    KeyLoopHooks hooks{[this] { render_screen(); }, nullptr,
                       [this](const KeyEvent& event) { handle_key(event); },
                       [this] { return running; }};
    // Only in watch mode do key reads time out, so the viewer can notice changes without any key
    // press.
    if (watch_active()) {
        hooks.key_timeout_ms = WATCH_KEY_TIMEOUT_MS;
        hooks.on_timeout = [this] { on_timeout(); };
    }
    return hooks;
}

void DiffViewer::on_timeout() {
    if (!screen_) return;
    double now = watch_clock();
    // Timeouts come every 500 ms, but the file is checked at most every 5 s; a full frame is drawn
    // only when the view changed.
    if (watch_active() && now - last_watch_check_ >= WATCH_INTERVAL_SECONDS) {
        last_watch_check_ = now;
        if (watch_update()) render_screen();
    }
    // The status bar is redrawn at every timeout, so its clock advances between file checks.
    draw_status_bar();
    screen_->refresh();
}

void DiffViewer::run() {
    recompute_layout();
    // Set before the loop, so the first file check comes one full interval after start.
    last_watch_check_ = watch_clock();
    run_loop(loop_hooks());
}

void DiffViewer::process_pending_keys() {
    recompute_layout();
    // Uses the same hooks as run, so tests see the same key handling and drawing.
    run_pending(loop_hooks());
}

void DiffViewer::handle_key(const KeyEvent& event) {
    const std::string& action = event.action;
    guard_key(error_bar, [&] {
        switch (family_of(action)) {
            case ActionFamily::ACTION:
                // A command that returns false ends the main loop.
                if (!dispatch_action(action)) running = false;
                break;
            case ActionFamily::MOVE:
                dispatch_move(action);
                break;
            case ActionFamily::FUNCTION:
                dispatch_function(action);
                break;
            case ActionFamily::SCROLL:
                dispatch_scroll(action);
                break;
            default:
                break;  // the viewer changes nothing: typed text, editing and selection keys
        }
    });
    // Each key sees the bounds a frame would set, also when several are handled per frame.
    if (running) clamp_window(getxymax().first);
}

// ---------------------------------------------------------------------------------------------
// Movement

void DiffViewer::follow_current_row() {
    // Scrolls as little as needed: with 20 visible rows, window row 0 and current row 25, the
    // window row becomes 6.
    int visible = getxymax().first;
    if (rpos.row < wpos.row) {
        wpos.row = rpos.row;
    } else if (rpos.row >= wpos.row + visible) {
        wpos.row = rpos.row - visible + 1;
    }
}

// Only the rows on screen count, so how far the view can scroll sideways depends on the window
// row.
long long DiffViewer::longest_visible_line(int visible) const {
    const std::vector<DifflibItem>& rows = diff_items();
    long long longest = 0;
    long long start = std::max(0LL, wpos.row);
    long long end = std::min<long long>(start + visible, row_count());
    for (long long r = start; r < end; ++r) {
        const DifflibItem& item = rows[static_cast<std::size_t>(r)];
        longest = std::max<long long>(
            longest, std::max(utf8::char_count(item.line1), utf8::char_count(item.line2)));
    }
    return longest;
}

void DiffViewer::clamp_window(int visible) {
    // With 100 rows and 22 visible the first row can be at most 78; with fewer rows than visible,
    // row_count() - visible is negative and max gives 0.
    wpos.row = std::max(0LL, std::min(wpos.row, row_count() - visible));
    // A longest visible line of 50 with panes of 36 lets the window start at column 14 at most.
    wpos.col = std::max(0LL, std::min(wpos.col, longest_visible_line(visible) - half_width));
}

// Vertical keys move the current row and scroll it into view; horizontal keys only shift the
// window column, and handle_key clamps it afterwards.
void DiffViewer::dispatch_move(const std::string& action) {
    const long long rows = row_count();
    const int visible = getxymax().first;
    auto move_rows = [&](long long by) {
        rpos.row = clamp_row(rpos.row + by, rows);
        follow_current_row();
    };
    if (action == "_move_key_up") {
        move_rows(-1);
    } else if (action == "_move_key_down") {
        move_rows(1);
    } else if (action == "_move_key_ctl_up") {
        move_rows(-10);
    } else if (action == "_move_key_ctl_down") {
        move_rows(10);
    } else if (action == "_move_key_page_up") {
        move_rows(-visible);
    } else if (action == "_move_key_page_down") {
        move_rows(visible);
    } else if (action == "_move_key_left") {
        wpos.col -= 1;
    } else if (action == "_move_key_right") {
        wpos.col += 1;
    } else if (action == "_move_key_ctl_left") {
        wpos.col -= 10;
    } else if (action == "_move_key_ctl_right") {
        wpos.col += 10;
    } else if (action == "_move_key_home") {
        wpos.col = 0;
    } else if (action == "_move_key_end") {
        wpos.col = longest_visible_line(visible) - half_width;
    } else if (action == "_move_key_ctl_home") {
        rpos.row = 0;
        wpos = Position(0, 0);
    } else if (action == "_move_key_ctl_end") {
        // Follows and clamps before measuring, because longest_visible_line depends on the window
        // row it is given.
        rpos.row = std::max(0LL, rows - 1);
        follow_current_row();
        clamp_window(visible);
        // This can go below zero when every line fits in a pane; the clamp in handle_key raises it
        // to 0.
        wpos.col = longest_visible_line(visible) - half_width;
    } else if (action == "_move_key_mouse") {
        mouse();
    }
}

// Scroll keys move only the window; the current row may leave the screen, and handle_key clamps
// the window afterwards.
void DiffViewer::dispatch_scroll(const std::string& action) {
    const int visible = getxymax().first;
    if (action == "_scroll_key_up") {
        wpos.row -= 1;
    } else if (action == "_scroll_key_down") {
        wpos.row += 1;
    } else if (action == "_scroll_key_page_up") {
        wpos.row -= visible;
    } else if (action == "_scroll_key_page_down") {
        wpos.row += visible;
    } else if (action == "_scroll_key_left") {
        wpos.col -= 1;
    } else if (action == "_scroll_key_right") {
        wpos.col += 1;
    } else if (action == "_scroll_key_home") {
        wpos.row = 0;
    } else if (action == "_scroll_key_end") {
        wpos.row = std::max(0LL, row_count() - visible);
    }
}

void DiffViewer::mouse() {
    if (!screen_) return;
    std::optional<MouseEvent> event = screen_->mouse_event();
    if (!event) return;
    // A click selects the row at that screen line, capped at the last row.
    if (event->state & (MOUSE_B1_PRESSED | MOUSE_B1_CLICKED)) {
        if (row_count() == 0) return;
        rpos.row = std::min(wpos.row + event->y, row_count() - 1);
        follow_current_row();
    } else if (event->state & (MOUSE_B4_PRESSED | MOUSE_B5_PRESSED)) {
        // The wheel moves the current row three rows per notch, using the same path as the arrow
        // keys.
        const std::string step =
            event->state & MOUSE_B4_PRESSED ? "_move_key_up" : "_move_key_down";
        for (int i = 0; i < 3; ++i) dispatch_move(step);
    }
}

void DiffViewer::jump_to_change(int direction) {
    const std::vector<DifflibItem>& rows = diff_items();
    const long long count = row_count();
    if (count == 0) return;
    // The current row is clamped first so it is inside the rows before it serves as the starting
    // point.
    long long row = clamp_row(rpos.row, count);
    // The current row itself is not examined: from a lone change, F2 stays.
    for (long long step = 1; step < count; ++step) {
        // Double modulo keeps the index non-negative: row 0, direction -1, 10 rows gives ((-1 %
        // 10) + 10) % 10 = 9; count-1 steps visit each other row once.
        long long candidate = ((row + direction * step) % count + count) % count;
        if (rows[static_cast<std::size_t>(candidate)].code != DifflibID::EQUAL) {
            rpos.row = candidate;
            follow_current_row();
            return;
        }
    }
}

}  // namespace velmora
