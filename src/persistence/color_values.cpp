/*
 * Checks the color values of the settings file and turns them into terminal escape sequences.
 * parse_color_value tries the forms in a fixed order. A numeric f/b form becomes a 256-color or
 * truecolor sequence, a bracket form ending in m gets ESC put in front, and a Table.Name form is
 * looked up in the foreground or background table. So "b200" gives NUMERIC, "[1;31m" gives RAW, a
 * dotted name gives NAMED or UNKNOWN_NAME, and anything else gives INVALID.
 */
#include "persistence/color_values.hpp"

#include <algorithm>
#include <vector>

#include "const/colorconstants.hpp"
#include "const/escapecodes.hpp"

namespace velmora {

namespace {

// A number 0-255 without leading zeros.
std::optional<int> color_number(std::string_view s) {
    // Accepts up to three digits with no leading zero: "0" and "255" pass, while "007", "256" and
    // "" do not.
    if (s.empty() || s.size() > 3) return std::nullopt;
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    return value;
}

struct NumericColor {
    bool foreground;
    std::vector<int> numbers;  // one (256-color) or three (red, green, blue)
};

// The ground letter f, F, b or B is followed by numbers split at semicolons. "f1;2;3" gives three
// numbers, while "f1;2", "f" and "f1;" (whose last part is empty) are rejected.
std::optional<NumericColor> parse_numeric(std::string_view value) {
    if (value.empty()) return std::nullopt;
    char ground = value[0];
    if (ground != 'f' && ground != 'F' && ground != 'b' && ground != 'B') return std::nullopt;
    NumericColor color{ground == 'f' || ground == 'F', {}};
    std::string_view rest = value.substr(1);
    while (true) {
        std::size_t semi = rest.find(';');
        auto number = color_number(rest.substr(0, semi));
        if (!number) return std::nullopt;
        color.numbers.push_back(*number);
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    if (color.numbers.size() != 1 && color.numbers.size() != 3) return std::nullopt;
    return color;
}

}  // namespace

bool is_config_valid_color(std::string_view value) { return parse_numeric(value).has_value(); }

bool is_config_valid_ansi(std::string_view value) {
    // The shortest accepted value is "[m": the text between the bracket and the final m may hold
    // only digits and semicolons, and may be empty.
    if (value.size() < 2 || value.front() != '[' || value.back() != 'm') return false;
    return std::all_of(value.begin() + 1, value.end() - 1,
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

std::optional<std::string> numeric_color_escape(std::string_view value) {
    auto color = parse_numeric(value);
    if (!color) return std::nullopt;
    if (color->numbers.size() == 1) return color_code_256(color->numbers[0], color->foreground);
    return color_code_truecolor(color->numbers[0], color->numbers[1], color->numbers[2],
                                color->foreground);
}

std::optional<std::string> named_color_escape(std::string_view table, std::string_view name) {
    // Any table word other than "Fore" searches the background table.
    const ColorOptions::Table& colors =
        table == "Fore" ? ColorOptions::fore() : ColorOptions::back();
    for (const auto& [n, escape] : colors) {
        if (n == name) return escape;
    }
    return std::nullopt;
}

ColorValue parse_color_value(std::string_view value) {
    if (auto escape = numeric_color_escape(value)) return {ColorValueKind::NUMERIC, *escape};
    if (is_config_valid_ansi(value)) {
        std::string escape(1, ESC_CODE);
        escape.append(value);
        return {ColorValueKind::RAW, std::move(escape)};
    }
    // Exactly one dot splits the table from the name, as in "Back.RED"; text with no dot or with
    // two dots falls through to INVALID.
    if (std::count(value.begin(), value.end(), '.') == 1) {
        std::size_t dot = value.find('.');
        if (auto escape = named_color_escape(value.substr(0, dot), value.substr(dot + 1))) {
            return {ColorValueKind::NAMED, *escape};
        }
        return {ColorValueKind::UNKNOWN_NAME, {}};
    }
    return {ColorValueKind::INVALID, {}};
}

}  // namespace velmora
