/*
 * Builds the lookup tables behind color names and color keys. Three name tables (Fore, Back,
 * Style) pair a color name with its escape text, and each is built once on first use. KEY_ROWS
 * gives each CKW value its settings key and a qualified default name. escape_of_named resolves
 * that name through the tables into the cached default escapes that ColorDic::defaults copies. The
 * visualizer colors are separate mutable globals that remove_colors empties.
 */
#include "const/colorconstants.hpp"

#include "const/escapecodes.hpp"

namespace velmora {

namespace {

// One terminal color with its foreground and background code. In every row of NAMED_COLORS the
// background code is the foreground code plus 10, e.g. RED 31 and 41.
struct NamedColor {
    const char* name;
    int fore;
    int back;
};

constexpr NamedColor NAMED_COLORS[] = {
    {"RESET", 39, 49},        {"BLACK", 30, 40},         {"RED", 31, 41},
    {"GREEN", 32, 42},        {"YELLOW", 33, 43},        {"BLUE", 34, 44},
    {"MAGENTA", 35, 45},      {"CYAN", 36, 46},          {"WHITE", 37, 47},
    {"LIGHTBLACK", 90, 100},  {"LIGHTRED", 91, 101},     {"LIGHTGREEN", 92, 102},
    {"LIGHTYELLOW", 93, 103}, {"LIGHTBLUE", 94, 104},    {"LIGHTMAGENTA", 95, 105},
    {"LIGHTCYAN", 96, 106},   {"LIGHTWHITE", 97, 107},
};

// Produces 18 entries. NONE with empty text comes first, so choosing it means no color, followed
// by the 17 names of NAMED_COLORS in order, each with the code of the chosen family.
ColorOptions::Table make_table(bool fore) {
    ColorOptions::Table table{{"NONE", ""}};
    for (const auto& c : NAMED_COLORS) {
        table.emplace_back(c.name, color_code_8_16(fore ? c.fore : c.back));
    }
    return table;
}

// Row i belongs to CKW value i, because every lookup below indexes KEY_ROWS by the enum value. A
// new CKW key needs a row at the matching position.
struct KeyRow {
    const char* key;
    const char* default_name;
};

// In dictionary order, matching the CKW enumeration.
constexpr KeyRow KEY_ROWS[CKW_COUNT] = {
    {"reset_all", "Style.RESET"},
    {"reset_found", "Fore.RESET"},
    {"reset_matched", "Back.RESET"},
    {"line_length", "Fore.LIGHTBLUE"},
    {"line_numbers", "Fore.GREEN"},
    {"file_prefix", "Fore.LIGHTMAGENTA"},
    {"line_ends", "Back.YELLOW"},
    {"squeeze_counter", "Fore.LIGHTCYAN"},
    {"special_chars", "Fore.YELLOW"},
    {"summary_message", "Fore.CYAN"},
    {"file_attribute_message", "Fore.CYAN"},
    {"active_file_attributes", "Fore.LIGHTGREEN"},
    {"missing_file_attributes", "Fore.LIGHTRED"},
    {"checksum_message", "Fore.CYAN"},
    {"number_evaluation", "Fore.BLUE"},
    {"number_conversion", "Fore.CYAN"},
    {"raw_viewer", "Fore.LIGHTBLACK"},
    {"found_keyword", "Fore.RED"},
    {"found_keyword_message", "Fore.MAGENTA"},
    {"matched_pattern", "Back.CYAN"},
    {"matched_pattern_message", "Fore.LIGHTCYAN"},
    {"substring_replacement", "Fore.YELLOW"},
    {"progressbar_done", "Fore.LIGHTGREEN"},
    {"progressbar_missing", "Fore.LIGHTMAGENTA"},
    {"repl_prefix", "Fore.MAGENTA"},
    {"more_less_prompt", "Fore.GREEN"},
    {"debug", "Fore.LIGHTBLACK"},
    {"info", "Fore.LIGHTYELLOW"},
    {"warning", "Fore.YELLOW"},
    {"error", "Fore.LIGHTRED"},
    {"critical", "Fore.RED"},
};

// Splits at the first dot. Fore.RED looks up RED in fore(), Back.CYAN looks in back(), and any
// other prefix, such as Style, looks in style(). Without a dot, find gives npos and dot + 1 wraps
// to 0, so both halves are the whole text; RED is then searched in style() and gives an empty
// string, as any unknown name does.
std::string escape_of_named(std::string_view qualified) {
    auto dot = qualified.find('.');
    std::string_view family = qualified.substr(0, dot);
    std::string_view name = qualified.substr(dot + 1);
    const ColorOptions::Table& table = family == "Fore"   ? ColorOptions::fore()
                                       : family == "Back" ? ColorOptions::back()
                                                          : ColorOptions::style();
    for (const auto& [n, esc] : table) {
        if (n == name) return esc;
    }
    return "";
}

}  // namespace

const ColorOptions::Table& ColorOptions::fore() {
    static const Table table = make_table(true);
    return table;
}

const ColorOptions::Table& ColorOptions::back() {
    static const Table table = make_table(false);
    return table;
}

const ColorOptions::Table& ColorOptions::style() {
    static const Table table{{"NONE", ""}, {"RESET", color_code_8_16(0)}};
    return table;
}

std::string_view ckw_key(CKW key) { return KEY_ROWS[static_cast<int>(key)].key; }

std::optional<CKW> ckw_from_key(std::string_view text) {
    for (int i = 0; i < CKW_COUNT; ++i) {
        if (text == KEY_ROWS[i].key) return static_cast<CKW>(i);
    }
    return std::nullopt;
}

std::string_view ckw_default_name(CKW key) { return KEY_ROWS[static_cast<int>(key)].default_name; }

// Resolves every default in one pass on the first call and keeps the results in a static array, so
// later calls are plain reads. For example, reset_all's Style.RESET becomes style()'s RESET entry.
const std::string& ckw_default_escape(CKW key) {
    static const std::array<std::string, CKW_COUNT> escapes = [] {
        std::array<std::string, CKW_COUNT> out;
        for (int i = 0; i < CKW_COUNT; ++i) out[i] = escape_of_named(KEY_ROWS[i].default_name);
        return out;
    }();
    return escapes[static_cast<int>(key)];
}

bool ckw_is_reset(CKW key) {
    return key == CKW::RESET_ALL || key == CKW::RESET_FOUND || key == CKW::RESET_MATCHED;
}

ColorDic ColorDic::defaults() {
    ColorDic dic;
    for (int i = 0; i < CKW_COUNT; ++i) dic.values_[i] = ckw_default_escape(static_cast<CKW>(i));
    return dic;
}

ColorDic ColorDic::empty() { return ColorDic{}; }

std::string CVis::DIGRAPH_VIEW_CONTROL = "\x1b[32m";
std::string CVis::BYTE_VIEW_0 = "\x1b[30m";
std::string CVis::BYTE_VIEW_CONTROL = "\x1b[32m";
std::string CVis::BYTE_VIEW_PRINTABLE = "\x1b[34m";
std::string CVis::BYTE_VIEW_EXTENDED = "\x1b[31m";
std::string CVis::BYTE_VIEW_256 = "\x1b[37m";
std::string CVis::ENTROPY_VERY_HIGH = "\x1b[37m";
std::string CVis::ENTROPY_HIGH = "\x1b[33m";
std::string CVis::ENTROPY_MEDIUM = "\x1b[31m";
std::string CVis::ENTROPY_LOW = "\x1b[35m";
std::string CVis::ENTROPY_VERY_LOW = "\x1b[30m";
std::string CVis::COLOR_RESET = "\x1b[0m";

// Empties every visualizer color, COLOR_RESET included, so later visualizer output carries no
// escape text. No code here sets the values back.
void CVis::remove_colors() {
    for (std::string* s : {&DIGRAPH_VIEW_CONTROL, &BYTE_VIEW_0, &BYTE_VIEW_CONTROL,
                           &BYTE_VIEW_PRINTABLE, &BYTE_VIEW_EXTENDED, &BYTE_VIEW_256,
                           &ENTROPY_VERY_HIGH, &ENTROPY_HIGH, &ENTROPY_MEDIUM, &ENTROPY_LOW,
                           &ENTROPY_VERY_LOW, &COLOR_RESET}) {
        s->clear();
    }
}

}  // namespace velmora
