/*
 * Builds ANSI control sequences as strings. Every builder puts the CSI introducer, ESC followed by
 * '[', in front of its body through the private helper, and writes its numbers in decimal without
 * any range check.
 */
#include "const/escapecodes.hpp"

namespace velmora {

namespace {
std::string csi(const std::string& body) { return "\x1b[" + body; }
}  // namespace

std::string color_code_8_16(int number) { return csi(std::to_string(number) + "m"); }

// Example: color_code_256(208) gives ESC[38;5;208m, and with foreground false it gives
// ESC[48;5;208m, which sets the background.
std::string color_code_256(int number, bool foreground) {
    return csi(std::string(foreground ? "38;5;" : "48;5;") + std::to_string(number) + "m");
}

std::string color_code_truecolor(int red, int green, int blue, bool foreground) {
    return csi(std::string(foreground ? "38;2;" : "48;2;") + std::to_string(red) + ";" +
               std::to_string(green) + ";" + std::to_string(blue) + "m");
}

std::string cursor_set_x_y(int row, int column) {
    return csi(std::to_string(row) + ";" + std::to_string(column) + "H");
}

// Example: cursor_move_x(3, "left") gives ESC[3D. A direction other than down, right or left keeps
// 'A' and moves up.
std::string cursor_move_x(int count, std::string_view direction) {
    char letter = 'A';
    if (direction == "down") {
        letter = 'B';
    } else if (direction == "right") {
        letter = 'C';
    } else if (direction == "left") {
        letter = 'D';
    }
    return csi(std::to_string(count) + letter);
}

// 'F' moves to the start of a line count lines above and 'E' to the start of one below; only the
// exact text "up" picks 'F'.
std::string cursor_start_x(int count, std::string_view direction) {
    return csi(std::to_string(count) + (direction == "up" ? "F" : "E"));
}

}  // namespace velmora
