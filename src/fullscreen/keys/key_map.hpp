#pragma once
// The key vocabulary of the full-screen tools: a key press becomes a key name, the key name an
// action name through one table, and the action name's prefix (its family) tells a tool how to
// treat it.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

/// Key name -> action name, 124 rows. A key name that is not here stands for "_key_string".
const std::map<std::string, std::string, std::less<>>& unify_hotkeys();
/// The action of a key name ("_key_string" for names without a row).
const std::string& action_of(std::string_view key_name);

/// The action families: the action names of the table with the family's prefix.
enum class ActionFamily { KEY, INDENT, ACTION, SCROLL, MOVE, HISTORY, SELECT, FUNCTION, NONE };
const std::set<std::string>& KEY_HOTKEYS();
const std::set<std::string>& INDENT_HOTKEYS();
const std::set<std::string>& ACTION_HOTKEYS();
const std::set<std::string>& SCROLL_HOTKEYS();
const std::set<std::string>& MOVE_HOTKEYS();
const std::set<std::string>& HISTORY_HOTKEYS();
const std::set<std::string>& SELECT_HOTKEYS();
const std::set<std::string>& FUNCTION_HOTKEYS();
/// The family whose set holds `action` (NONE for names outside the table's values).
ActionFamily family_of(std::string_view action);

/// Caret name of a control character ("^A" for U+0001, "^?" for U+007F); empty for others.
std::string caret_name(char32_t ch);
/// The key name of one input: caret names for control characters, `screen.key_name` for key
/// codes and other characters.
std::string name_key(const Screen& screen, const KeyInput& input);

/// "0"-"9", "A"-"F".
inline constexpr std::string_view HEX_BYTE_KEYS = "0123456789ABCDEF";

/// The text with tab, LF, VT, FF and CR written as "\t", "\n", "\v", "\f", "\r".
std::string frepr(std::string_view text);

}  // namespace velmora
