/*
 * Recreates the view saved in the background from the state file and hands it to the resume
 * function of its view type. The terminal streams are taken only after the load succeeded.
 */
#include "fullscreen/background/resume_view.hpp"

#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "persistence/view_state.hpp"
#include "service/io/io_helper.hpp"
#include "service/status/logger.hpp"

namespace velmora {

void resume_background_view() {
    std::optional<ViewRecord> record = load_view_state();
    // With no saved state there is nothing to resume, and nothing is reported.
    if (!record) return;
    // The whole view is recreated before the terminal is taken, so that a damaged state file
    // opens nothing.
    std::unique_ptr<Editor> editor;
    std::unique_ptr<HexEditor> hex_editor;
    std::unique_ptr<DiffViewer> viewer;
    try {
        // Any view type other than Editor or HexEditor is taken as a diff viewer.
        if (record->view_type == "Editor") {
            editor = Editor::from_record(*record);
        } else if (record->view_type == "HexEditor") {
            hex_editor = HexEditor::from_record(*record);
        } else {
            viewer = DiffViewer::from_record(*record);
        }
    } catch (const InvalidViewState& e) {
        logger.error(std::string("Error loading view state: ") + e.what());
        return;
    }
    IoHelper::DupStdStreams terminal;
    // Exactly one of the three views was created above, and its resume function takes ownership of
    // it.
    if (editor) {
        Editor::resume(std::move(editor));
    } else if (hex_editor) {
        HexEditor::resume(std::move(hex_editor));
    } else {
        DiffViewer::resume(std::move(viewer));
    }
}

}  // namespace velmora
