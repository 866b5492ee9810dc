/*
 * A file picker with one list per side of its owner (one or two). Construction splits every owner
 * file into path components, picks a flat list or, from 15 files on, a directory tree, and opens
 * each list on the directory and entry of that side's current file. run alternates draw and handle
 * on the owner's keys until handle returns false, then returns choice_, which the confirm
 * functions set only when the picked files or commits differ from what the sides show. Confirming
 * files loads each chosen file's git history; if any list gets commits, commits_mode_ makes count
 * and text_of read commits instead of entries until Escape leaves it.
 */
#include "fullscreen/panel/file_panel.hpp"

#include <algorithm>
#include <filesystem>

#include "domain/errors.hpp"
#include "service/text/case_fold.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

namespace fs = std::filesystem;

/// From this many files on, the panel shows a directory tree instead of a flat list.
constexpr std::size_t TREE_MIN_FILES = 15;
// Appended to directory labels and to label parents, so "src" reads "src/" on POSIX.
const std::string SEPARATOR(1, fs::path::preferred_separator);

// Empty elements, such as the one after a trailing separator, are dropped; "src/a.cpp" gives
// {"src", "a.cpp"}.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    for (const fs::path& part : fs::path(path)) {
        if (!part.empty()) parts.push_back(part.string());
    }
    // An input with no parts (an empty path) becomes its own single part, so callers can always
    // call back() and pop_back().
    if (parts.empty()) parts.push_back(path);
    return parts;
}

bool starts_with(const std::vector<std::string>& parts, const std::vector<std::string>& prefix) {
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

// Case-folded order decides first; only when two names fold equal does byte order break the tie,
// so the sort is total.
bool name_order(const std::string& a, const std::string& b) {
    int folded = compare_case_folded(a, b);
    return folded != 0 ? folded < 0 : a < b;
}

/// The characters [from, from + width) of a text, padded with blanks to `width`.
std::string window_of(const std::string& text, long long from, int width) {
    // Works in code points: for "abcdef", from 2 and width 3 it returns "cde"; a from past the end
    // yields width blanks.
    std::u32string cells = to_u32(text);
    std::u32string shown = from < static_cast<long long>(cells.size())
                               ? cells.substr(static_cast<std::size_t>(from))
                               : std::u32string();
    shown.resize(static_cast<std::size_t>(std::max(width, 0)), U' ');
    return to_utf8(shown);
}

// Counted in code points, the same unit window_of and the horizontal offset use.
long long length_of(const std::string& text) { return static_cast<long long>(to_u32(text).size()); }

std::optional<std::string> hash_of(const std::optional<CommitRecord>& commit) {
    if (!commit) return std::nullopt;
    return commit->hash;
}

}  // namespace

// Put as row 0 of every non-empty commit list; picking row 0 yields no commit, and is_current
// marks it while the side shows no commit.
CommitRecord local_commit_entry() {
    return {"_LOCAL_", " _Latest_ ", "_Local_", "Use local file (not git)", ""};
}

// Hash cut to 7 and date to 10 characters; shorter values are kept whole.
std::string commit_line(const CommitRecord& commit) {
    auto head = [](const std::string& text, std::size_t n) { return text.substr(0, n); };
    return head(commit.hash, 7) + " | " + head(commit.date, 10) + " | " + commit.author + " | " +
           commit.message;
}

FilePanel::FilePanel(PanelOwner owner, PanelColors colors)
    : owner_(std::move(owner)), colors_(colors) {
    // Tree or flat is fixed here for the panel's whole life.
    tree_ = owner_.files.size() >= TREE_MIN_FILES;
    for (const FileEntry& file : owner_.files) parts_.push_back(components(file.first));
    lists_.resize(owner_.sides.size());
    for (std::size_t side = 0; side < lists_.size(); ++side) {
        List& list = lists_[side];
        std::size_t current = current_owner_idx(side);
        if (tree_) {
            list.dir = components(owner_.sides[side].path);
            // The side's directory is its path less the file name; if no owner file lies below it,
            // the list falls back to the root.
            list.dir.pop_back();
            list.entries = tree_entries(list.dir);
            if (list.entries.empty()) {
                list.dir.clear();
                list.entries = tree_entries(list.dir);
            }
        } else {
            list.entries = flat_entries();
        }
        // Also centers the list around the found entry.
        select_owner_file(list, current);
    }
}

// ---------------------------------------------------------------------------------------------
// Entries

std::string FilePanel::label_for(std::size_t owner_idx, bool tree) const {
    // Without a display name the label is the last path part; a display name that is not an
    // existing path is shown as is; otherwise the parent (of the display name in a tree, of the
    // path in a flat list) follows, so path "src/a.cpp" in a flat list gives "a.cpp | src/". A
    // failing exists() check counts as missing.
    const auto& [path, display_name] = owner_.files[owner_idx];
    const std::string name = parts_[owner_idx].back();
    if (display_name.empty()) return name;
    std::error_code error;
    if (!fs::exists(display_name, error)) return display_name;
    std::string parent = fs::path(tree ? display_name : path).parent_path().string();
    return name + " | " + parent + SEPARATOR;
}

std::vector<FilePanel::Entry> FilePanel::flat_entries() const {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < owner_.files.size(); ++i) {
        // Flat entries keep the owner's file order, unsorted.
        entries.push_back({Kind::FILE, i, parts_[i].back(), label_for(i, false), parts_[i]});
    }
    return entries;
}

std::vector<FilePanel::Entry> FilePanel::tree_entries(const std::vector<std::string>& dir) const {
    std::vector<Entry> files, dirs;
    for (std::size_t i = 0; i < owner_.files.size(); ++i) {
        const std::vector<std::string>& parts = parts_[i];
        // Only files strictly below dir count: with dir {"src"}, "src/a.cpp" becomes a FILE entry
        // and "src/x/b.cpp" adds one DIR entry "x" with parts {"src", "x"}, however many files lie
        // under "x".
        if (parts.size() <= dir.size() || !starts_with(parts, dir)) continue;
        const std::string& next = parts[dir.size()];
        if (parts.size() == dir.size() + 1) {
            files.push_back({Kind::FILE, i, next, label_for(i, true), parts});
        } else if (std::none_of(dirs.begin(), dirs.end(),
                                [&](const Entry& e) { return e.name == next; })) {
            std::vector<std::string> sub = dir;
            sub.push_back(next);
            // owner_idx is only read for FILE entries, so DIR and UP entries carry 0.
            dirs.push_back({Kind::DIR, 0, next, next + SEPARATOR, sub});
        }
    }
    auto by_name = [](const Entry& a, const Entry& b) { return name_order(a.name, b.name); };
    // Directories come before files, each group in name_order; the UP entry ".." leads the list
    // whenever dir is not the root.
    std::stable_sort(dirs.begin(), dirs.end(), by_name);
    std::stable_sort(files.begin(), files.end(), by_name);
    std::vector<Entry> entries;
    if (!dir.empty()) {
        std::vector<std::string> up(dir.begin(), dir.end() - 1);
        entries.push_back({Kind::UP, 0, "..", "..", up});
    }
    entries.insert(entries.end(), dirs.begin(), dirs.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return entries;
}

// An exact path-and-display-name match wins over a path-only match; with neither the first owner
// file is used.
std::size_t FilePanel::current_owner_idx(std::size_t side) const {
    const PanelSide& current = owner_.sides[side];
    for (std::size_t i = 0; i < owner_.files.size(); ++i) {
        if (owner_.files[i].first == current.path && owner_.files[i].second == current.display_name)
            return i;
    }
    for (std::size_t i = 0; i < owner_.files.size(); ++i) {
        if (owner_.files[i].first == current.path) return i;
    }
    return 0;
}

void FilePanel::select_owner_file(List& list, std::size_t owner_idx) const {
    // Row 0 stays selected when the file is not in this list, as after the fallback to the root.
    list.selected = 0;
    for (std::size_t e = 0; e < list.entries.size(); ++e) {
        if (list.entries[e].kind == Kind::FILE && list.entries[e].owner_idx == owner_idx) {
            list.selected = static_cast<long long>(e);
            break;
        }
    }
    center(list);
}

void FilePanel::center(List& list) const {
    long long m = list_height();
    // Puts the selection mid-window without showing rows past the end: with 10 rows, 30 entries
    // and selected 28, first is min(23, 20) = 20; with fewer entries than rows, first is 0.
    list.first = std::max(0LL, std::min(list.selected - m / 2, count(list) - m));
}

// ---------------------------------------------------------------------------------------------
// Drawing

int FilePanel::list_height() const {
    // The window less the "..." row and the status row; never below one entry.
    int rows = owner_.screen ? owner_.screen->rows() : 24;
    return std::max(1, rows - 2);
}

int FilePanel::list_width() const {
    int columns = owner_.screen ? owner_.screen->columns() : 80;
    // Two lists share the width less a 3-column gap: 80 columns give 38 each, the second starting
    // at x = 41.
    return lists_.size() > 1 ? std::max(1, (columns - 3) / 2) : columns;
}

long long FilePanel::count(const List& list) const {
    return static_cast<long long>(commits_mode_ ? list.commits.size() : list.entries.size());
}

std::string FilePanel::text_of(const List& list, long long index) const {
    const auto i = static_cast<std::size_t>(index);
    return commits_mode_ ? commit_line(list.commits[i]) : list.entries[i].label;
}

std::vector<std::string> FilePanel::texts(std::size_t list) const {
    std::vector<std::string> out;
    for (long long i = 0; i < count(lists_[list]); ++i) out.push_back(text_of(lists_[list], i));
    return out;
}

// Returns the parts of the entry of dir that leads toward target: the child directory when target
// lies below dir, the ".." parts when it lies elsewhere, nullopt when dir is the root and target
// outside it. With dir {"src"}, target {"src","x","b.cpp"} gives {"src","x"} and target
// {"lib","c"} gives {}, the parts of "..".
std::optional<std::vector<std::string>> FilePanel::hint(
    const std::vector<std::string>& dir, const std::vector<std::string>& target) const {
    if (starts_with(target, dir)) {
        if (target.size() <= dir.size()) return std::nullopt;
        std::vector<std::string> next = dir;
        next.push_back(target[dir.size()]);
        return next;
    }
    if (dir.empty()) return std::nullopt;
    return std::vector<std::string>(dir.begin(), dir.end() - 1);
}

bool FilePanel::is_selected(const List& list, long long index) const {
    if (index == list.selected) return true;
    if (commits_mode_ || !tree_) return false;
    const Entry& entry = list.entries[static_cast<std::size_t>(index)];
    if (entry.kind == Kind::FILE) return false;
    const Entry& selected = list.entries[static_cast<std::size_t>(list.selected)];
    if (selected.kind != Kind::FILE) return false;
    return hint(list.dir, selected.parts) == entry.parts;
}

// In tree mode the DIR or ".." entry on the way to the side's current file is marked too, so the
// file can be found from any directory.
bool FilePanel::is_current(std::size_t side, const List& list, long long index) const {
    const PanelSide& current = owner_.sides[side];
    auto owner_file_is_current = [&](std::size_t owner_idx) {
        return owner_.files[owner_idx].first == current.path &&
               owner_.files[owner_idx].second == current.display_name;
    };
    if (commits_mode_) {
        // Every list that shows commits has its chosen file.
        if (!list.chosen || owner_.files[*list.chosen].first != current.path) return false;
        const CommitRecord& commit = list.commits[static_cast<std::size_t>(index)];
        if (index == 0) return !current.commit;
        return current.commit && commit.hash == current.commit->hash;
    }
    const Entry& entry = list.entries[static_cast<std::size_t>(index)];
    if (entry.kind == Kind::FILE) return owner_file_is_current(entry.owner_idx);
    if (!tree_) return false;
    return hint(list.dir, components(current.path)) == entry.parts;
}

void FilePanel::draw() {
    Screen& screen = *owner_.screen;
    const int m = list_height();
    const int width = list_width();
    for (std::size_t l = 0; l < lists_.size(); ++l) {
        const List& list = lists_[l];
        // Lists are drawn side by side, each one width plus the 3-column gap to the right of the
        // last.
        const int x = static_cast<int>(l) * (width + 3);
        const bool active = l == active_;
        for (int r = 0; r < m; ++r) {
            long long index = list.first + r;
            if (index >= count(list)) {
                screen.draw(r, x, std::string(static_cast<std::size_t>(width), ' '));
                continue;
            }
            bool selected = is_selected(list, index);
            bool current = is_current(l, list, index);
            int pair = 0;
            // Both states take the strongest color; with neither, pair 0 draws in the default
            // face.
            if (selected && current) {
                pair = active ? colors_.selected_current_active : colors_.selected_current_inactive;
            } else if (selected) {
                pair = active ? colors_.selected_active : colors_.selected_inactive;
            } else if (current) {
                pair = colors_.current;
            }
            screen.draw(r, x, window_of(text_of(list, index), list.offset, width), Face{pair});
        }
        // Row m shows "..." only when entries remain below the window; row m + 1 holds the status
        // message.
        std::string more = list.first + m < count(list) ? "..." : "";
        screen.draw(m, x, window_of(more, 0, width));
    }
    const bool two = lists_.size() > 1;
    std::string message =
        commits_mode_
            ? (two ? "Select commits (or go back with <Escape>). Tab/Shift+Tab switch list. "
                     "Confirm with <Enter> or <Space>."
                   : "Select commit (or go back with <Escape>). Confirm with <Enter> or <Space>.")
            : (two ? "Select two files. Tab/Shift+Tab switch list. Confirm with <Enter> or "
                     "<Space>."
                   : "Select file to open. Confirm with <Enter> or <Space>.");
    screen.draw(m + 1, 0, window_of(message, 0, screen.columns()), Face{1});
    screen.refresh();
}

// ---------------------------------------------------------------------------------------------
// Keys

void FilePanel::move(long long by) {
    List& list = lists_[active_];
    long long n = count(list);
    if (n == 0) return;
    // Clamped to the list: moving by -10 from row 3 stops at row 0.
    list.selected = std::clamp(list.selected + by, 0LL, n - 1);
    scroll_into_view(list);
}

void FilePanel::scroll_into_view(List& list) const {
    long long m = list_height();
    if (list.selected < list.first) list.first = list.selected;
    // Scrolls by the least needed, unlike center.
    if (list.selected >= list.first + m) list.first = list.selected - m + 1;
}

void FilePanel::scroll(long long by) {
    List& list = lists_[active_];
    long long n = count(list);
    if (n == 0) return;
    long long longest = 0;
    // Only the rows in view decide how far the list can scroll right, so the limit changes as the
    // list scrolls down.
    for (long long i = list.first; i < std::min(n, list.first + list_height()); ++i) {
        longest = std::max(longest, length_of(text_of(list, i)));
    }
    long long limit = std::max(0LL, longest - list_width());
    list.offset = std::clamp(list.offset + by, 0LL, limit);
}

bool FilePanel::click(const MouseEvent& mouse) {
    // Wheel buttons move the selection by one row and never confirm.
    if (mouse.state & (MOUSE_B4_PRESSED | MOUSE_B5_PRESSED)) {
        move(mouse.state & MOUSE_B4_PRESSED ? -1 : 1);
        return false;
    }
    if (!(mouse.state & (MOUSE_B1_PRESSED | MOUSE_B1_CLICKED))) return false;
    if (mouse.y < 0 || mouse.y > list_height()) return false;
    const int width = list_width();
    for (std::size_t l = 0; l < lists_.size(); ++l) {
        int x = static_cast<int>(l) * (width + 3);
        // Clicks in the gap between lists, or beyond them, select nothing.
        if (mouse.x < x || mouse.x >= x + width) continue;
        List& list = lists_[l];
        active_ = l;
        if (count(list) == 0) return false;
        // A click below the last entry selects the last entry; true tells handle that a row was
        // picked.
        list.selected = std::min(list.first + mouse.y, count(list) - 1);
        return true;
    }
    return false;
}

bool FilePanel::handle(const KeyEvent& event) {
    const std::string& a = event.action;
    const bool two = lists_.size() > 1;
    // Ends run; choice_ is only set by confirms that end the loop themselves, so run returns
    // nullopt.
    if (a == "_action_quit" || a == "_action_interrupt") return false;
    if (a == "_action_file_selection" || a == "_key_enter") return confirm();
    if (a == "_action_background") {
        if (owner_.background) owner_.background();
    } else if (a == "_action_resize") {
        if (owner_.resize) owner_.resize();
        if (owner_.screen) owner_.screen->clear();
    } else if (two && (a == "_indent_tab" || a == "_indent_btab")) {
        active_ = 1 - active_;
    } else if (two && (a == "_select_key_left" || a == "_select_key_right")) {
        // The other list takes the same row index, clamped to its length.
        long long other = lists_[active_].selected;
        active_ = 1 - active_;
        List& list = lists_[active_];
        list.selected = count(list) == 0 ? 0 : std::min(other, count(list) - 1);
        scroll_into_view(list);
    } else if (a == "_move_key_up") {
        move(-1);
    } else if (a == "_move_key_down") {
        move(1);
    } else if (a == "_move_key_ctl_up") {
        move(-10);
    } else if (a == "_move_key_ctl_down") {
        move(10);
    } else if (a == "_move_key_left") {
        scroll(-1);
    } else if (a == "_move_key_right") {
        scroll(1);
    } else if (a == "_move_key_ctl_left") {
        scroll(-10);
    } else if (a == "_move_key_ctl_right") {
        scroll(10);
    } else if (a == "_move_key_mouse") {
        if (owner_.screen) {
            std::optional<MouseEvent> mouse = owner_.screen->mouse_event();
            // A double click on an entry picks it and confirms at once.
            if (mouse && click(*mouse) && (mouse->state & MOUSE_B1_DOUBLE_CLICKED)) {
                return confirm();
            }
        }
    } else if (event.is_text) {
        // Within a burst the first space confirms and the first Escape acts; other characters are
        // ignored.
        for (char32_t c : event.text) {
            if (c == U' ') return confirm();
            if (c == U'\x1b') {
                if (!commits_mode_) return false;
                leave_commits();
                return true;
            }
        }
    }
    // True keeps run's loop going.
    return true;
}

bool FilePanel::confirm() { return commits_mode_ ? confirm_commits() : confirm_files(); }

bool FilePanel::confirm_commits() {
    std::vector<std::size_t> idxs;
    std::vector<std::optional<CommitRecord>> commits;
    bool differs = false;
    for (std::size_t side = 0; side < lists_.size(); ++side) {
        const List& list = lists_[side];
        // A side whose list never got a chosen file keeps its current file.
        std::size_t idx = list.chosen.value_or(current_owner_idx(side));
        std::optional<CommitRecord> commit;
        // Row 0 is the local entry, so only rows from 1 on name a commit.
        if (!list.commits.empty() && list.selected > 0) {
            commit = list.commits[static_cast<std::size_t>(list.selected)];
        }
        differs = differs || idx != current_owner_idx(side) ||
                  hash_of(commit) != hash_of(owner_.sides[side].commit);
        idxs.push_back(idx);
        commits.push_back(std::move(commit));
    }
    // Returning false ends run even when nothing differs, then with no choice.
    if (differs) choice_ = PanelChoice{idxs, commits};
    return false;
}

bool FilePanel::confirm_files() {
    List& active = lists_[active_];
    if (active.entries.empty()) return true;
    const Entry& selected = active.entries[static_cast<std::size_t>(active.selected)];
    // Entering a DIR or ".." entry rebuilds the list for that directory and starts it at its top.
    if (tree_ && selected.kind != Kind::FILE) {
        active.dir = selected.parts;
        active.entries = tree_entries(active.dir);
        active.selected = active.first = active.offset = 0;
        return true;
    }
    // With two tree lists both must have a file selected; otherwise focus goes to the first list
    // that lacks one and the panel stays open.
    if (tree_ && lists_.size() > 1) {
        for (std::size_t l = 0; l < lists_.size(); ++l) {
            const List& list = lists_[l];
            if (list.entries.empty() ||
                list.entries[static_cast<std::size_t>(list.selected)].kind != Kind::FILE) {
                active_ = l;
                return true;
            }
        }
    }
    bool any_commits = false;
    for (std::size_t side = 0; side < lists_.size(); ++side) {
        List& list = lists_[side];
        list.commits.clear();
        if (list.entries.empty()) continue;
        list.chosen = list.entries[static_cast<std::size_t>(list.selected)].owner_idx;
        try {
            list.commits = GitHelper::get_git_file_history(owner_.files[*list.chosen].first);
        } catch (const KeyboardInterrupt&) {
            throw;
        } catch (const std::exception&) {
            list.commits.clear();  // no repository, or git failed: files only
        }
        if (!list.commits.empty()) {
            // The local entry is only added to a non-empty history, so a commit list is either
            // empty or has at least two rows.
            list.commits.insert(list.commits.begin(), local_commit_entry());
            any_commits = true;
        }
    }
    if (any_commits) {
        commits_mode_ = true;
        for (std::size_t side = 0; side < lists_.size(); ++side) {
            List& list = lists_[side];
            list.selected = list.first = list.offset = 0;
            const std::optional<CommitRecord>& shown = owner_.sides[side].commit;
            // The list opens on the commit shown only for the file shown.
            if (shown && list.chosen &&
                owner_.files[*list.chosen].first == owner_.sides[side].path) {
                for (std::size_t c = 1; c < list.commits.size(); ++c) {
                    const CommitRecord& commit = list.commits[c];
                    bool same = shown->hash_only() ? commit.hash == shown->hash
                                                   : commit.hash == shown->hash &&
                                                         commit.file_path == shown->file_path;
                    if (same) {
                        list.selected = static_cast<long long>(c);
                        break;
                    }
                }
            }
            scroll_into_view(list);
        }
        // Focus goes to the first list that has commits.
        for (std::size_t side = 0; side < lists_.size(); ++side) {
            if (!lists_[side].commits.empty()) {
                active_ = side;
                break;
            }
        }
        if (owner_.screen) owner_.screen->clear();
        return true;
    }
    // No file had history: the files are the choice, and each side gets no commit.
    std::vector<std::size_t> idxs;
    bool differs = false;
    for (std::size_t side = 0; side < lists_.size(); ++side) {
        std::size_t idx = lists_[side].chosen.value_or(current_owner_idx(side));
        differs = differs || idx != current_owner_idx(side);
        idxs.push_back(idx);
    }
    if (differs) {
        choice_ = PanelChoice{idxs, std::vector<std::optional<CommitRecord>>(lists_.size())};
    }
    return false;
}

// Back in file mode each list reselects and centers its chosen file, and chosen is cleared so a
// later confirm records it anew.
void FilePanel::leave_commits() {
    commits_mode_ = false;
    for (List& list : lists_) {
        list.commits.clear();
        if (tree_) list.entries = tree_entries(list.dir);
        list.offset = 0;
        if (list.chosen) select_owner_file(list, *list.chosen);
        list.chosen.reset();
    }
    if (owner_.screen) owner_.screen->clear();
}

std::optional<PanelChoice> FilePanel::run() {
    // The screen is cleared before the first draw and after the last key, so the caller redraws on
    // a blank screen.
    if (owner_.screen) owner_.screen->clear();
    for (;;) {
        draw();
        if (!handle(owner_.next_key())) break;
    }
    if (owner_.screen) owner_.screen->clear();
    return choice_;
}

std::optional<PanelChoice> run_file_selection(PanelOwner owner, PanelColors colors) {
    FilePanel panel(std::move(owner), colors);
    return panel.run();
}

}  // namespace velmora
