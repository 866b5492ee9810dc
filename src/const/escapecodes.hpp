/*
 * Declares the builders of ANSI escape sequences and a set of fixed sequences. The color and
 * cursor functions return newly built strings, while the constants are complete sequences that can
 * be written out as they are.
 */
#pragma once
// ANSI escape sequences that the program writes.

#include <string>
#include <string_view>

namespace velmora {

// The escape byte that every sequence here starts with.
inline constexpr char ESC_CODE = '\x1b';

std::string color_code_8_16(int number);
std::string color_code_256(int number, bool foreground = true);
std::string color_code_truecolor(int red, int green, int blue, bool foreground = true);
std::string cursor_set_x_y(int row, int column);
/// direction is "up", "down", "right" or "left"; anything else moves up.
std::string cursor_move_x(int count, std::string_view direction);
// Moves to the start of a line above unless direction is something other than "up".
std::string cursor_start_x(int count, std::string_view direction = "up");

// ?25l hides the cursor and ?25h shows it again.
inline constexpr std::string_view CURSOR_INVISIBLE = "\x1b[?25l";
inline constexpr std::string_view CURSOR_VISIBLE = "\x1b[?25h";
inline constexpr std::string_view CURSOR_MOVE_HOME = "\x1b[H";
inline constexpr std::string_view CURSOR_START_ABOVE_1 = "\x1b[1F";
// 0J, 1J and 2J erase from the cursor to the end of the screen, from the start to the cursor, and
// the whole screen; the K forms below do the same within the cursor's line.
inline constexpr std::string_view ERASE_SCREEN_FROM_CURSOR = "\x1b[0J";
inline constexpr std::string_view ERASE_SCREEN_TO_CURSOR = "\x1b[1J";
inline constexpr std::string_view ERASE_SCREEN = "\x1b[2J";
inline constexpr std::string_view ERASE_LINE_FROM_CURSOR = "\x1b[0K";
inline constexpr std::string_view ERASE_LINE_TO_CURSOR = "\x1b[1K";
inline constexpr std::string_view ERASE_LINE = "\x1b[2K";

}  // namespace velmora
