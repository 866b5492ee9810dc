/*
 * Turns the terminal library's key names into names a reader knows, such as Ctrl+Left, and gathers
 * the readable keys bound to a family of actions. readable_key_name tries, in turn, caret control
 * names, function keys, KEY_ names through two lookup tables, and terminfo modified-key names
 * through a table of stems; an empty result means the key has no readable name.
 * readable_keys_of_family applies it to each binding of unify_hotkeys whose action starts with the
 * given prefix, drops repeated names and sorts the rest.
 */
#include "docs/key_names.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "fullscreen/keys/key_map.hpp"

namespace velmora {

namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

// The keys behind the terminal library's plain names and behind the stems of its modified-key
// names (kLFT5 is Ctrl+Left, kLFT3 Alt+Left).
constexpr std::array<NamePair, 12> PLAIN = {{
    {"LEFT", "Left"},
    {"RIGHT", "Right"},
    {"UP", "Up"},
    {"DOWN", "Down"},
    {"PPAGE", "PgUp"},
    {"NPAGE", "PgDn"},
    {"HOME", "Home"},
    {"END", "End"},
    {"DC", "Del"},
    {"BACKSPACE", "Backspace"},
    {"ENTER", "Enter"},
    {"BTAB", "Shift+Tab"},
}};
// KEY_ names of shifted keys. SR and SF map to Up and Down just as SUP and SDOWN do, so both pairs
// give Shift+Up and Shift+Down.
constexpr std::array<NamePair, 10> SHIFTED = {{
    {"SLEFT", "Left"},
    {"SRIGHT", "Right"},
    {"SR", "Up"},
    {"SF", "Down"},
    {"SUP", "Up"},
    {"SDOWN", "Down"},
    {"SPREVIOUS", "PgUp"},
    {"SNEXT", "PgDn"},
    {"SHOME", "Home"},
    {"SEND", "End"},
}};
// Each stem sits between the leading 'k' and the trailing modifier digit of a terminfo name.
constexpr std::array<NamePair, 9> STEMS = {{
    {"LFT", "Left"},
    {"RIT", "Right"},
    {"UP", "Up"},
    {"DN", "Down"},
    {"PRV", "PgUp"},
    {"NXT", "PgDn"},
    {"HOM", "Home"},
    {"END", "End"},
    {"DC", "Del"},
}};

// A linear search. An empty view means the name was not found, and callers treat it as no match.
template <std::size_t N>
std::string_view look_up(const std::array<NamePair, N>& table, std::string_view name) {
    for (const auto& [from, to] : table) {
        if (from == name) return to;
    }
    return {};
}

}  // namespace

std::string readable_key_name(std::string_view key_name) {
    // ^I, ^M or ^J, and ^H or ^? get key names; any other caret name is returned as it is, so ^S
    // stays ^S.
    if (key_name.size() == 2 && key_name[0] == '^') {
        if (key_name == "^I") return "Tab";
        if (key_name == "^M" || key_name == "^J") return "Enter";
        if (key_name == "^H" || key_name == "^?") return "Backspace";
        return std::string(key_name);
    }
    // Example: KEY_F(12) gives F12, the text between the 6 characters of "KEY_F(" and the closing
    // ")".
    if (key_name.starts_with("KEY_F(") && key_name.ends_with(")")) {
        std::string_view number = key_name.substr(6, key_name.size() - 7);
        return std::string(1, 'F').append(number);
    }
    // A KEY_ name found in neither table gives an empty result.
    if (key_name.starts_with("KEY_")) {
        std::string_view rest = key_name.substr(4);
        if (std::string_view plain = look_up(PLAIN, rest); !plain.empty())
            return std::string(plain);
        if (std::string_view shifted = look_up(SHIFTED, rest); !shifted.empty()) {
            return std::string("Shift+").append(shifted);
        }
        return {};
    }
    // Modified keys of terminfo: "k" + stem + 3 (Alt), 5 (Ctrl).
    if (key_name.size() > 2 && key_name[0] == 'k') {
        char modifier = key_name.back();
        std::string_view stem = look_up(STEMS, key_name.substr(1, key_name.size() - 2));
        if (stem.empty()) return {};
        if (modifier == '3') return std::string("Alt+").append(stem);
        if (modifier == '5') return std::string("Ctrl+").append(stem);
    }
    return {};
}

std::vector<std::string> readable_keys_of_family(std::string_view action_prefix) {
    std::vector<std::string> keys;
    for (const auto& [key, action] : unify_hotkeys()) {
        if (!action.starts_with(action_prefix)) continue;
        std::string name = readable_key_name(key);
        // Several terminal keys can give the same readable name, such as ^M and ^J both giving
        // Enter; only the first one found is kept.
        if (name.empty() || std::find(keys.begin(), keys.end(), name) != keys.end()) continue;
        keys.push_back(name);
    }
    // The order a user reads them in: plain keys, then Ctrl, Shift and Alt; within each, the
    // arrows, the page keys, Home and End.
    auto rank = [](const std::string& name) {
        static constexpr std::string_view MODIFIERS[] = {"Ctrl+", "Shift+", "Alt+"};
        static constexpr std::string_view BASES[] = {"Left", "Right", "Up",   "Down",
                                                     "PgUp", "PgDn",  "Home", "End"};
        // rank gives a pair (modifier, position). The modifier is 0 for plain, 1 for Ctrl, 2 for
        // Shift and 3 for Alt, and the position is the index in BASES, or 8 for names outside it
        // such as Tab or F5. Example: Shift+PgUp ranks (2, 4).
        std::size_t modifier = 0;
        std::string_view base = name;
        for (std::size_t i = 0; i < std::size(MODIFIERS); ++i) {
            if (base.starts_with(MODIFIERS[i])) {
                modifier = i + 1;
                base.remove_prefix(MODIFIERS[i].size());
            }
        }
        std::size_t position =
            std::find(std::begin(BASES), std::end(BASES), base) - std::begin(BASES);
        return std::pair(modifier, position);
    };
    // The stable sort keeps the order of unify_hotkeys among names of equal rank, such as Tab and
    // Enter, which both rank (0, 8).
    std::stable_sort(keys.begin(), keys.end(), [&rank](const std::string& a, const std::string& b) {
        return rank(a) < rank(b);
    });
    return keys;
}

}  // namespace velmora
