/*
 * Maps terminal key names to action names and sorts actions into families by prefix. The
 * HOTKEY_ROWS table becomes a map on first use, and action_of looks key names up in it, giving the
 * "_key_string" action to any name it lacks. Each family set gathers, once, the table's actions
 * that start with its prefix, and family_of tests an action against those sets in turn. name_key
 * makes the names action_of expects: the library's names for key codes, caret names for control
 * characters, and UTF-8 text for any other character.
 */
#include "fullscreen/keys/key_map.hpp"

#include <array>

#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// One key name and the action it triggers; several keys may share one action.
struct HotkeyRow {
    const char* key;
    const char* action;
};

// Grouped by action. Both the ncurses names and the PDCurses names (CTL_..., ALT_..., PAD...)
// are kept, so that the same table serves either terminal library. The "_key_string" row has no
// key behind it; it only makes "_key_string" one of the table's values, and so a member of its
// family.
// clang-format off
constexpr HotkeyRow HOTKEY_ROWS[] = {
    {"^M", "_key_enter"}, {"^J", "_key_enter"}, {"PADENTER", "_key_enter"},
    {"SHF_PADENTER", "_key_enter"}, {"KEY_ENTER", "_key_enter"}, {"CTL_ENTER", "_key_enter"},
    {"CTL_PADENTER", "_key_enter"},
    {"KEY_DC", "_key_dc"}, {"PADSTOP", "_key_dc"}, {"KEY_SDC", "_key_dc"}, {"ALT_DEL", "_key_dc"},
    {"kDC3", "_key_dc"}, {"ALT_PADSTOP", "_key_dc"},
    {"CTL_DEL", "_key_dl"}, {"kDC5", "_key_dl"}, {"CTL_PADSTOP", "_key_dl"},
    {"^H", "_key_backspace"}, {"KEY_BACKSPACE", "_key_backspace"}, {"ALT_BKSP", "_key_backspace"},
    {"^?", "_key_ctl_backspace"},
    {"KEY_MOUSE", "_move_key_mouse"},
    {"KEY_LEFT", "_move_key_left"}, {"KEY_B1", "_move_key_left"},
    {"KEY_RIGHT", "_move_key_right"}, {"KEY_B3", "_move_key_right"},
    {"KEY_UP", "_move_key_up"}, {"KEY_A2", "_move_key_up"},
    {"KEY_DOWN", "_move_key_down"}, {"KEY_C2", "_move_key_down"},
    {"CTL_LEFT", "_move_key_ctl_left"}, {"kLFT5", "_move_key_ctl_left"},
    {"CTL_PAD4", "_move_key_ctl_left"},
    {"CTL_RIGHT", "_move_key_ctl_right"}, {"kRIT5", "_move_key_ctl_right"},
    {"CTL_PAD6", "_move_key_ctl_right"},
    {"CTL_UP", "_move_key_ctl_up"}, {"kUP5", "_move_key_ctl_up"}, {"CTL_PAD8", "_move_key_ctl_up"},
    {"CTL_DOWN", "_move_key_ctl_down"}, {"kDN5", "_move_key_ctl_down"},
    {"CTL_PAD2", "_move_key_ctl_down"},
    {"KEY_SLEFT", "_select_key_left"},
    {"KEY_SRIGHT", "_select_key_right"},
    {"KEY_SUP", "_select_key_up"}, {"KEY_SR", "_select_key_up"},
    {"KEY_SDOWN", "_select_key_down"}, {"KEY_SF", "_select_key_down"},
    {"ALT_LEFT", "_scroll_key_left"}, {"kLFT3", "_scroll_key_left"},
    {"ALT_PAD4", "_scroll_key_left"},
    {"ALT_RIGHT", "_scroll_key_right"}, {"kRIT3", "_scroll_key_right"},
    {"ALT_PAD6", "_scroll_key_right"},
    {"ALT_UP", "_scroll_key_up"}, {"kUP3", "_scroll_key_up"}, {"ALT_PAD8", "_scroll_key_up"},
    {"ALT_DOWN", "_scroll_key_down"}, {"kDN3", "_scroll_key_down"},
    {"ALT_PAD2", "_scroll_key_down"},
    {"KEY_PPAGE", "_move_key_page_up"}, {"KEY_A3", "_move_key_page_up"},
    {"CTL_PGUP", "_move_key_page_up"}, {"kPRV5", "_move_key_page_up"},
    {"CTL_PAD9", "_move_key_page_up"},
    {"KEY_NPAGE", "_move_key_page_down"}, {"KEY_C3", "_move_key_page_down"},
    {"CTL_PGDN", "_move_key_page_down"}, {"kNXT5", "_move_key_page_down"},
    {"CTL_PAD3", "_move_key_page_down"},
    {"KEY_SPREVIOUS", "_select_key_page_up"},
    {"KEY_SNEXT", "_select_key_page_down"},
    {"ALT_PGUP", "_scroll_key_page_up"}, {"kPRV3", "_scroll_key_page_up"},
    {"ALT_PAD9", "_scroll_key_page_up"},
    {"ALT_PGDN", "_scroll_key_page_down"}, {"kNXT3", "_scroll_key_page_down"},
    {"ALT_PAD3", "_scroll_key_page_down"},
    {"KEY_END", "_move_key_end"}, {"KEY_C1", "_move_key_end"},
    {"CTL_END", "_move_key_ctl_end"}, {"kEND5", "_move_key_ctl_end"},
    {"CTL_PAD1", "_move_key_ctl_end"},
    {"KEY_SEND", "_select_key_end"},
    {"ALT_END", "_scroll_key_end"}, {"kEND3", "_scroll_key_end"}, {"ALT_PAD1", "_scroll_key_end"},
    {"KEY_HOME", "_move_key_home"}, {"KEY_A1", "_move_key_home"},
    {"CTL_HOME", "_move_key_ctl_home"}, {"kHOM5", "_move_key_ctl_home"},
    {"CTL_PAD7", "_move_key_ctl_home"},
    {"KEY_SHOME", "_select_key_home"},
    {"ALT_HOME", "_scroll_key_home"}, {"kHOM3", "_scroll_key_home"},
    {"ALT_PAD7", "_scroll_key_home"},
    {"^I", "_indent_tab"},
    {"KEY_BTAB", "_indent_btab"},
    {"_key_string", "_key_string"},
    {"^Z", "_history_undo"},
    {"^Y", "_history_redo"},
    {"^A", "_select_key_all"},
    {"^B", "_action_background"},
    {"^C", "_action_copy"},
    {"^D", "_action_interrupt"},
    {"^E", "_action_jump"},
    {"^F", "_action_find"},
    {"^N", "_action_insert"},
    {"^P", "_action_replace"},
    {"^Q", "_action_quit"},
    {"^R", "_action_reload"},
    {"^S", "_action_save"}, {"ALT_S", "_action_save"},
    {"^T", "_action_transform"},
    {"^V", "_action_paste"},
    {"^X", "_action_cut"},
    {"KEY_RESIZE", "_action_resize"},
    {"KEY_F(25)", "_action_file_selection"},
    {"KEY_F(1)", "_function_help"},
    {"KEY_F(2)", "_function_replace"},
    {"KEY_F(3)", "_function_search"},
    {"KEY_F(4)", "_function_sel_highlight"},
    {"KEY_F(13)", "_function_overview"},
    {"KEY_F(14)", "_function_replace_r"},
    {"KEY_F(15)", "_function_search_r"},
};
// clang-format on

std::set<std::string> family_members(std::string_view prefix) {
    // The set keeps an action only once, even when several keys share it.
    std::set<std::string> members;
    for (const auto& [key, action] : unify_hotkeys()) {
        // Only the start of the action is compared, so "_key" takes "_key_enter" but not
        // "_move_key_left".
        if (action.starts_with(prefix)) members.insert(action);
    }
    return members;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& unify_hotkeys() {
    // Built once, on the first call. std::less<> lets find take a string_view without building a
    // string.
    static const std::map<std::string, std::string, std::less<>> table = [] {
        std::map<std::string, std::string, std::less<>> rows;
        // If a key occurred twice, emplace would keep its first row.
        for (const HotkeyRow& row : HOTKEY_ROWS) rows.emplace(row.key, row.action);
        return rows;
    }();
    return table;
}

const std::string& action_of(std::string_view key_name) {
    const auto& table = unify_hotkeys();
    auto it = table.find(key_name);
    // Any unknown name, a typed character among them, gets the "_key_string" action. The fallback
    // needs that row to be in HOTKEY_ROWS.
    if (it == table.end()) it = table.find("_key_string");  // the identity row
    return it->second;
}

const std::set<std::string>& KEY_HOTKEYS() {
    // Each family set is built once, on its first call, from the finished map.
    static const std::set<std::string> members = family_members("_key");
    return members;
}
const std::set<std::string>& INDENT_HOTKEYS() {
    static const std::set<std::string> members = family_members("_indent");
    return members;
}
const std::set<std::string>& ACTION_HOTKEYS() {
    static const std::set<std::string> members = family_members("_action");
    return members;
}
const std::set<std::string>& SCROLL_HOTKEYS() {
    static const std::set<std::string> members = family_members("_scroll");
    return members;
}
const std::set<std::string>& MOVE_HOTKEYS() {
    static const std::set<std::string> members = family_members("_move");
    return members;
}
const std::set<std::string>& HISTORY_HOTKEYS() {
    static const std::set<std::string> members = family_members("_history");
    return members;
}
const std::set<std::string>& SELECT_HOTKEYS() {
    static const std::set<std::string> members = family_members("_select");
    return members;
}
const std::set<std::string>& FUNCTION_HOTKEYS() {
    static const std::set<std::string> members = family_members("_function");
    return members;
}

ActionFamily family_of(std::string_view action) {
    using FamilyFn = const std::set<std::string>& (*)();
    // None of the eight prefixes starts another, so an action of the table belongs to at most one
    // family, and the order of checks does not change the answer.
    static constexpr std::array<std::pair<FamilyFn, ActionFamily>, 8> FAMILIES = {{
        {&KEY_HOTKEYS, ActionFamily::KEY},
        {&INDENT_HOTKEYS, ActionFamily::INDENT},
        {&ACTION_HOTKEYS, ActionFamily::ACTION},
        {&SCROLL_HOTKEYS, ActionFamily::SCROLL},
        {&MOVE_HOTKEYS, ActionFamily::MOVE},
        {&HISTORY_HOTKEYS, ActionFamily::HISTORY},
        {&SELECT_HOTKEYS, ActionFamily::SELECT},
        {&FUNCTION_HOTKEYS, ActionFamily::FUNCTION},
    }};
    for (const auto& [members, family] : FAMILIES) {
        const std::set<std::string>& set = members();
        // These sets use std::less<std::string>, so the lookup needs a std::string.
        if (set.find(std::string(action)) != set.end()) return family;
    }
    // Names outside the table, typed text among them, have no family.
    return ActionFamily::NONE;
}

std::string caret_name(char32_t ch) {
    // Control characters 0 to 0x1F become caret names by adding 64: 0x01 gives "^A", 0x09 "^I",
    // 0x1B "^[" and 0 "^@". DEL becomes "^?", and any other character gets an empty name.
    if (ch <= 0x1F) return {'^', static_cast<char>(ch + 64)};
    if (ch == 0x7F) return "^?";
    return {};
}

std::string name_key(const Screen& screen, const KeyInput& input) {
    // A key code is named by the screen's key-name function, which yields names such as "KEY_LEFT"
    // that the table lists.
    if (input.is_code) return screen.key_name(input.code);
    std::string caret = caret_name(input.ch);
    // Control characters get caret names, so keys such as ^S and ^Q reach their rows in the table.
    if (!caret.empty()) return caret;
    // A typed character is named by its own text rather than by the library's key-name function:
    // code points and key codes share one number space there ('Ą', U+0104, is KEY_LEFT), and
    // every typed character must reach the tools as typed text. A single character never
    // matches a row of the table, whose names are all longer.
    std::string text;
    utf8::append(text, input.ch);
    return text;
}

// Escapes only tab, newline, vertical tab, form feed and carriage return, and every other byte
// passes unchanged, backslash included. For example, "a\tb" becomes the four characters a, \, t,
// b.
std::string frepr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\v':
                out += "\\v";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace velmora
