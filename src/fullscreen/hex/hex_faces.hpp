#pragma once
// The hex editor's faces: the color pair that each of its drawings names, and the palette that
// gives those pairs their colors when the editor takes a screen.

#include "fullscreen/terminal/screen.hpp"

namespace velmora::hex_faces {

inline constexpr int STATUS = 1;
inline constexpr int ERROR = 2;
inline constexpr int MESSAGE = 3;
inline constexpr int CURSOR = 4;
inline constexpr int EDITED = 5;
inline constexpr int EDITED_CURSOR = 6;
inline constexpr int SELECTED = 7;
inline constexpr int SELECTED_EDITED = 8;
inline constexpr int MATCH = 9;
inline constexpr int MATCH_CURSOR = 10;
/// The file panel: the selected entry that is the current one, and the current one.
inline constexpr int PANEL_SELECTED_CURRENT = 11;
inline constexpr int PANEL_CURRENT = 12;

inline constexpr PaletteEntry PALETTE[] = {
    {STATUS, SCREEN_COLOR_BLACK, SCREEN_COLOR_WHITE},
    {ERROR, SCREEN_COLOR_RED, SCREEN_COLOR_WHITE},
    {MESSAGE, SCREEN_COLOR_WHITE, SCREEN_COLOR_RED},
    {CURSOR, SCREEN_COLOR_BLACK, SCREEN_COLOR_WHITE},
    {EDITED, SCREEN_COLOR_RED, SCREEN_COLOR_DEFAULT},
    {EDITED_CURSOR, SCREEN_COLOR_RED, SCREEN_COLOR_WHITE},
    {SELECTED, SCREEN_COLOR_BLACK, SCREEN_COLOR_YELLOW},
    {SELECTED_EDITED, SCREEN_COLOR_RED, SCREEN_COLOR_YELLOW},
    {MATCH, SCREEN_COLOR_WHITE, SCREEN_COLOR_BLUE},
    {MATCH_CURSOR, SCREEN_COLOR_BLACK, SCREEN_COLOR_GREEN},
    {PANEL_SELECTED_CURRENT, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_WHITE},
    {PANEL_CURRENT, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_DEFAULT},
};

}  // namespace velmora::hex_faces
