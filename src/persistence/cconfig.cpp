// CConfig: the COLORS section of the settings file and the --cconfig dialog.
#include <algorithm>

#include "const/escapecodes.hpp"
#include "domain/errors.hpp"
#include "persistence/color_values.hpp"
#include "persistence/config.hpp"
#include "persistence/config_io.hpp"
#include "service/text/utf8.hpp"
#include "service/status/logger.hpp"
#include "service/io/output.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace io = config_io;

namespace {

// Searches the foreground table by name. An unknown name gives a reference to one empty static
// string, so the result can always be held by reference.
const std::string& fore(std::string_view name) {
    for (const auto& [n, escape] : ColorOptions::fore()) {
        if (n == name) return escape;
    }
    static const std::string none;
    return none;
}

// Does the same lookup in the background table, with its own empty static string for names it does
// not find.
const std::string& back(std::string_view name) {
    for (const auto& [n, escape] : ColorOptions::back()) {
        if (n == name) return escape;
    }
    static const std::string none;
    return none;
}

// Takes the reset-all sequence from the last entry of the style table.
const std::string& reset_all() { return ColorOptions::style().back().second; }

// Whether the sequence is one of the background table's colors other than NONE and BLACK: such
// a name is shown in black on its color.
bool is_background_color(const std::string& escape) {
    for (const auto& [n, e] : ColorOptions::back()) {
        if (n != "NONE" && n != "BLACK" && e == escape) return true;
    }
    return false;
}

// Widths for one menu: the digits of the largest index, the cells per line, and the width each
// name is padded to.
struct Layout {
    std::size_t index_width;
    std::size_t columns;
    std::size_t field;
};

// Menu layout: cells of index + ": " + name, as many per line as the terminal holds.
Layout menu_layout(std::size_t index_width, std::size_t longest) {
    // Each cell prints index_width, then 2 for ": ", then field, then one space; the 4 covers
    // those three and the least spare of 1. With 80 columns, index width 2 and a longest name of
    // 14: cell is 20, columns is 4, spare is max(0/4, 1) = 1 and field is 15, so each cell prints
    // 2+2+15+1 = 20.
    const long long width = io::terminal_columns();
    const long long cell = static_cast<long long>(index_width + 4 + longest);
    const long long columns = std::max<long long>(width / cell, 1);
    // A terminal narrower than one cell still gets one column; spare then goes negative and is
    // raised to 1.
    const long long spare = std::max<long long>((width - columns * cell) / columns, 1);
    return {index_width, static_cast<std::size_t>(columns),
            longest + static_cast<std::size_t>(spare)};
}

// One menu choice: the name shown (table prefix plus color name) and the escape sequence it stands
// for.
struct ColorOption {
    std::string name;  // "Fore.RED"
    std::string escape;
};

// The options of the color menu: the foreground names without RESET, then the background ones.
std::vector<ColorOption> color_options() {
    std::vector<ColorOption> options;
    for (const auto& [n, e] : ColorOptions::fore()) {
        if (n != "RESET") options.push_back({"Fore." + n, e});
    }
    for (const auto& [n, e] : ColorOptions::back()) {
        if (n != "RESET") options.push_back({"Back." + n, e});
    }
    return options;
}

enum class AnswerKind { OPTION, NUMERIC, RAW };

}  // namespace

// Every CKW value in enum order except those ckw_is_reset marks, built once on the first call. The
// menu numbers and load_config both walk this list, so reset keys are never offered in the dialog
// or read from the file.
const std::vector<CKW>& CConfig::elements() {
    static const std::vector<CKW> keys = [] {
        std::vector<CKW> out;
        for (int i = 0; i < CKW_COUNT; ++i) {
            if (!ckw_is_reset(static_cast<CKW>(i))) out.push_back(static_cast<CKW>(i));
        }
        return out;
    }();
    return keys;
}

CConfig::CConfig() : config_file_(io::settings_file_path()) {}

// Reads the settings document and rebuilds the color map in three steps. Defaults go in first,
// then each stored non-reset value that converts, then the three reset entries, which come from
// the tables and never from the file. Returns a copy of the map that is also kept in color_dic_,
// which save_config shows as the current colors.
ColorDic CConfig::load_config() {
    io::LoadedDocument loaded = io::load_document(config_file_);
    config_parser_ = std::move(loaded.document);
    // Kept so that write_config can pass it on to write_document.
    write_blocked_ = loaded.write_blocked;

    color_dic_ = ColorDic::defaults();
    if (config_parser_.has_section(SECTION_COLORS)) {
        for (CKW key : elements()) {
            if (auto stored = config_parser_.get(SECTION_COLORS, ckw_key(key))) {
                // A Table.Name value with an unknown name gives nullopt and leaves the default in
                // place; an invalid value makes convert_config_element end the program.
                if (auto escape = convert_config_element(*stored, key)) color_dic_[key] = *escape;
            }
        }
    } else {
        // Added so that later sets find the section; nothing is written here.
        config_parser_.add_section(SECTION_COLORS);
    }
    color_dic_[CKW::RESET_ALL] = reset_all();
    color_dic_[CKW::RESET_FOUND] = fore("RESET");
    color_dic_[CKW::RESET_MATCHED] = back("RESET");
    return color_dic_;
}

// Turns a stored value into its escape sequence through parse_color_value. Numeric, raw and known
// named values give their escape, and an unknown name gives nullopt. Any other value is replaced
// in the file by the key's default, the file is written, and the program ends with an ExitRequest
// of status 1.
std::optional<std::string> CConfig::convert_config_element(std::string_view value, CKW key) {
    ColorValue color = parse_color_value(value);
    switch (color.kind) {
        case ColorValueKind::NUMERIC:
        case ColorValueKind::RAW:
        case ColorValueKind::NAMED:
            return color.escape;
        case ColorValueKind::UNKNOWN_NAME:
            return std::nullopt;
        case ColorValueKind::INVALID:
            break;
    }
    // With the ESC cut off, a default of the form ESC[...m is stored as the bracket form that
    // parse_color_value reads back as RAW on the next load.
    const std::string fallback = ckw_default_escape(key).substr(1);  // without the ESC
    logger.warning("invalid config value " + quoted_form(value) + " for '" +
                   std::string(ckw_key(key)) + "'");
    logger.warning("resetting to " + quoted_form(fallback) + " ...");
    config_parser_.set(SECTION_COLORS, ckw_key(key), fallback);
    write_config();
    throw ExitRequest(1);
}

// Saves the whole document, not only COLORS, passing on the write_blocked flag from the last load.
bool CConfig::write_config() {
    return io::write_document(config_parser_, config_file_, write_blocked_);
}

// After this the next load_config finds no section, uses the defaults and adds the section back.
void CConfig::reset_config() {
    config_parser_.remove_section(SECTION_COLORS);
    write_config();
}

// Runs the dialog, reading answers from input_fd. It lists the elements, asks for one by name or
// number, lists the color options, asks for a color and stores its text under the element. End of
// input at either prompt logs a warning and returns with nothing written. The current colors shown
// are those load_config put in color_dic_.
void CConfig::save_config(int input_fd) {
    const std::vector<CKW>& keys = elements();
    std::size_t longest = 0;
    // The longest element name sets the field width of both menus.
    for (CKW key : keys) longest = std::max(longest, ckw_key(key).size());
    const std::string& fore_black = fore("BLACK");
    const std::string& back_lightblack = back("LIGHTBLACK");

    // 1. The elements, each name in its current color.
    Layout layout = menu_layout(io::digit_count(keys.size()), longest);
    io::print_line("Here is a list of all available elements you may change:");
    std::string block;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string name(ckw_key(keys[i]));
        const std::string& current = color_dic_[keys[i]];
        block += utf8::ljust(std::to_string(i + 1), layout.index_width) + ": " + current;
        // An element whose current color is black foreground is drawn on the light-black
        // background. Its padding comes after the reset, so only the name gets that background.
        if (current == fore_black) {
            block += back_lightblack + name + reset_all() +
                     std::string(layout.field > name.size() ? layout.field - name.size() : 0, ' ') +
                     " ";
        } else {
            if (is_background_color(current)) block += fore_black;
            // Here the padding sits inside the color, so the whole field shows it.
            block += utf8::ljust(name, layout.field) + reset_all() + " ";
        }
        // A line ends after every layout.columns cells and after the last element; for example, 10
        // elements in 4 columns give lines of 4, 4 and 2.
        if ((i + 1) % layout.columns == 0 || i + 1 == keys.size()) block += '\n';
    }
    io::print_line(block);

    // 2. Which element.
    std::string answer;
    auto is_element = [&](const std::string& text) {
        return std::any_of(keys.begin(), keys.end(), [&](CKW k) { return ckw_key(k) == text; });
    };
    // Repeats until the answer is an element name. A number from 1 to the element count is first
    // replaced by that element's name, so with 10 elements "3" becomes the third name. Any other
    // number stays as text and is reported as unknown.
    while (!is_element(answer)) {
        if (!answer.empty())
            io::print_line("Something went wrong. Unknown keyword '" + answer + "'");
        io::prompt("Input name or id of the element to change: ");
        std::optional<std::string> line = io::read_line(input_fd);
        if (!line) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        answer = *line;
        if (auto x = io::parse_digits(answer); x && *x >= 1 && *x <= keys.size()) {
            answer = std::string(ckw_key(keys[*x - 1]));
        }
    }
    const std::string element = answer;
    // The loop only ends on a text equal to ckw_key of some key, so the lookup is dereferenced
    // directly.
    const CKW key = *ckw_from_key(element);

    // 3. Its current and default colors.
    io::print_line("Successfully selected element '" + color_dic_[key] + element + reset_all() +
                   "' [Default: '" + ckw_default_escape(key) + element + reset_all() + "']");

    // 4. The color options.
    const std::vector<ColorOption> options = color_options();
    // The options are split at their midpoint: the first half is laid out as the foreground block
    // and the rest as the background block.
    const std::size_t fore_count = options.size() / 2;
    // The index width covers the larger of the option count and the element count.
    layout = menu_layout(io::digit_count(std::max(options.size(), keys.size())), longest);
    io::print_line("Here is a list of all available default color options you may choose:");
    block.clear();
    for (std::size_t j = 0; j < fore_count; ++j) {
        const ColorOption& option = options[j];
        block += utf8::ljust(std::to_string(j + 1), layout.index_width) + ": " + option.escape;
        // "Fore.BLACK" is ten characters long, hence the padding of field - 10 after the reset, as
        // in the element list.
        if (option.name == "Fore.BLACK") {
            block += back_lightblack + option.name + reset_all() +
                     std::string(layout.field > 10 ? layout.field - 10 : 0, ' ') + " ";
        } else {
            block += utf8::ljust(option.name, layout.field) + reset_all() + " ";
        }
        if ((j + 1) % layout.columns == 0) block += '\n';
    }
    // Ends the foreground block so that the background options start on a new line.
    block += '\n';
    for (std::size_t j = 0; j < options.size() - fore_count; ++j) {
        const ColorOption& option = options[fore_count + j];
        block += utf8::ljust(std::to_string(fore_count + j + 1), layout.index_width) + ": " +
                 option.escape;
        // Every background other than NONE and BLACK gets black text.
        if (option.name != "Back.NONE" && option.name != "Back.BLACK") block += fore_black;
        block += utf8::ljust(option.name, layout.field) + reset_all() + " ";
        if ((j + 1) % layout.columns == 0) block += '\n';
    }
    block += '\n';
    io::print_line(block);

    // 5. The numeric forms.
    io::print_line("You may enter 8-bit colors using the following format: <f/b>[0-255]");
    io::print_line(
        "You may enter 24-bit (truecolor) colors using the following format: "
        "<f/b>[0-255];[0-255];[0-255]");

    // 6. Which color.
    auto find_option = [&](const std::string& text) -> const ColorOption* {
        for (const ColorOption& o : options) {
            if (o.name == text) return &o;
        }
        return nullptr;
    };
    std::string color;
    AnswerKind kind = AnswerKind::OPTION;
    // Loops until the text is an option name, or leaves early on a numeric or raw form. A number
    // picks the option at that position and the loop tests again; an out-of-range number stays as
    // it is and is reported. The numeric form is lower-cased, so "B12" is stored as "b12" and the
    // checks below only need to test a lower-case ground letter.
    while (find_option(color) == nullptr) {
        if (!color.empty()) io::print_line("Something went wrong. Unknown option '" + color + "'.");
        io::prompt("Input new color: ");
        std::optional<std::string> line = io::read_line(input_fd);
        if (!line) {
            logger.warning(io::ABORT_EOF_MESSAGE);
            return;
        }
        color = *line;
        if (auto x = io::parse_digits(color)) {
            if (*x >= 1 && *x <= options.size()) color = options[*x - 1].name;
            continue;
        }
        if (is_config_valid_color(color)) {
            std::transform(color.begin(), color.end(), color.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            kind = AnswerKind::NUMERIC;
            break;
        }
        if (is_config_valid_ansi(color)) {
            kind = AnswerKind::RAW;
            break;
        }
    }

    // 7. found_keyword takes only foreground colors, matched_pattern only background colors.
    auto starts_with = [&](std::string_view prefix) { return color.rfind(prefix, 0) == 0; };
    // Raw forms are not checked against either rule, whatever they contain.
    if (key == CKW::FOUND && ((kind == AnswerKind::OPTION && starts_with("Back")) ||
                              (kind == AnswerKind::NUMERIC && starts_with("b")))) {
        logger.warning("An Error occured: '" + element + "' can only be of style 'Fore'");
        return;
    }
    if (key == CKW::MATCHED && ((kind == AnswerKind::OPTION && starts_with("Fore")) ||
                                (kind == AnswerKind::NUMERIC && starts_with("f")))) {
        logger.warning("An Error occured: '" + element + "' can only be of style 'Back'");
        return;
    }

    // 8. Confirmation, 9. store.
    std::string confirmation = "Successfully selected element ";
    switch (kind) {
        case AnswerKind::NUMERIC:
            // The color passed is_config_valid_color, which runs the same parse, so the optional
            // here holds a value.
            confirmation += *numeric_color_escape(color) + color + reset_all() + ".";
            break;
        case AnswerKind::RAW:
            confirmation += std::string(1, ESC_CODE) + color + "ESC" + color + reset_all() + ".";
            break;
        case AnswerKind::OPTION:
            // OPTION means the loop ended on a matching name, so find_option finds it again.
            confirmation += "'" + find_option(color)->escape + color + reset_all() + "'.";
            break;
    }
    io::print_line(confirmation);
    // The answer text is stored, not its escape: an option name, a lower-case numeric form or a
    // bracket form, which load_config converts again through parse_color_value.
    config_parser_.set(SECTION_COLORS, element, color);
    write_config();
}

}  // namespace velmora
