// Opening the hex editor on a list of files: one instance after the other on the terminal, and
// the question to save when an instance fails (or ^D ends it) with unsaved changes.

#include <exception>
#include <memory>

#include "curses/helper/background.hpp"
#include "curses/helper/terminal_session.hpp"
#include "curses/helper/tool_questions.hpp"
#include "curses/hex_editor.hpp"

namespace velmora {

namespace {

void run_instance(HexEditor& editor) {
    std::exception_ptr failure = run_on_terminal([&](Screen& screen) {
        editor.attach(screen);
        editor.run();
    });
    editor.detach();
    if (!failure) return;
    recover_unsaved_changes(
        editor.unsaved_progress,
        [&] {
            editor.action_save();
            return !editor.unsaved_progress;
        },
        failure);
}

}  // namespace

namespace {

/// Runs `editor`, then the editors of the files the panel picks.
bool run_from(std::unique_ptr<HexEditor> editor) {
    const std::vector<FileEntry> files = editor->files;
    bool changes = false;
    for (;;) {
        run_instance(*editor);
        changes = changes || editor->changes_made;
        if (!editor->open_next_idx || *editor->open_next_idx >= files.size()) break;
        std::size_t next = *editor->open_next_idx;
        std::optional<CommitRecord> commit = editor->open_next_hash;
        editor = std::make_unique<HexEditor>(files, next, commit);
    }
    return changes;
}

}  // namespace

bool HexEditor::open(const std::vector<FileEntry>& files) {
    if (HexEditorSettings::loading_failed || files.empty()) return false;
    return run_from(std::make_unique<HexEditor>(files, 0));
}

bool HexEditor::resume(std::unique_ptr<HexEditor> editor) {
    if (HexEditorSettings::loading_failed || editor->files.empty()) return false;
    if (!editor->file_commit_hash &&
        modified_since_background(editor->file, get_view_state_time())) {
        editor->error_bar = "Out-Of-Sync Error: The file has been modified since backgrounding.";
    }
    return run_from(std::move(editor));
}

}  // namespace velmora
