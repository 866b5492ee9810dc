/*
 * Loads the settings file into an in-memory INI document, turns its CONSTS entries into typed
 * settings and its COMMANDS entries into split custom commands, and runs the interactive dialogs
 * that edit them. load_config fills the document, the settings and the command list that get_cmd,
 * save_config and the dialogs then read. Every change is a set or remove on config_parser_
 * followed by write_config, which rewrites the whole file. A stored setting that fails validation
 * is reset to its default in the file and ends the run.
 */
#include "persistence/config.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "const/argconstants.hpp"
#include "domain/errors.hpp"
#include "persistence/config_io.hpp"
#include "service/text/utf8.hpp"
#include "persistence/escape_check.hpp"
#include "persistence/setting_checks.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"
#include "service/text/shell_words.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/unicode_escapes.hpp"

namespace velmora {

namespace io = config_io;

namespace {

// The text is not escaped; strip_outer_chars later removes only the first and last code point, so
// inner quotes survive the round trip.
std::string quoted_value(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// Whether a custom command name would be an option of the program.
bool is_option_form(std::string_view name) {
    // Both the short and the long form of every argument are compared; empty forms are skipped so
    // they cannot match.
    for (const ArgConstant& row : all_args()) {
        if ((!row.short_form.empty() && row.short_form == name) ||
            (!row.long_form.empty() && row.long_form == name)) {
            return true;
        }
    }
    return false;
}

// A name the settings file can hold as a key and a user can type as one word.
bool is_storable_command_name(std::string_view name) {
    if (!is_valid_utf8(name)) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // Refuses '=', ':', spaces, control characters below 0x20 and DEL.
        return c == '=' || c == ':' || c == ' ' || u < 0x20 || u == 0x7F;
    });
}

// The words of a stored custom command, or nullopt (with the reason) when they cannot be split.
std::optional<std::vector<std::string>> command_words(std::string_view stored,
                                                      std::string* reason) {
    try {
        // split_shell_words reports text it cannot split by throwing VelmoraError, whose message
        // becomes the reason.
        return split_shell_words(io::strip_outer_chars(stored));
    } catch (const VelmoraError& e) {
        if (reason != nullptr) *reason = e.what();
        return std::nullopt;
    }
}

std::string join_words(const std::vector<std::string>& words) {
    std::string joined;
    // Words are joined with single spaces, so {"-a", "b c"} shows as "-a b c" and the quoting that
    // kept "b c" together is not visible.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += words[i];
    }
    return joined;
}

// What the dialog shows as a command's words: the split words, or the stored text when it
// cannot be split.
std::string shown_words(std::string_view stored) {
    // No reason is wanted here: unsplittable text is simply shown as stored, without its outer
    // quotes.
    auto words = command_words(stored, nullptr);
    return words ? join_words(*words) : io::strip_outer_chars(stored);
}

}  // namespace

std::string setting_display_form(const SettingValue& value) {
    // Text goes through quoted_form; booleans and integers get single quotes, e.g. true gives
    // 'True' and 5 gives '5'.
    if (const auto* text = std::get_if<std::string>(&value)) return quoted_form(*text);
    std::string shown = "'";
    shown += setting_plain_form(value);
    shown += '\'';
    return shown;
}

std::string setting_plain_form(const SettingValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    return std::to_string(std::get<long long>(value));
}

const std::vector<DKW>& Config::elements() {
    // Built once, on the first call, as every DKW value from 0 to DKW_COUNT - 1 in enum order; the
    // dialog numbers keys in this order.
    static const std::vector<DKW> keys = [] {
        std::vector<DKW> out;
        for (int i = 0; i < DKW_COUNT; ++i) out.push_back(static_cast<DKW>(i));
        return out;
    }();
    return keys;
}

// settings_file_path creates the configuration directory, so constructing a Config can throw.
Config::Config() : config_file_(io::settings_file_path()) {}

ConstDic Config::load_config() {
    // load_document throws ExitRequest for a file it cannot parse; write_blocked_ is kept so that
    // later writes refuse to replace a file that could not be read.
    io::LoadedDocument loaded = io::load_document(config_file_);
    config_parser_ = std::move(loaded.document);
    write_blocked_ = loaded.write_blocked;

    // Cleared first so that loading twice does not list commands twice.
    custom_commands_.clear();
    if (config_parser_.has_section(SECTION_COMMANDS)) {
        for (const auto& [name, stored] : config_parser_.entries(SECTION_COMMANDS)) {
            // A hand-edited entry the parser cannot use stays in the file (the dialog lists it,
            // so it can be changed there) but is not expanded.
            std::string reason;
            // name.empty() is tested before name[0] is read; a valid name starts with '-' and must
            // not clash with a built-in option.
            if (name.empty() || name[0] != '-' || is_option_form(name)) {
                logger.warning("Ignoring the custom command '" + name +
                               "': it must start with a '-' and cannot be an existing option");
                continue;
            }
            auto words = command_words(stored, &reason);
            if (!words) {
                logger.warning("Ignoring the custom command '" + name + "': " + reason);
                continue;
            }
            custom_commands_.emplace_back(name, std::move(*words));
        }
    } else {
        // The missing section is only added in memory; it reaches the file with the next write.
        config_parser_.add_section(SECTION_COMMANDS);
    }

    // Starting from the defaults keeps every key absent from the file at its default;
    // convert_config_element ends the run for an invalid stored value.
    const_dic_ = ConstDic::defaults();
    if (config_parser_.has_section(SECTION_CONSTS)) {
        for (DKW key : elements()) {
            if (auto stored = config_parser_.get(SECTION_CONSTS, dkw_key(key))) {
                const_dic_[key] = convert_config_element(*stored, key);
            }
        }
    } else {
        config_parser_.add_section(SECTION_CONSTS);
    }
    return const_dic_;
}

// For argv {"vlx", "a.txt"} and a default command line "-n --x" the result is {"vlx", "-n", "--x",
// "a.txt"}; an unsplittable default line is logged and left out while the rest is still built.
std::vector<std::string> Config::get_cmd(const std::vector<std::string>& argv) const {
    std::vector<std::string> cmd;
    if (!argv.empty()) cmd.push_back(argv[0]);
    const std::string& line = const_dic_.text(DKW::DEFAULT_COMMAND_LINE);
    try {
        std::vector<std::string> words = split_shell_words(line);
        cmd.insert(cmd.end(), words.begin(), words.end());
    } catch (const VelmoraError& e) {
        logger.warning("Ignoring the default command line " + quoted_form(line) + ": " + e.what());
    }
    if (argv.size() > 1) cmd.insert(cmd.end(), argv.begin() + 1, argv.end());
    return cmd;
}

SettingValue Config::convert_config_element(std::string_view stored, DKW key) {
    const std::string value = io::strip_outer_chars(stored);
    std::optional<SettingValue> converted;
    // The validator runs with false so it prints nothing; the value must then also decode its
    // unicode escapes, and any failure leaves converted empty and falls through to the reset.
    if (dkw_validator(key)(value, false)) {
        if (auto decoded = try_decode_unicode_escapes(value)) {
            switch (dkw_type(key)) {
                case SettingType::BOOLEAN:
                    // The boolean is read from the undecoded text, while integers and text use the
                    // decoded form.
                    converted = is_bool_positive(value);
                    break;
                case SettingType::INTEGER:
                    // The validator has made sure of digits that fit.
                    converted = std::stoll(*decoded);
                    break;
                case SettingType::TEXT:
                    converted = std::move(*decoded);
                    break;
            }
        }
    }
    if (converted) return *converted;

    const SettingValue& fallback = dkw_default(key);
    logger.warning("invalid config value '" + value + "' for '" + std::string(dkw_key(key)) + "'");
    logger.warning("resetting to " + setting_display_form(fallback) + " ...");
    // The default is written in plain form and quoted, e.g. an integer default 104857600 is stored
    // as "104857600"; the run ends whether or not the write succeeds.
    config_parser_.set(SECTION_CONSTS, dkw_key(key), quoted_value(setting_plain_form(fallback)));
    write_config();
    throw ExitRequest(1);
}

bool Config::is_valid_value(const std::optional<std::string>& value, DKW key) {
    if (!value) return false;
    // The file is UTF-8: anything else could not be read back.
    if (!is_valid_utf8(*value)) return false;
    if (check_escapes(*value) != EscapeCheck::OK) return false;
    return dkw_validator(key)(*value, false);
}

bool Config::write_config() {
    // With write_blocked_ set, write_document writes nothing and logs the error instead.
    return io::write_document(config_parser_, config_file_, write_blocked_);
}

void Config::save_config(int input_fd) {
    const std::vector<DKW> keys = elements();
    const auto& commands = config_parser_.entries(SECTION_COMMANDS);
    const std::size_t n = keys.size();
    const std::size_t m = commands.size();
    // With 80 columns, index_width 2 and a longest key of 20: cell = 25, columns = 3, field = 20 +
    // (80 - 75) / 3 = 21, so each entry takes 2 + 2 + 21 = 25 characters. A terminal narrower than
    // one cell gives one column and field = longest + 1.
    const std::size_t width = static_cast<std::size_t>(io::terminal_columns());
    const std::size_t index_width = io::digit_count(n);
    std::size_t longest = 0;
    for (DKW key : keys) longest = std::max(longest, dkw_key(key).size());
    const std::size_t cell = index_width + 3 + longest;
    const std::size_t columns = std::max<std::size_t>(width / cell, 1);
    const std::size_t field =
        longest + std::max<long long>(
                      (static_cast<long long>(width) - static_cast<long long>(columns * cell)) /
                          static_cast<long long>(columns),
                      1);

    io::print_line("Here is a list of all available elements you may change:");
    std::string block;
    for (std::size_t i = 0; i < n; ++i) {
        block += utf8::ljust(std::to_string(i + 1), index_width) + ": " +
                 utf8::ljust(dkw_key(keys[i]), field);
        // A line break follows every columns-th entry except the last, because print_line ends the
        // block itself.
        if ((i + 1) % columns == 0 && i + 1 != n) block += '\n';
    }
    io::print_line(block);
    // The rule is as wide as one full row of entries, 3 * 25 = 75 characters in the example above.
    io::print_line(std::string(columns * (2 + index_width + field), '-'));
    if (m > 0) {
        block.clear();
        for (std::size_t j = 0; j < m; ++j) {
            block += utf8::ljust(std::to_string(n + j + 1), index_width) + ": " +
                     utf8::ljust(commands[j].first + " = " + shown_words(commands[j].second), field);
            if ((j + 1) % columns == 0 && j + 1 != m) block += '\n';
        }
        io::print_line(block);
    }
    // The number after the last command, n + m + 1, selects the entry for adding a command.
    io::print_line(utf8::ljust(std::to_string(n + m + 1), index_width) + ": " +
                   std::string(NEW_CUSTOM_COMMAND) + "\n");

    std::string selection;
    // The first pass has an empty selection and goes straight to the prompt. An answer is folded
    // and tried as a setting key, then as a command name, then as the literal new-command entry; a
    // number is first turned into the name it stands for and checked again on the next pass.
    while (true) {
        const std::string folded = fold_ini_key(selection);
        if (auto key = dkw_from_key(folded)) {
            element_dialog(*key, input_fd);
            return;
        }
        // The emptiness test keeps an empty answer from looking up an empty command name.
        if (!selection.empty() && config_parser_.get(SECTION_COMMANDS, folded)) {
            custom_command_dialog(folded, true, input_fd);
            return;
        }
        // Compared unfolded, so only the exact entry text or its number selects it.
        if (selection == NEW_CUSTOM_COMMAND) {
            add_custom_command_dialog(input_fd);
            return;
        }
        if (!selection.empty())
            logger.warning("Something went wrong. Unknown keyword '" + selection + "'");
        io::prompt("Input name or id of keyword to change: ");
        std::optional<std::string> answer = io::read_line(input_fd);
        if (!answer) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        selection = *answer;
        if (auto x = io::parse_digits(selection)) {
            // With n = 20 and m = 2: 21 and 22 pick commands, 23 adds a command, 1 to 20 pick
            // settings; any other number stays as typed and is reported as unknown.
            if (*x > n && *x <= n + m) {
                selection = commands[*x - n - 1].first;
            } else if (*x == n + m + 1) {
                selection = std::string(NEW_CUSTOM_COMMAND);
            } else if (*x >= 1 && *x <= n) {
                selection = std::string(dkw_key(keys[*x - 1]));
            }
        }
    }
}

void Config::element_dialog(DKW key, int input_fd) {
    const std::string name(dkw_key(key));
    io::print_line("Successfully selected element '" + name + "'");
    io::print_line("The current value of '" + name + "' is " +
                   setting_display_form(const_dic_[key]) +
                   " [Default: " + setting_display_form(dkw_default(key)) + "]");
    while (true) {
        io::prompt("Input new value: ");
        std::optional<std::string> value = io::read_line(input_fd);
        if (!value) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        if (is_valid_value(value, key)) {
            config_parser_.set(SECTION_CONSTS, name, quoted_value(*value));
            write_config();
            return;
        }
        logger.warning("Something went wrong. Invalid option: '" + *value + "'.");
        logger.warning("Valid Options are: ", "");
        // Called with true, the validator prints the valid options; the loop then asks again until
        // a valid value or end of input.
        dkw_validator(key)(*value, true);
    }
}

void Config::custom_command_dialog(const std::string& name, bool from_menu, int input_fd) {
    // from_menu is false right after a new name was added, which has no current value to show.
    if (from_menu) {
        io::print_line("Successfully selected custom command '" + name + "'");
        std::string current = shown_words(config_parser_.get(SECTION_COMMANDS, name).value_or(""));
        // No line break: the prompt that follows continues this line.
        out().write("The current value of '" + name + "' is " + quoted_form(current) + " ");
    }
    while (true) {
        io::prompt("Input new value: ");
        std::optional<std::string> value = io::read_line(input_fd);
        if (!value) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        if (value->empty()) {
            // An empty answer deletes the command and rewrites the file.
            config_parser_.remove(SECTION_COMMANDS, name);
            write_config();
            return;
        }
        // The words are split at the next start; only what the file could not hold is refused.
        if (is_valid_utf8(*value) && value->find('\0') == std::string::npos) {
            config_parser_.set(SECTION_COMMANDS, name, quoted_value(*value));
            write_config();
            return;
        }
        logger.warning("Something went wrong. Invalid option: '" + *value + "'.");
    }
}

void Config::add_custom_command_dialog(int input_fd) {
    while (true) {
        io::prompt("Input new custom command: ");
        std::optional<std::string> answer = io::read_line(input_fd);
        if (!answer) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        const std::string& name = *answer;
        bool acceptable = !name.empty() && name[0] == '-' && is_storable_command_name(name);
        if (acceptable) {
            const std::string folded = fold_ini_key(name);
            // Both the typed and the folded name are checked against the options, and the folded
            // name must not already be a command.
            acceptable = !config_parser_.get(SECTION_COMMANDS, folded) && !is_option_form(name) &&
                         !is_option_form(folded);
        }
        if (acceptable) {
            io::print_line("Successfully added new custom command '" + name + "'");
            // The folded name is passed on; if input ends in that dialog, nothing is stored for
            // it.
            custom_command_dialog(fold_ini_key(name), false, input_fd);
            return;
        }
        logger.warning("Something went wrong. Invalid option: '" + name + "'.");
        logger.info(
            "The command needs to start with a '-' and cannot be a duplicate of an existing "
            "command");
    }
}

void Config::reset_config() {
    // COLORS is left as read; the removed sections are added back in memory by the next
    // load_config.
    config_parser_.remove_section(SECTION_CONSTS);
    config_parser_.remove_section(SECTION_COMMANDS);
    write_config();
}

void Config::remove_config() {
    // Removes the file directly; the in-memory document is left unchanged, and errno picks the
    // message on failure.
    if (::unlink(config_file_.c_str()) == 0) {
        io::print_line("Successfully removed config file:\n\t" + config_file_.string());
        return;
    }
    switch (errno) {
        case ENOENT:
            logger.error("No active config file has been found.");
            break;
        case EACCES:
        case EPERM:
            logger.error("Permission denied! Error deleting config file:\n\t" +
                         visible_form(config_file_.string()));
            break;
        default:
            logger.error("An unexpected error occured.");
            break;
    }
}

}  // namespace velmora
