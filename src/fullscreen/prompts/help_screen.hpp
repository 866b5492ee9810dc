#pragma once
// The help screen of the full-screen tools: a list of keys and what they do, centred on the
// screen, cut with "..." where the screen ends.

#include <string>
#include <vector>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

/// One line of a help screen; a key and a text both empty make a blank line.
struct HelpEntry {
    std::string key;
    std::string text;
};

/// The entries as lines, the key column padded to 20 characters.
std::vector<std::string> help_lines(const std::vector<HelpEntry>& entries);

/// The lines laid out on a screen of `rows` x `columns`: indented by half the room beside the
/// longest line; when the screen is too short, "..." stands on the last row that fits.
std::vector<std::string> help_layout(const std::vector<std::string>& lines, int rows, int columns);

/// Hides the cursor, clears the screen and draws the entries, the block centred vertically.
/// The caller then waits for the key that closes it.
void draw_help_screen(Screen& screen, const std::vector<HelpEntry>& entries);

}  // namespace velmora
