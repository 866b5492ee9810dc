#include "fullscreen/file_frame.hpp"

#include <nlohmann/json.hpp>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"
#include "persistence/view_state.hpp"

namespace velmora {

namespace sf = state_fields;

void FileFrame::note_out_of_sync() {
    if (!file_commit_hash && modified_since_background(file, get_view_state_time())) {
        error_bar = "Out-Of-Sync Error: The file has been modified since backgrounding.";
    }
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
