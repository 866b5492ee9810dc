#pragma once
// The diff viewer's faces: the color pair that each of its drawings names, and the palette that
// gives those pairs their colors when the viewer takes a screen.

#include "fullscreen/terminal/screen.hpp"

namespace velmora::diff_faces {

inline constexpr int STATUS = 1;
inline constexpr int ERROR = 2;
inline constexpr int INSERTED_TEXT = 3;
inline constexpr int INSERTED_PANE = 4;
inline constexpr int DELETED_TEXT = 5;
inline constexpr int DELETED_PANE = 6;
inline constexpr int EQUAL = 7;
inline constexpr int SEPARATOR = 8;  ///< also the current entry of the file panel
inline constexpr int EMPTY_PANE = 9;
inline constexpr int MESSAGE = 10;
inline constexpr int MATCH = 11;
inline constexpr int MATCH_FOCUSED = 12;
/// The file panel's two lists: the selected entry that is the current one in the active and in
/// the inactive list, and a selected entry of the inactive list.
inline constexpr int PANEL_SELECTED_CURRENT_ACTIVE = 13;
inline constexpr int PANEL_SELECTED_CURRENT_INACTIVE = 14;
inline constexpr int PANEL_SELECTED_INACTIVE = 15;

// Light colors (8 and up) fall back to their basic form where the terminal has only eight.
inline constexpr int LIGHT = 8;

inline constexpr PaletteEntry PALETTE[] = {
    {STATUS, SCREEN_COLOR_BLACK, SCREEN_COLOR_WHITE},
    {ERROR, SCREEN_COLOR_RED, SCREEN_COLOR_WHITE},
    {INSERTED_TEXT, SCREEN_COLOR_BLACK, SCREEN_COLOR_GREEN},
    {INSERTED_PANE, SCREEN_COLOR_BLACK, SCREEN_COLOR_GREEN + LIGHT},
    {DELETED_TEXT, SCREEN_COLOR_BLACK, SCREEN_COLOR_RED},
    {DELETED_PANE, SCREEN_COLOR_BLACK, SCREEN_COLOR_RED + LIGHT},
    {EQUAL, SCREEN_COLOR_WHITE, SCREEN_COLOR_DEFAULT},
    {SEPARATOR, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_DEFAULT},
    {EMPTY_PANE, SCREEN_COLOR_BLACK, SCREEN_COLOR_BLACK + LIGHT},
    {MESSAGE, SCREEN_COLOR_WHITE, SCREEN_COLOR_RED},
    {MATCH, SCREEN_COLOR_WHITE, SCREEN_COLOR_BLUE},
    {MATCH_FOCUSED, SCREEN_COLOR_WHITE, SCREEN_COLOR_CYAN},
    {PANEL_SELECTED_CURRENT_ACTIVE, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_WHITE},
    {PANEL_SELECTED_CURRENT_INACTIVE, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_BLACK + LIGHT},
    {PANEL_SELECTED_INACTIVE, SCREEN_COLOR_WHITE, SCREEN_COLOR_BLACK + LIGHT},
};

}  // namespace velmora::diff_faces
