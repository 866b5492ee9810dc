#pragma once
// The keys of the three full-screen tools as their F1 help screens list them. The manual's key
// sections are made from the same lists. Each list is made from its tool's command table, beside
// the tool's commands (editor_commands.cpp, hex_editor_commands.cpp, diff_viewer_commands.cpp).

#include <vector>

#include "fullscreen/prompts/help_screen.hpp"

namespace velmora {

/// `save_with_alt`: saving is Alt+S instead of ^S (where the terminal keeps ^S for itself).
std::vector<HelpEntry> editor_keys(bool save_with_alt);
std::vector<HelpEntry> hex_editor_keys(bool save_with_alt);
std::vector<HelpEntry> diff_viewer_keys();

}  // namespace velmora
