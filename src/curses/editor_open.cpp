// Opening the editor on a list of files: one instance after the other on the terminal, and the
// question to save when an instance fails with unsaved changes.

#include <exception>
#include <memory>

#include "curses/editor.hpp"
#include "curses/helper/background.hpp"
#include "curses/helper/terminal_session.hpp"
#include "curses/helper/tool_questions.hpp"

namespace velmora {

namespace {

/// Runs one instance on a fresh terminal screen; after a failure or ^D with unsaved changes the
/// plain terminal asks whether to save before the failure travels on.
void run_instance(Editor& editor) {
    std::exception_ptr failure = run_on_terminal([&](Screen& screen) {
        editor.attach(screen);
        editor.build_file_upto();
        editor.run();
    });
    editor.detach();
    if (!failure) return;
    recover_unsaved_changes(
        editor.unsaved_progress,
        [&] {
            // A file that was not read completely is never saved over.
            if (!editor.read_incomplete) editor.action_save();
            return !editor.unsaved_progress;
        },
        failure);
}

/// Runs `editor`, then the editors of the files the panel picks.
bool run_from(std::unique_ptr<Editor> editor) {
    const std::vector<FileEntry> files = editor->files;
    bool changes = false;
    for (;;) {
        run_instance(*editor);
        changes = changes || editor->changes_made;
        if (!editor->open_next_idx || *editor->open_next_idx >= files.size()) break;
        std::size_t next = *editor->open_next_idx;
        std::optional<CommitRecord> commit = editor->open_next_hash;
        editor = std::make_unique<Editor>(files, next, std::move(commit));
    }
    return changes;
}

}  // namespace

bool Editor::open(const std::vector<FileEntry>& files, bool skip_binary) {
    if (EditorSettings::loading_failed || files.empty()) return false;
    auto editor = std::make_unique<Editor>(files, 0);
    if (skip_binary && editor->read_incomplete) return false;
    return run_from(std::move(editor));
}

bool Editor::resume(std::unique_ptr<Editor> editor) {
    if (EditorSettings::loading_failed || editor->files.empty()) return false;
    if (!editor->file_commit_hash &&
        modified_since_background(editor->file, get_view_state_time())) {
        editor->error_bar = "Out-Of-Sync Error: The file has been modified since backgrounding.";
    }
    return run_from(std::move(editor));
}

}  // namespace velmora
