#pragma once
// What the text and hex editors share around their instances: running one after the other as
// long as the file panel picks another file, and the out-of-sync message of a resumed view.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fullscreen/background/background.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "service/git/git_helper.hpp"

namespace velmora {

/// Runs `editor` with `run_one`, then a new editor of the same kind on each file (and commit)
/// the panel picks. True when any of them wrote its file.
template <typename EditorT, typename RunOne>
bool run_editor_sequence(std::unique_ptr<EditorT> editor, RunOne run_one) {
    const std::vector<FileEntry> files = editor->files;
    bool changes = false;
    for (;;) {
        run_one(*editor);
        changes = changes || editor->changes_made;
        if (!editor->open_next_idx || *editor->open_next_idx >= files.size()) break;
        std::size_t next = *editor->open_next_idx;
        std::optional<CommitRecord> commit = editor->open_next_hash;
        editor = std::make_unique<EditorT>(files, next, std::move(commit));
    }
    return changes;
}

/// A resumed editor whose working file changed after the view was saved says so.
template <typename EditorT>
void note_out_of_sync(EditorT& editor) {
    if (!editor.file_commit_hash && modified_since_background(editor.file, get_view_state_time())) {
        editor.error_bar = "Out-Of-Sync Error: The file has been modified since backgrounding.";
    }
}

}  // namespace velmora
