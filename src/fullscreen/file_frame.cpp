/*
 * Implements the file part shared by the text and hex editors: taking an entry of the file list as
 * the file to edit, warning when a resumed view's working file changed after backgrounding,
 * running a tool on a terminal with a save offer after a failure, and writing and reading the file
 * fields of a saved view's JSON state. The restore reads back every field the save writes except
 * the file list, which comes from the constructor.
 */
#include "fullscreen/file_frame.hpp"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"
#include "fullscreen/prompts/tool_questions.hpp"
#include "fullscreen/terminal/terminal_session.hpp"
#include "persistence/view_state.hpp"

namespace velmora {

namespace sf = state_fields;

void FileFrame::note_out_of_sync() {
    // Only a working file is compared with its background time; a view of a commit never gets this
    // warning.
    if (!file_commit_hash && modified_since_background(file, get_view_state_time())) {
        error_bar = "Out-Of-Sync Error: The file has been modified since backgrounding.";
    }
}

void FileFrame::run_on_screen(const std::function<void(Screen&)>& body,
                              const std::function<void()>& save) {
    std::exception_ptr failure = run_on_terminal(body);
    // The screen is detached before any recovery question, so the question is asked outside the
    // full-screen view.
    detach();
    if (!failure) return;
    recover_unsaved_changes(
        unsaved_progress,
        [&] {
            save();
            // The save counts as successful only when it cleared unsaved_progress.
            return !unsaved_progress;
        },
        failure);
}

void FileFrame::choose_file(std::size_t idx, std::optional<CommitRecord> commit) {
    file_commit_hash = std::move(commit);
    file = files.at(idx).first;
    display_name = files.at(idx).second;
    base_name_ = display_name;
}

void FileFrame::save_file_fields(nlohmann::json& state) const {
    state["files"] = files;
    state["file"] = file;
    state["display_name"] = display_name;
    state["base_name"] = base_name_;
    state["file_commit_hash"] = sf::optional(file_commit_hash);
}

void FileFrame::restore_file_fields(const nlohmann::json& state) {
    file = sf::get<std::string>(state, "file");
    display_name = sf::get<std::string>(state, "display_name");
    base_name_ = sf::get<std::string>(state, "base_name");
    file_commit_hash = sf::get_optional<CommitRecord>(state, "file_commit_hash");
}

}  // namespace velmora
