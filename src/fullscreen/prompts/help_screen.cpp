/*
 * Turns help entries into text lines, lays them out centred on the screen and draws them.
 * draw_help_screen calls help_lines first, then help_layout with the screen's size, and then works
 * out the same top row that help_layout used, so the drawn block starts where the layout's cut
 * expects it.
 */
#include "fullscreen/prompts/help_screen.hpp"

#include <algorithm>

#include "service/text/utf32.hpp"

namespace velmora {

std::vector<std::string> help_lines(const std::vector<HelpEntry>& entries) {
    std::vector<std::string> lines;
    for (const HelpEntry& entry : entries) {
        if (entry.key.empty() && entry.text.empty()) {
            lines.emplace_back();
            continue;
        }
        std::string label = entry.key;
        // Keys shorter than 20 characters are padded with blanks; a longer key is kept whole and
        // its text follows it with no gap.
        label.resize(std::max<std::size_t>(label.size(), 20), ' ');
        lines.push_back(label + entry.text);
    }
    return lines;
}

std::vector<std::string> help_layout(const std::vector<std::string>& lines, int rows, int columns) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, to_u32(line).size());
    // Half the spare width: 80 columns and a longest line of 40 characters give an indent of 20. A
    // line wider than the screen gives no indent.
    int indent = std::max(0, (columns - static_cast<int>(longest)) / 2);
    int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    std::string pad(static_cast<std::size_t>(indent), ' ');
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With 10 rows and 12 lines, top is 0 and i = 9 is the last line that fits; at i = 10 that
        // line is replaced by the indented "...".
        if (top + static_cast<int>(i) >= rows) {
            if (!out.empty()) out.back() = pad + "...";
            break;
        }
        out.push_back(lines[i].empty() ? std::string() : pad + lines[i]);
    }
    return out;
}

void draw_help_screen(Screen& screen, const std::vector<HelpEntry>& entries) {
    std::vector<std::string> lines = help_lines(entries);
    screen.show_cursor(false);
    screen.clear();
    std::vector<std::string> shown = help_layout(lines, screen.rows(), screen.columns());
    // Uses the full line count, as help_layout does, so the shown lines start on the same row it
    // reckoned with.
    int top = std::max(0, (screen.rows() - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        int row = top + static_cast<int>(i);
        screen.draw(row, 0, shown[i]);
        // The row is cleared from where the line's characters end.
        screen.clear_to_eol(row, static_cast<int>(to_u32(shown[i]).size()));
    }
    screen.refresh();
}

}  // namespace velmora
