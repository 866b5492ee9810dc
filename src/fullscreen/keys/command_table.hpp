#pragma once
// One command table per full-screen tool. Each row names an action of the key map, the line that
// the F1 help screen (and the manual) shows for it, and what the tool does for it. Dispatch and
// the help screen read the same rows, so that a listed key and the command behind it are written
// in one place.

#include <span>
#include <string_view>
#include <vector>

#include "fullscreen/prompts/help_screen.hpp"

namespace velmora {

template <typename Tool>
struct CommandRow {
    /// The key map's action name; empty on a row that is only a blank line of the help.
    std::string_view action;
    /// The help line's key and text; both empty make a blank line, a null key keeps the row out
    /// of the help (the reverse direction of a key that the help lists once, say).
    const char* key;
    const char* text;
    /// What the tool does; false ends the tool when the action is of the ACTION family. Null on
    /// rows whose action another family's handler carries out (selection, undo, indentation,
    /// typed text): the row only documents it.
    bool (*run)(Tool&);
};

/// The command of a member function that returns nothing: the tool keeps running.
template <typename Tool, void (Tool::*Member)()>
bool keep_running(Tool& tool) {
    (tool.*Member)();
    return true;
}

/// The row of `action` that carries a command, or null.
template <typename Tool>
const CommandRow<Tool>* find_command(std::span<const CommandRow<Tool>> rows,
                                     std::string_view action) {
    for (const CommandRow<Tool>& row : rows) {
        if (row.run && row.action == action) return &row;
    }
    return nullptr;
}

/// Runs the command of `action` on `tool`: what it returns, or true (keep running) when no row
/// carries one.
template <typename Tool>
bool run_command(std::span<const CommandRow<Tool>> rows, Tool& tool, std::string_view action) {
    const CommandRow<Tool>* row = find_command(rows, action);
    return row ? row->run(tool) : true;
}

/// The help lines of the rows, in their order. `save_with_alt`: the save row shows "alt+S"
/// (where the terminal keeps ^S for itself).
template <typename Tool>
std::vector<HelpEntry> help_of(std::span<const CommandRow<Tool>> rows, bool save_with_alt = false) {
    std::vector<HelpEntry> entries;
    for (const CommandRow<Tool>& row : rows) {
        if (!row.key) continue;
        const bool alt_save = save_with_alt && row.action == "_action_save";
        entries.push_back({alt_save ? "alt+S" : row.key, row.text});
    }
    return entries;
}

}  // namespace velmora
