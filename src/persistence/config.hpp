#pragma once
// The settings file "vlx.config" in the configuration directory: the settings (CONSTS), the
// custom commands (COMMANDS) and the colors (COLORS).

#include <filesystem>
#include <string>

#include "argparser.hpp"
#include "const/colorconstants.hpp"
#include "const/defaultconstants.hpp"

namespace velmora {

/// The configuration directory: VELMORA_CONFIG_DIR, else XDG_CONFIG_HOME, else ~/.config, each
/// followed by the program's folder. Created when missing.
std::filesystem::path xdg_config();

class Config {
public:
    /// Makes sure the configuration directory exists.
    Config();
    /// Loads the settings; an invalid value logs a message and requests exit status 1.
    ConstDic load_config();
    const CustomCommands& custom_commands() const { return custom_commands_; }
    void save_config();
    void reset_config();
    void remove_config();

private:
    CustomCommands custom_commands_;
};

class CConfig {
public:
    CConfig();
    /// Loads the colors; the reset keys are always the fixed reset sequences.
    ColorDic load_config();
    void save_config();
    void reset_config();
};

}  // namespace velmora
