#include "docs/man_page.hpp"

#include <string_view>
#include <variant>
#include <vector>

#include "const/argconstants.hpp"
#include "const/build_info.hpp"
#include "const/colorconstants.hpp"
#include "const/defaultconstants.hpp"
#include "const/environment.hpp"
#include "const/exit_statuses.hpp"
#include "const/word_syntax.hpp"
#include "docs/key_names.hpp"
#include "docs/man_examples.hpp"
#include "docs/roff.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "persistence/config.hpp"
#include "persistence/view_state.hpp"
#include "repl.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

using roff::bold;
using roff::escape;

class Page {
  public:
    void request(std::string_view line) {
        text_ += line;
        text_ += '\n';
        after_heading_ = false;
    }
    void section(std::string_view title) {
        request(".SH " + upper(title));
        after_heading_ = true;
    }
    void subsection(std::string_view title) {
        request(".SS " + escape(title));
        after_heading_ = true;
    }
    void paragraph(std::string_view body) {
        // A heading starts a paragraph of its own; a .PP right after it is an empty one.
        if (!after_heading_) request(".PP");
        request(escape(body));
    }
    /// A tagged paragraph: `tag` is already roff, `body` plain text.
    void item(std::string_view tag, std::string_view body) {
        request(".TP");
        request(tag);
        request(escape(body));
    }
    const std::string& text() const { return text_; }

  private:
    static std::string upper(std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return escape(out);
    }
    std::string text_;
    bool after_heading_ = false;
};

std::string option_tag(const ArgConstant& row) {
    std::string tag = bold(row.short_form);
    if (!row.long_form.empty() && row.long_form != row.short_form)
        tag += ", " + bold(row.long_form);
    return tag;
}

bool on_page(const ArgConstant& row, bool repl) {
    if (row.section < 0) return false;
    if (!repl) return true;
    return row.arg_id >= 0 && row.show_arg_on_repl;
}

void options(Page& page, bool repl) {
    page.section("Options");
    int current = -1;
    for (const ArgConstant& row : all_args()) {
        if (!on_page(row, repl)) continue;
        if (row.section != current) {
            current = row.section;
            page.subsection(option_section_title(current));
        }
        std::string help = row.arg_help;
        if (!repl && !row.show_arg) help += " (not listed by --help)";
        page.item(option_tag(row), help);
    }
}

void word_syntax_section(Page& page, bool repl) {
    page.section("Queries, ranges and cuts");
    if (repl) {
        page.paragraph(
            "Words of these forms are taken wherever they stand on the command line and in the "
            "words of !add and !del.");
    } else {
        page.paragraph(
            "Words of these forms are taken wherever they stand on the command line; a word that "
            "is no option, no such form and no existing file or pattern names a file to be "
            "written from standard input. The word -- ends the options: every word after it is a "
            "file name, also one that starts with - or holds = or :.");
    }
    for (const WordSyntaxRow& row : word_syntax()) {
        if (repl && !row.on_repl) continue;
        page.item(bold(row.form), std::string(row.detail));
    }
}

void key_list(Page& page, const std::vector<HelpEntry>& keys) {
    for (const HelpEntry& entry : keys) {
        if (entry.key.empty() && entry.text.empty()) continue;
        page.item(bold(entry.key), entry.text);
    }
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ", ";
        out += w;
    }
    return out;
}

/// The named keys of an action family; control keys (^A) have their own rows in the lists.
std::vector<std::string> named_keys(std::string_view family) {
    std::vector<std::string> keys = readable_keys_of_family(family);
    std::erase_if(keys, [](const std::string& k) { return k.starts_with('^'); });
    return keys;
}

void tools(Page& page) {
    page.section("Full-screen tools");
    page.paragraph(
        "-! opens each file in the text editor, -# in the hex editor, and -? two files in the "
        "side-by-side diff viewer. F1 shows the keys of each tool. ^B saves the view and stops the "
        "program; \"vlx fg\" continues the saved view later, also in another terminal.");
    page.paragraph("In all three tools, where the tool has the action: the cursor moves with " +
                   joined(named_keys("_move")) + "; " + joined(named_keys("_select")) +
                   " extend the selection; " + joined(named_keys("_scroll")) +
                   " scroll the view without moving the cursor.");
    page.subsection("Text editor (-!)");
    key_list(page, editor_keys(false));
    page.subsection("Hex editor (-#)");
    key_list(page, hex_editor_keys(false));
    page.subsection("Diff viewer (-?)");
    key_list(page, diff_viewer_keys());
}

void repl_commands(Page& page) {
    page.section("Commands");
    page.paragraph(
        "Every line read is printed through the active options. A line that starts with \"!\" is a "
        "command:");
    for (const std::string& line : repl_command_help()) {
        page.request(".IP \\(bu 2");
        page.request(escape(line));
    }
}

std::string setting_default(const SettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const long long* n = std::get_if<long long>(&value)) return std::to_string(*n);
    const std::string& text = std::get<std::string>(value);
    if (text.empty()) return "empty";
    std::string shown;
    for (char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += c;
        }
    }
    return "\"" + shown + "\"";
}

std::string_view type_name(SettingType type) {
    switch (type) {
        case SettingType::TEXT:
            return "text";
        case SettingType::INTEGER:
            return "integer";
        case SettingType::BOOLEAN:
            return "boolean";
    }
    return "text";
}

void settings(Page& page) {
    page.section("Settings");
    page.paragraph(std::string("The file ") + std::string(CONFIG_FILE_NAME) +
                   " in the configuration directory holds the settings (section CONSTS), custom "
                   "commands (section COMMANDS) and colors (section COLORS). --config changes "
                   "the settings and --cconfig the colors in a dialog. Booleans are TRUE, YES, Y, "
                   "1 or FALSE, NO, N, 0 in any letter case; text values may hold escape "
                   "sequences such as \\n.");
    page.subsection("CONSTS");
    for (int i = 0; i < DKW_COUNT; ++i) {
        DKW key = static_cast<DKW>(i);
        std::string tag = bold(dkw_key(key)) + " (" + escape(type_name(dkw_type(key))) +
                          ", default " + escape(setting_default(dkw_default(key))) + ")";
        page.item(tag, std::string(dkw_description(key)));
    }
    page.subsection("COLORS");
    page.paragraph(
        "Each key takes a named color such as Fore.RED or Back.CYAN, a 256-color or 24-bit "
        "color, or raw SGR parameters; the keys and their defaults:");
    for (int i = 0; i < CKW_COUNT; ++i) {
        CKW key = static_cast<CKW>(i);
        if (ckw_is_reset(key)) continue;
        page.item(bold(ckw_key(key)), "default " + std::string(ckw_default_name(key)));
    }
}

void environment(Page& page, bool repl) {
    page.section("Environment");
    for (const EnvironmentVariable& variable : environment_variables()) {
        if (!(repl ? variable.on_repl : variable.on_vlx)) continue;
        page.item(bold(variable.name), std::string(variable.meaning));
    }
}

void files(Page& page, bool repl) {
    page.section("Files");
    page.item(bold("$VELMORA_CONFIG_DIR/velmora/" + std::string(CONFIG_FILE_NAME)),
              "The settings file, when VELMORA_CONFIG_DIR is set; else in "
              "$XDG_CONFIG_HOME/velmora or ~/.config/velmora.");
    if (!repl) {
        page.item(bold(std::string(VIEW_STATE_FILE_NAME)),
                  "The view saved by ^B in a full-screen tool, in the configuration directory "
                  "(a JSON record on its first line, for the text editor followed by its text "
                  "as raw bytes); \"vlx fg\" reads it.");
    }
    page.item(bold(std::string(DEBUG_LOG_FILE)),
              "The debug log written by --debuglog, in the working directory.");
    if (!repl) {
        page.item(bold("/usr/share/velmora/signatures.json"),
                  "The byte signatures that -a uses to name file types (beside the program in "
                  "../share/velmora).");
    }
}

void exit_status(Page& page, bool repl) {
    page.section("Exit status");
    for (const ExitStatusRow& row : exit_statuses()) {
        if (repl ? row.on_repl : row.on_vlx)
            page.item(bold(row.status), std::string(row.situation));
    }
}

void examples(Page& page, bool repl) {
    page.section("Examples");
    if (repl) {
        page.paragraph(
            "A session, after the two lines of greeting: each typed line is printed through "
            "the active options, and !add changes them between lines (the line count goes on).");
        page.request(".PP");
        page.request(".EX");
        for (std::string_view line : vlxs_session()) page.request(escape(line));
        page.request(".EE");
    }
    for (const ManExample& example : repl ? vlxs_examples() : vlx_examples()) {
        page.item(bold(example.command), std::string(example.meaning));
    }
}

void header(Page& page, bool repl, std::string_view date) {
    std::string name = repl ? "vlxs" : "vlx";
    page.request(".\\\" Made by velmora-docgen from the program's own tables; do not edit.");
    page.request(".TH " + std::string(repl ? "VLXS" : "VLX") + " 1 " + std::string(date) + " \"" +
                 escape(PRODUCT_NAME) + " " + escape(VERSION) + "\" \"User Commands\"");
    page.section("Name");
    if (repl) {
        page.request(
            "vlxs \\- an interactive shell that runs every line through vlx's "
            "transformations");
    } else {
        page.request("vlx \\- print files through a chain of line transformations");
    }
    page.section("Synopsis");
    page.request(".B " + name);
    page.request("[\\fIOPTION\\fR].\\|.\\|.\\&");
    if (!repl) {
        page.request("[\\fIFILE\\fR].\\|.\\|.\\&");
        page.request(".br");
        page.request(".B vlx fg");
    }
}

void description(Page& page, bool repl) {
    page.section("Description");
    if (repl) {
        page.paragraph(
            "vlxs reads lines from the terminal (with line editing and history) or from "
            "standard input and prints each one through the same chain of line transformations "
            "as vlx. Commands change the active options between lines.");
        return;
    }
    page.paragraph(
        "vlx prints files, directories, file-name patterns, standard input (-), echoed words "
        "(-E) and web pages (-U) through a chain of line transformations: line numbers, line "
        "lengths and file prefixes, line-end and special-character markers, blank-line removal, "
        "peek, reverse, unique and sort, line ranges and cuts, literal and pattern queries with "
        "highlighting, grep and replacement, number conversion, base64, printable strings and "
        "pretty formatting. Line transformations run in the order the options were typed.");
    page.paragraph(
        "It also reports on files, shows raw bytes, lists archives, draws byte visualizations, "
        "pages output, copies output to the clipboard (-c) and opens files in three full-screen "
        "tools. When no clipboard program (xclip, xsel, wl-copy) is installed and a terminal is "
        "attached, -c copies through the terminal's OSC 52 sequence, which works over SSH and "
        "in tmux where the terminal supports it.");
    page.paragraph(
        "Standard input is read only with - or --stdin. Without any word, vlx shows its help.");
}

void footer(Page& page, bool repl) {
    page.section("Bugs");
    page.request("Report bugs at " + roff::italic(ISSUE_TRACKER_URL) + ".");
    page.section("See also");
    // The sibling program first, then the standard tools that do parts of the same job.
    std::vector<std::string_view> pages{repl ? "vlx" : "vlxs", "cat", "grep", "less", "xxd", "git"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        page.request(".BR " + escape(pages[i]) + " (1)" + (i + 1 < pages.size() ? "," : ""));
    }
}

}  // namespace

std::string man_page(bool repl, std::string_view date) {
    Page page;
    header(page, repl, date);
    description(page, repl);
    options(page, repl);
    word_syntax_section(page, repl);
    if (repl) {
        repl_commands(page);
    } else {
        tools(page);
    }
    settings(page);
    environment(page, repl);
    files(page, repl);
    exit_status(page, repl);
    examples(page, repl);
    footer(page, repl);
    return page.text();
}

}  // namespace velmora
