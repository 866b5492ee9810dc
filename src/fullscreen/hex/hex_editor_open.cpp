// Opening the hex editor on a list of files: one instance after the other on the terminal, and
// the question to save when an instance fails (or ^D ends it) with unsaved changes.

#include <memory>

#include "fullscreen/hex/hex_editor.hpp"

namespace velmora {

namespace {

void run_instance(HexEditor& editor) {
    editor.run_on_screen(
        [&](Screen& screen) {
            editor.attach(screen);
            editor.run();
        },
        [&] { editor.action_save(); });
}

}  // namespace

bool HexEditor::open(const std::vector<FileEntry>& files) {
    if (HexEditorSettings::loading_failed || files.empty()) return false;
    return run_editor_sequence(std::make_unique<HexEditor>(files, 0), run_instance);
}

bool HexEditor::resume(std::unique_ptr<HexEditor> editor) {
    if (HexEditorSettings::loading_failed || editor->files.empty()) return false;
    editor->note_out_of_sync();
    return run_editor_sequence(std::move(editor), run_instance);
}

}  // namespace velmora
