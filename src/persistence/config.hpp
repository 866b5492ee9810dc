#pragma once
// The settings file "vlx.config" in the configuration directory: the settings (CONSTS), the
// custom commands (COMMANDS) and the colors (COLORS). `Config` owns the first two, `CConfig` the
// colors; each keeps its own in-memory document of the whole file, so whichever writes puts the
// other's sections back as they were read.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "argparser.hpp"
#include "const/colorconstants.hpp"
#include "const/defaultconstants.hpp"
#include "persistence/config_dir.hpp"
#include "persistence/ini_file.hpp"

namespace velmora {

inline constexpr std::string_view CONFIG_FILE_NAME = "vlx.config";
inline constexpr std::string_view SECTION_CONSTS = "CONSTS";
inline constexpr std::string_view SECTION_COMMANDS = "COMMANDS";
inline constexpr std::string_view SECTION_COLORS = "COLORS";
inline constexpr std::string_view NEW_CUSTOM_COMMAND = "<NEW CUSTOM COMMAND>";

/// The display form of a setting value in messages: quoted_form for text, 'True' / '104857600'
/// for booleans and integers.
std::string setting_display_form(const SettingValue& value);
/// The plain text the program writes for a value: True/False, decimal, or the text itself.
std::string setting_plain_form(const SettingValue& value);

class Config {
  public:
    /// Sets the settings file path; creates the configuration directory (throws VelmoraError
    /// "OSError" when it cannot).
    Config();

    /// Reads the file: fills the custom commands and returns the settings. An invalid value
    /// logs the two warnings, resets that key in the file and throws ExitRequest(1); a file that
    /// cannot be read as INI logs an error naming the line and throws ExitRequest(1).
    ConstDic load_config();
    const ConstDic& const_dic() const { return const_dic_; }
    /// Custom commands the parser expands (name in lower case, its words), in file order.
    const CustomCommands& custom_commands() const { return custom_commands_; }
    const std::filesystem::path& config_file() const { return config_file_; }
    const IniDocument& config_parser() const { return config_parser_; }

    /// The argument vector for the parser: argv[0], the words of `default_command_line`, then
    /// argv[1:] unchanged.
    std::vector<std::string> get_cmd(const std::vector<std::string>& argv) const;

    /// Converts a stored CONSTS value (quotes included) to the key's type; an invalid value is
    /// reset in the file and ends the run (ExitRequest(1)).
    SettingValue convert_config_element(std::string_view stored, DKW key);
    /// Whether a value typed in the dialog may be stored for the key.
    static bool is_valid_value(const std::optional<std::string>& value, DKW key);

    /// The --config dialog; reads answers line by line from `input_fd`.
    void save_config(int input_fd = 0);
    /// Removes CONSTS and COMMANDS and writes the file (COLORS stays as read).
    void reset_config();
    /// Deletes the settings file (colors included).
    void remove_config();

    /// The setting keys in the order the dialog numbers them (from 1).
    static const std::vector<DKW>& elements();

  private:
    void element_dialog(DKW key, int input_fd);
    void custom_command_dialog(const std::string& name, bool from_menu, int input_fd);
    void add_custom_command_dialog(int input_fd);
    bool write_config();

    std::filesystem::path config_file_;
    IniDocument config_parser_;
    bool write_blocked_ = false;
    ConstDic const_dic_ = ConstDic::defaults();
    CustomCommands custom_commands_;
};

class CConfig {
  public:
    /// Sets the settings file path; creates the configuration directory.
    CConfig();

    /// Reads the COLORS section and returns all color keys; the reset keys are always the fixed
    /// reset sequences. An invalid value is reset in the file and ends the run (ExitRequest(1)).
    ColorDic load_config();
    const ColorDic& color_dic() const { return color_dic_; }
    const std::filesystem::path& config_file() const { return config_file_; }
    const IniDocument& config_parser() const { return config_parser_; }

    /// The escape sequence of a stored value; nullopt when it names a color the table lacks (the
    /// key then keeps its default). An invalid value is reset and ends the run.
    std::optional<std::string> convert_config_element(std::string_view value, CKW key);

    /// The --cconfig dialog; reads answers line by line from `input_fd`.
    void save_config(int input_fd = 0);
    /// Removes COLORS and writes the file (CONSTS and COMMANDS stay as read).
    void reset_config();

    /// The configurable color keys (all but the three reset keys), in dictionary order.
    static const std::vector<CKW>& elements();

  private:
    bool write_config();

    std::filesystem::path config_file_;
    IniDocument config_parser_;
    bool write_blocked_ = false;
    ColorDic color_dic_ = ColorDic::defaults();
};

}  // namespace velmora
