#pragma once
// The file selection panel (Ctrl+F1) of the full-screen tools: one list (the editors) or two
// lists side by side (the diff viewer) of the tool's files, as a flat list or, from 15 files on,
// a directory tree; confirming a file in a git repository lists its commits. The panel opens
// nothing itself: it returns the choice, and the tool ends so that its `open` loop starts the
// chosen view.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

/// What one list shows as current: the tool's file on that side and the commit it shows.
struct PanelSide {
    std::string path;
    std::string display_name;
    std::optional<CommitRecord> commit;
};

/// The tool that opens the panel.
struct PanelOwner {
    std::vector<FileEntry> files;
    /// One side (the editors) or two (the diff viewer).
    std::vector<PanelSide> sides;
    Screen* screen = nullptr;
    /// The tool's next key (blocking).
    std::function<KeyEvent()> next_key;
    std::function<void()> background;
    std::function<void()> resize;
};

/// Color pairs of the owner for the panel's entries; 0 draws plainly.
struct PanelColors {
    int selected_current_active = 0;
    int selected_current_inactive = 0;
    int selected_active = 0;
    int selected_inactive = 0;
    int current = 0;
    /// The colors of a single list.
    static PanelColors single(int selected_current, int selected, int current) {
        return {selected_current, selected_current, selected, selected, current};
    }
};

/// A new choice: per side the index into the owner's files and the commit (absent: the working
/// file).
struct PanelChoice {
    std::vector<std::size_t> idxs;
    std::vector<std::optional<CommitRecord>> commits;
};

/// The local entry put before a history's first commit: the working file, not a commit.
CommitRecord local_commit_entry();
/// "{hash, 7} | {date, 10} | {author} | {message}".
std::string commit_line(const CommitRecord& commit);

class FilePanel {
  public:
    FilePanel(PanelOwner owner, PanelColors colors);

    /// Runs until the panel is left; the choice when it differs from what the owner shows.
    std::optional<PanelChoice> run();

    // The steps of run(), for tests.
    void draw();
    /// Handles one key; false when the panel is left.
    bool handle(const KeyEvent& event);
    const std::optional<PanelChoice>& choice() const { return choice_; }
    bool commits_mode() const { return commits_mode_; }
    std::size_t active_list() const { return active_; }
    long long selected(std::size_t list) const { return lists_[list].selected; }
    /// The texts of a list's entries as drawn (labels or commit lines).
    std::vector<std::string> texts(std::size_t list) const;

  private:
    enum class Kind { FILE, DIR, UP };
    struct Entry {
        Kind kind = Kind::FILE;
        std::size_t owner_idx = 0;
        std::string name;
        std::string label;
        std::vector<std::string> parts;
    };
    struct List {
        std::vector<Entry> entries;
        std::vector<CommitRecord> commits;  ///< commits mode: the local entry first
        long long selected = 0;
        long long first = 0;
        long long offset = 0;
        std::vector<std::string> dir;       ///< tree view: the directory shown
        std::optional<std::size_t> chosen;  ///< commits mode: the owner index chosen
    };

    int list_height() const;
    int list_width() const;
    long long count(const List& list) const;
    std::string text_of(const List& list, long long index) const;
    std::vector<Entry> tree_entries(const std::vector<std::string>& dir) const;
    std::vector<Entry> flat_entries() const;
    std::string label_for(std::size_t owner_idx, bool tree) const;
    std::size_t current_owner_idx(std::size_t side) const;
    std::optional<std::vector<std::string>> hint(const std::vector<std::string>& dir,
                                                 const std::vector<std::string>& target) const;
    bool is_current(std::size_t side, const List& list, long long index) const;
    bool is_selected(const List& list, long long index) const;
    void center(List& list) const;
    void select_owner_file(List& list, std::size_t owner_idx) const;
    void move(long long by);
    void scroll_into_view(List& list) const;
    void scroll(long long by);
    /// True when a click selected an entry.
    bool click(const MouseEvent& mouse);
    /// Confirms; false when the panel is left.
    bool confirm();
    bool confirm_files();
    bool confirm_commits();
    void leave_commits();

    PanelOwner owner_;
    PanelColors colors_;
    bool tree_ = false;
    bool commits_mode_ = false;
    std::size_t active_ = 0;
    std::vector<List> lists_;
    std::vector<std::vector<std::string>> parts_;  ///< path components of each owner file
    std::optional<PanelChoice> choice_;
};

/// Runs the panel for `owner`; the choice when a different file or commit was chosen. The
/// owner's screen is cleared when the panel is left.
std::optional<PanelChoice> run_file_selection(PanelOwner owner, PanelColors colors);

}  // namespace velmora
