#pragma once
// The text editor's faces: the color pair that each of its drawings names, and the palette that
// gives those pairs their colors when the editor takes a screen.

#include "fullscreen/terminal/screen.hpp"

namespace velmora::editor_faces {

inline constexpr int STATUS = 1;
inline constexpr int ERROR = 2;
inline constexpr int ALERT = 3;
inline constexpr int TAB = 4;  ///< a shown tab
inline constexpr int SELECTED = 5;
inline constexpr int MATCH = 6;
/// The F4 list and the file panel: the selected entry that is the current one, and the current.
inline constexpr int SELECTED_CURRENT = 8;
inline constexpr int CURRENT = 9;
inline constexpr int TILDE = 10;  ///< the "~" of rows past the end
/// Faces that share a pair: the selected language of the F4 list, and the transform prompt's
/// answer to a test.
inline constexpr int LIST_SELECTED = STATUS;
inline constexpr int TEST_FALSE = ERROR;
inline constexpr int TEST_TRUE = TAB;

inline constexpr PaletteEntry PALETTE[] = {
    {STATUS, SCREEN_COLOR_BLACK, SCREEN_COLOR_WHITE},
    {ERROR, SCREEN_COLOR_RED, SCREEN_COLOR_WHITE},
    {ALERT, SCREEN_COLOR_WHITE, SCREEN_COLOR_RED},
    {TAB, SCREEN_COLOR_BLACK, SCREEN_COLOR_GREEN},
    {SELECTED, SCREEN_COLOR_BLACK, SCREEN_COLOR_YELLOW},
    {MATCH, SCREEN_COLOR_WHITE, SCREEN_COLOR_BLUE},
    {7, SCREEN_COLOR_GREEN, SCREEN_COLOR_WHITE},
    {SELECTED_CURRENT, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_WHITE},
    {CURRENT, SCREEN_COLOR_MAGENTA, SCREEN_COLOR_DEFAULT},
    {TILDE, SCREEN_COLOR_BLUE, SCREEN_COLOR_DEFAULT},
};

}  // namespace velmora::editor_faces
