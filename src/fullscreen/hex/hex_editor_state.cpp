// The hex editor in a saved view: what ^B writes to the state file and what `vlx fg` recreates.

#include <nlohmann/json.hpp>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"
#include "fullscreen/hex/hex_editor.hpp"

namespace velmora {

namespace sf = state_fields;

ViewRecord HexEditor::view_record() {
    ViewRecord record{"HexEditor"};
    nlohmann::json& s = record.state;
    save_file_fields(s);
    s["grid"] = grid.save_state();  // reads the rest of the file: the reader is not saved
    s["edited_byte_pos"] = edited_byte_pos;
    s["cpos"] = cpos;
    s["wpos"] = wpos;
    s["spos"] = spos;
    s["selecting"] = selecting;
    s["unsaved_progress"] = unsaved_progress;
    s["changes_made"] = changes_made;
    save_rows(s);
    s["search"] = search;
    record.class_state = {{"loading_failed", HexEditorSettings::loading_failed},
                          {"save_with_alt", HexEditorSettings::save_with_alt},
                          {"debug_mode", HexEditorSettings::debug_mode},
                          {"unicode_escaped_search", HexEditorSettings::unicode_escaped_search},
                          {"unicode_escaped_insert", HexEditorSettings::unicode_escaped_insert},
                          {"columns", HexEditorSettings::columns}};
    return record;
}

std::unique_ptr<HexEditor> HexEditor::from_record(const ViewRecord& record) {
    // The saved settings hold for the rest of the process, so that the grid keeps its width and
    // files opened later from the panel do too.
    const nlohmann::json& c = record.class_state;
    sf::take_if_present(c, "loading_failed", HexEditorSettings::loading_failed);
    sf::take_if_present(c, "save_with_alt", HexEditorSettings::save_with_alt);
    sf::take_if_present(c, "debug_mode", HexEditorSettings::debug_mode);
    sf::take_if_present(c, "unicode_escaped_search", HexEditorSettings::unicode_escaped_search);
    sf::take_if_present(c, "unicode_escaped_insert", HexEditorSettings::unicode_escaped_insert);
    sf::take_if_present(c, "columns", HexEditorSettings::columns);
    HexEditorSettings::columns = std::clamp(HexEditorSettings::columns, 1, 1 << 16);

    const nlohmann::json& s = record.state;
    auto editor =
        std::make_unique<HexEditor>(Unread{}, sf::get<std::vector<FileEntry>>(s, "files"));
    HexEditor& e = *editor;
    e.restore_file_fields(s);
    e.grid.restore_state(sf::get<nlohmann::json>(s, "grid"));
    if (e.grid.columns() != HexEditorSettings::columns) {
        throw InvalidViewState("the grid's width differs from the saved setting");
    }
    e.edited_byte_pos = sf::get<int>(s, "edited_byte_pos") == 1 ? 1 : 0;
    e.cpos = sf::get<Position>(s, "cpos");
    e.wpos = sf::get<Position>(s, "wpos");
    e.spos = sf::get<Position>(s, "spos");
    e.selecting = sf::get<bool>(s, "selecting");
    e.unsaved_progress = sf::get<bool>(s, "unsaved_progress");
    e.changes_made = sf::get<bool>(s, "changes_made");
    e.restore_rows(s);
    e.search = sf::get<std::string>(s, "search");
    return editor;
}

bool HexEditor::action_background() {
    return send_view_to_background([this] { return view_record(); });
}

}  // namespace velmora
