#pragma once
// Key names of the key map (the terminal library's names, such as "KEY_SLEFT" or "kLFT5") as a
// user knows the keys ("Shift+Left", "Ctrl+Left").

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// The key as a user names it; empty for names of other terminal libraries and keypad codes,
/// which the manual leaves out.
std::string readable_key_name(std::string_view key_name);

/// The readable names of the keys whose action is in the family with `action_prefix` (for
/// example "_move"), plain keys first, then with Ctrl, Shift and Alt, without repeats.
std::vector<std::string> readable_keys_of_family(std::string_view action_prefix);

}  // namespace velmora
