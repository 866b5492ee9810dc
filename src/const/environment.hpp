#pragma once
// The environment variables the program reads, with what each one changes. The code that reads
// a variable takes its name from here, and the manual lists this table, so the two agree.

#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view CONFIG_DIR_ENV = "VELMORA_CONFIG_DIR";
inline constexpr std::string_view XDG_CONFIG_HOME_ENV = "XDG_CONFIG_HOME";
inline constexpr std::string_view UPDATE_URL_ENV = "VELMORA_UPDATE_URL";
inline constexpr std::string_view NO_COLOR_ENV = "NO_COLOR";
inline constexpr std::string_view TERM_ENV = "TERM";
/// The terminal type under which output is not colored, as with NO_COLOR.
inline constexpr std::string_view DUMB_TERMINAL = "dumb";
inline constexpr std::string_view TMUX_ENV = "TMUX";
inline constexpr std::string_view COLUMNS_ENV = "COLUMNS";
inline constexpr std::string_view LINES_ENV = "LINES";
inline constexpr std::string_view HOME_ENV = "HOME";

struct EnvironmentVariable {
    std::string_view name;
    std::string_view meaning;
    bool on_vlx = true;   ///< listed in the manual of vlx
    bool on_repl = true;  ///< listed in the manual of vlxs
};

/// Every variable above and those that the programs started by -c read, in the order the manual
/// lists them.
const std::vector<EnvironmentVariable>& environment_variables();

}  // namespace velmora
