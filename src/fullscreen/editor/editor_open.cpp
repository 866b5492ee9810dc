// Opening the editor on a list of files: one instance after the other on the terminal, and the
// question to save when an instance fails with unsaved changes.

#include <memory>

#include "fullscreen/editor/editor.hpp"

namespace velmora {

namespace {

/// Runs one instance on a fresh terminal screen; after a failure or ^D with unsaved changes the
/// plain terminal asks whether to save before the failure travels on.
void run_instance(Editor& editor) {
    editor.run_on_screen(
        [&](Screen& screen) {
            editor.attach(screen);
            editor.build_file_upto();
            editor.run();
        },
        [&] {
            // A file that was not read completely is never saved over.
            if (!editor.read_incomplete) editor.action_save();
        });
}

}  // namespace

bool Editor::open(const std::vector<FileEntry>& files, bool skip_binary) {
    if (EditorSettings::loading_failed || files.empty()) return false;
    auto editor = std::make_unique<Editor>(files, 0);
    if (skip_binary && editor->read_incomplete) return false;
    return run_editor_sequence(std::move(editor), run_instance);
}

bool Editor::resume(std::unique_ptr<Editor> editor) {
    if (EditorSettings::loading_failed || editor->files.empty()) return false;
    editor->note_out_of_sync();
    return run_editor_sequence(std::move(editor), run_instance);
}

}  // namespace velmora
