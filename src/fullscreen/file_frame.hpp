#pragma once
// The frame of the two tools that edit one file at a time (the text and the hex editor): which
// file, under which name and at which commit, the file the panel picked next, and whether there
// are edits to save. The fields a saved view keeps of it are written and read here, once for both.

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fullscreen/tool_frame.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

/// A ToolFrame with one file: its path and names, the commit shown, the panel's next choice and
/// the unsaved state.
class FileFrame : public ToolFrame {
  public:
    std::string file;
    std::string display_name;
    /// The commit shown instead of the working file, if any.
    std::optional<CommitRecord> file_commit_hash;
    /// The file (and commit) the panel picked to open after this one.
    std::optional<std::size_t> open_next_idx;
    std::optional<CommitRecord> open_next_hash;
    bool unsaved_progress = false;
    /// Whether the file was written during this instance.
    bool changes_made = false;

    /// A resumed view whose working file changed after it was saved says so on the error row.
    void note_out_of_sync();

    /// Runs the tool with `body` on a fresh terminal screen. After a failure (or ^D) that leaves
    /// unsaved changes, the plain terminal asks whether to `save` before the failure travels on.
    void run_on_screen(const std::function<void(Screen&)>& body, const std::function<void()>& save);

  protected:
    using ToolFrame::ToolFrame;

    /// Takes entry `idx` of the files (at `commit`, when given) as the file to edit.
    void choose_file(std::size_t idx, std::optional<CommitRecord> commit);

    /// Writes the file list, the file, its names and its commit in a saved view's state, and
    /// reads them back (the list is the constructor's).
    void save_file_fields(nlohmann::json& state) const;
    void restore_file_fields(const nlohmann::json& state);

    /// The display name the file was opened with, before "GIT: " was put before it.
    std::string base_name_;
};

/// Runs `editor` with `run_one`, then a new editor of the same kind on each file (and commit)
/// the panel picks. True when any of them wrote its file.
template <typename EditorT, typename RunOne>
bool run_editor_sequence(std::unique_ptr<EditorT> editor, RunOne run_one) {
    const std::vector<FileEntry> files = editor->files;
    bool changes = false;
    for (;;) {
        run_one(*editor);
        const FileFrame& frame = *editor;
        changes = changes || frame.changes_made;
        if (!frame.open_next_idx || *frame.open_next_idx >= files.size()) break;
        std::size_t next = *frame.open_next_idx;
        std::optional<CommitRecord> commit = frame.open_next_hash;
        editor = std::make_unique<EditorT>(files, next, std::move(commit));
    }
    return changes;
}

}  // namespace velmora
