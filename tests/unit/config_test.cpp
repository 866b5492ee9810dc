// The settings file through Config and CConfig, each test with its own configuration directory.
#include "persistence/config.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "domain/errors.hpp"
#include "service/io/output.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The result of one capture call. exit_status stays empty unless the action threw ExitRequest.
struct Captured {
    std::string out;
    std::string err;
    std::optional<int> exit_status;  // set when the call requested an exit
};

// Runs `action` with standard output and error captured; `input` is what standard input holds.
Captured capture(const std::function<void(int)>& action, const std::string& input = "") {
    // The input goes through a real file, so the action reads from a descriptor whose end-of-file
    // comes right after `input`. An empty input gives end-of-file at the first read.
    test::TempDir input_dir;
    std::string input_path = input_dir.write("stdin", input);
    int fd = ::open(input_path.c_str(), O_RDONLY);
    Captured c;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        action(fd);
    } catch (const ExitRequest& e) {
        // A requested exit ends the action but not the test, and its status is kept for the
        // checks.
        c.exit_status = e.status();
    }
    // Output buffered by the program's own writer is flushed before the capture is read, or it
    // would be missing from `out`.
    out().flush();
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    ::close(fd);
    return c;
}

// Each test gets a fresh temporary directory. SetUp points VELMORA_CONFIG_DIR at it and removes
// XDG_CONFIG_HOME, so the configuration resolves to dir_/velmora/vlx.config.
class SettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        ::setenv("VELMORA_CONFIG_DIR", dir_.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { ::unsetenv("VELMORA_CONFIG_DIR"); }

    // This is the file path that Config is expected to report and write.
    fs::path config_path() const { return dir_.path() / "velmora" / "vlx.config"; }
    void write_config(const std::string& text) const {
        // The velmora directory is created first, because the file is written below it.
        fs::create_directories(config_path().parent_path());
        dir_.write("velmora/vlx.config", text);
    }
    std::string read_config() const { return dir_.read("velmora/vlx.config"); }
    bool config_exists() const { return fs::exists(config_path()); }
    // This is the exact stdout text printed after each successful write of the file.
    std::string updated() const {
        return "Successfully updated config file:\n\t" + config_path().string() + "\n";
    }

    test::TempDir dir_;
};

// --- the configuration directory -------------------------------------------------------------

TEST_F(SettingsTest, ConfigurationDirectoryFollowsTheEnvironment) {
    // HOME is pointed inside the temporary directory, so the '~' and home-directory cases stay
    // there.
    const std::string home = (dir_.path() / "home").string();
    struct Case {
        const char* name;
        std::optional<std::string> velmora_dir, xdg;
        std::string expected;
    };
    // Precedence: a non-empty VELMORA_CONFIG_DIR, with a leading '~' expanded to HOME, then a
    // non-empty XDG_CONFIG_HOME, then HOME/.config. An empty variable counts as unset, and
    // "velmora" is appended in every case.
    const Case cases[] = {
        {"VELMORA_CONFIG_DIR", "/opt/cfg", "/x", "/opt/cfg/velmora"},
        {"leading ~", "~/mine", std::nullopt, home + "/mine/velmora"},
        {"~ alone", "~", std::nullopt, home + "/velmora"},
        {"empty VELMORA_CONFIG_DIR is ignored", "", "/xdg", "/xdg/velmora"},
        {"XDG_CONFIG_HOME", std::nullopt, "/xdg", "/xdg/velmora"},
        {"empty XDG_CONFIG_HOME is ignored", std::nullopt, "", home + "/.config/velmora"},
        {"home directory", std::nullopt, std::nullopt, home + "/.config/velmora"},
    };
    ::setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.velmora_dir)
            ::setenv("VELMORA_CONFIG_DIR", c.velmora_dir->c_str(), 1);
        else
            ::unsetenv("VELMORA_CONFIG_DIR");
        if (c.xdg)
            ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(xdg_config().string(), c.expected);
        // Extra parts are appended as path components below the resolved directory.
        EXPECT_EQ(xdg_config({"a", "b.bin"}).string(), c.expected + "/a/b.bin");
    }
}

TEST_F(SettingsTest, EnsureDirCreatesTheDirectoryOrTheFilesParent) {
    // With ensure_dir set, a last part that has an extension is taken as a file name, so only its
    // parent directory is created.
    xdg_config({"viewstate_obj.bin"}, true);
    EXPECT_TRUE(fs::is_directory(dir_.path() / "velmora"));
    EXPECT_FALSE(fs::exists(dir_.path() / "velmora" / "viewstate_obj.bin"));
    // ".hidden" has no extension here, so the whole path is created as a directory.
    xdg_config({"sub", ".hidden"}, true);  // no extension: a directory
    EXPECT_TRUE(fs::is_directory(dir_.path() / "velmora" / "sub" / ".hidden"));
    // Without ensure_dir, nothing is created.
    xdg_config({"plain"}, false);
    EXPECT_FALSE(fs::exists(dir_.path() / "velmora" / "plain"));
}

TEST_F(SettingsTest, ADirectoryThatCannotBeCreatedIsAnOSError) {
    dir_.write("blocker", "a file, not a folder");
    ::setenv("VELMORA_CONFIG_DIR", (dir_.path() / "blocker").c_str(), 1);
    try {
        // The constructor creates the configuration directory. A file standing in its place makes
        // it throw a VelmoraError of kind "OSError" whose message contains the path.
        Config config;
        FAIL() << "no failure";
    } catch (const VelmoraError& e) {
        EXPECT_EQ(e.kind(), "OSError");
        EXPECT_NE(std::string(e.what()).find((dir_.path() / "blocker").string()),
                  std::string::npos);
    }
}

// --- loading the settings ----------------------------------------------------------------------

TEST_F(SettingsTest, NoFileMeansDefaultsAndNoCommands) {
    // Construction creates the directory but not the file, and loading without a file writes
    // nothing either.
    Config config;
    EXPECT_TRUE(fs::is_directory(config_path().parent_path()));
    EXPECT_EQ(config.config_file(), config_path());
    Captured c = capture([&](int) {
        ConstDic dic = config.load_config();
        EXPECT_EQ(dic.integer(DKW::PEEK_SIZE), 5);
        EXPECT_EQ(dic.text(DKW::STRINGS_DELIMETER), "\n");
        EXPECT_TRUE(dic.boolean(DKW::STRIP_COLOR_ON_PIPE));
    });
    EXPECT_EQ(c.err, "");
    EXPECT_FALSE(c.exit_status);
    EXPECT_TRUE(config.custom_commands().empty());
    EXPECT_FALSE(config_exists());
    // An empty parser still serializes both sections, COMMANDS first, each followed by a blank
    // line.
    EXPECT_EQ(config.config_parser().serialize(), "[COMMANDS]\n\n[CONSTS]\n\n");
}

TEST_F(SettingsTest, StoredValuesAreConvertedToTheSettingsTypes) {
    // Values are quoted and keys match in any case (PEEK_SIZE). Booleans accept "no", "y", "tRuE"
    // and "1", an integer may be 0 where zero is allowed, and empty or blank text is a valid
    // string. Unknown keys are kept without a warning.
    write_config(
        "[CONSTS]\n"
        "PEEK_SIZE = \"7\"\n"
        "strip_color_on_pipe = \"no\"\n"
        "ignore_unknown_bytes = \"y\"\n"
        "summary_unique_elements = \"tRuE\"\n"
        "blank_remove_ws_lines = \"1\"\n"
        "large_file_size = \"0\"\n"
        "end_marker_symbol = \"<eol>\"\n"
        "grep_query_separator = \"\"\n"
        "editor_indentation = \"  \"\n"
        "not_a_setting = \"kept\"\n");
    Config config;
    ConstDic dic;
    Captured c = capture([&](int) { dic = config.load_config(); });
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(dic.integer(DKW::PEEK_SIZE), 7);
    EXPECT_FALSE(dic.boolean(DKW::STRIP_COLOR_ON_PIPE));
    EXPECT_TRUE(dic.boolean(DKW::IGNORE_UNKNOWN_BYTES));
    EXPECT_TRUE(dic.boolean(DKW::SUMMARY_UNIQUE_ELEMENTS));
    EXPECT_TRUE(dic.boolean(DKW::BLANK_REMOVE_WS_LINES));
    EXPECT_EQ(dic.integer(DKW::LARGE_FILE_SIZE), 0);
    EXPECT_EQ(dic.text(DKW::END_MARKER_SYMBOL), "<eol>");
    EXPECT_EQ(dic.text(DKW::GREP_QUERY_SEPARATOR), "");
    EXPECT_EQ(dic.text(DKW::EDITOR_INDENTATION), "  ");
    EXPECT_EQ(dic.integer(DKW::HEX_EDITOR_COLUMNS), 16);  // absent: default
    // Unknown entries and sections survive a write and keep their places.
    write_config("[OTHER]\nx = 1\n[CONSTS]\nnot_a_setting = \"kept\"\npeek_size = \"7\"\n");
    // This file has a foreign section first and a lowercase key, to show how the dialog's write
    // keeps them.
    Config second;
    capture([&](int) { second.load_config(); });
    // The dialog input selects peek_size by name and sets it to 8.
    capture([&](int fd) { second.save_config(fd); }, "peek_size\n8\n");
    // The write keeps [OTHER] and the unknown key where they were, replaces the value in place,
    // and appends the missing COMMANDS section at the end, with a blank line after each section.
    EXPECT_EQ(read_config(),
              "[OTHER]\nx = 1\n\n[CONSTS]\nnot_a_setting = \"kept\"\npeek_size = "
              "\"8\"\n\n[COMMANDS]\n\n");
}

TEST_F(SettingsTest, CustomCommandValueWithANulByteIsAskedAgain) {
    // The input adds a new command (id 25) named "-x", offers a value containing a NUL, and then
    // "-n". sizeof minus 1 keeps the embedded NUL, which a C-string constructor would cut off.
    static constexpr char INPUT[] = "25\n-x\na\0b\n-n\n";
    static constexpr char WARNING[] = "Something went wrong. Invalid option: 'a\0b'.\n";
    Config config;
    capture([&](int) { config.load_config(); });
    Captured r =
        capture([&](int fd) { config.save_config(fd); }, std::string(INPUT, sizeof INPUT - 1));
    // The warning repeats the rejected answer with its NUL byte, and the dialog then asks again.
    EXPECT_EQ(r.err, std::string(WARNING, sizeof WARNING - 1));
    // Only the second value, "-n", is stored for the new command.
    EXPECT_EQ(read_config(), "[COMMANDS]\n-x = \"-n\"\n\n[CONSTS]\n\n");
}

TEST_F(SettingsTest, EscapedValuesAreDecodedWhenRead) {
    // Escapes inside the quotes are decoded at load time and not when the file is written.
    write_config(
        "[CONSTS]\neditor_indentation = \"\\t\"\nend_marker_symbol = \"\\x24\\xc3\\xa4\"\n");
    Config config;
    ConstDic dic;
    Captured c = capture([&](int) { dic = config.load_config(); });
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(dic.text(DKW::EDITOR_INDENTATION), "\t");
    // "\x24" becomes '$', and the two further \x escapes become the raw bytes C3 A4 rather than
    // the UTF-8 forms of U+00C3 and U+00A4.
    EXPECT_EQ(dic.text(DKW::END_MARKER_SYMBOL), "$\xc3\xa4");
}

TEST_F(SettingsTest, AnInvalidValueIsResetAndEndsTheRunWithStatusOne) {
    struct Case {
        const char* name;
        std::string file;
        std::string warnings;
        std::string file_after;
    };
    // In each case the load warns with the stored value and the default, writes the default in
    // place of the bad value, prints the update message and requests exit status 1. An unquoted
    // value loses its first and last characters, so 7 reads as ''. A default line feed is written
    // as a line break followed by a tab.
    const Case cases[] = {
        {"unquoted integer loses its first and last character", "[CONSTS]\npeek_size = 7\n",
         "invalid config value '' for 'peek_size'\nresetting to '5' ...\n",
         "[CONSTS]\npeek_size = \"5\"\n\n[COMMANDS]\n\n"},
        {"zero for a positive integer", "[COMMANDS]\n[CONSTS]\nhex_editor_columns = \"0\"\n",
         "invalid config value '0' for 'hex_editor_columns'\nresetting to '16' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nhex_editor_columns = \"16\"\n\n"},
        {"a sign", "[COMMANDS]\n[CONSTS]\ngrep_context_lines = \"-1\"\n",
         "invalid config value '-1' for 'grep_context_lines'\nresetting to '0' ...\n",
         "[COMMANDS]\n\n[CONSTS]\ngrep_context_lines = \"0\"\n\n"},
        {"a number too large for any size",
         "[COMMANDS]\n[CONSTS]\nlarge_file_size = \"99999999999999999999\"\n",
         "invalid config value '99999999999999999999' for 'large_file_size'\nresetting to "
         "'104857600' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nlarge_file_size = \"104857600\"\n\n"},
        {"no boolean word", "[COMMANDS]\n[CONSTS]\nstrip_color_on_pipe = \"on\"\n",
         "invalid config value 'on' for 'strip_color_on_pipe'\nresetting to 'True' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nstrip_color_on_pipe = \"True\"\n\n"},
        {"unknown encoding", "[COMMANDS]\n[CONSTS]\ndefault_file_encoding = \"no-such-codec\"\n",
         "invalid config value 'no-such-codec' for 'default_file_encoding'\nresetting to 'utf-8' "
         "...\n",
         "[COMMANDS]\n\n[CONSTS]\ndefault_file_encoding = \"utf-8\"\n\n"},
        {"a broken escape; the default line feed is written as a continuation line",
         "[COMMANDS]\n[CONSTS]\nstrings_delimeter = \"\\x4\"\n",
         "invalid config value '\\x4' for 'strings_delimeter'\nresetting to '\\n' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nstrings_delimeter = \"\n\t\"\n\n"},
        {"an escape above U+00FF", "[COMMANDS]\n[CONSTS]\nend_marker_symbol = \"\\u20ac\"\n",
         "invalid config value '\\u20ac' for 'end_marker_symbol'\nresetting to '$' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nend_marker_symbol = \"$\"\n\n"},
        {"only the first invalid key per start",
         "[COMMANDS]\n[CONSTS]\nmore_step_length = \"x\"\npeek_size = \"y\"\n",
         "invalid config value 'y' for 'peek_size'\nresetting to '5' ...\n",
         "[COMMANDS]\n\n[CONSTS]\nmore_step_length = \"x\"\npeek_size = \"5\"\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_config(c.file);
        Config config;
        Captured r = capture([&](int) { config.load_config(); });
        // The run ends with status 1 after the repair, so the program never continues with a reset
        // value it has not reported.
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.warnings);
        EXPECT_EQ(r.out, updated());
        EXPECT_EQ(read_config(), c.file_after);
    }
}

// Both values are invalid, but each start repairs only one: peek_size on the first start,
// hex_editor_columns on the second, and the third start loads without an exit.
TEST_F(SettingsTest, TwoInvalidKeysAreResetOnePerStart) {
    write_config("[CONSTS]\npeek_size = \"0\"\nhex_editor_columns = \"0\"\n");
    for (const char* key : {"peek_size", "hex_editor_columns"}) {
        Config config;
        Captured r = capture([&](int) { config.load_config(); });
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(std::string("for '") + key + "'"), std::string::npos) << r.err;
    }
    Config config;
    Captured r = capture([&](int) { config.load_config(); });
    EXPECT_FALSE(r.exit_status);
}

TEST_F(SettingsTest, AFileThatIsNoINIIsReportedWithItsLineAndLeftUntouched) {
    struct Case {
        std::string file;
        std::string where;
    };
    // Each malformed file is reported with the line of its first problem. Keys are compared in any
    // case ("Peek_Size" repeats "peek_size"), and a byte that is not valid UTF-8 is reported like
    // a syntax error.
    const Case cases[] = {
        {"peek_size = \"7\"\n[CONSTS]\n", "line 1: text before the first section header"},
        {"[CONSTS]\npeek_size = \"7\"\nPeek_Size = \"8\"\n",
         "line 3: the key 'peek_size' occurs twice in [CONSTS]"},
        {"[CONSTS]\n[COMMANDS]\n[CONSTS]\n", "line 3: the section [CONSTS] occurs twice"},
        {"[CONSTS]\nend_marker_symbol = \"\xe4\"\n", "line 2: the text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        write_config(c.file);
        // Both the settings and the color loaders refuse the same file with exit status 1, and
        // neither rewrites it.
        for (int which = 0; which < 2; ++which) {
            Captured r = capture([&](int) {
                if (which == 0) {
                    CConfig().load_config();
                } else {
                    Config().load_config();
                }
            });
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.err, "Could not read config file:\n\t" + config_path().string() + ", " +
                                 c.where + "\n");
            // The file must be left exactly as written.
            EXPECT_EQ(read_config(), c.file);
        }
    }
}

// --- custom commands and the default command line ------------------------------------------------

TEST_F(SettingsTest, CustomCommandsAreSplitIntoWordsInFileOrder) {
    // Values are split like a shell line: runs of spaces separate words, single quotes group "a
    // b", and escaped double quotes stay as literal characters. Names are lowercased ("-Z" becomes
    // "-z").
    write_config(
        "[COMMANDS]\n-Z = \"--ln  'a b' \\\"c\\\"\"\n-empty = \"\"\n-n = \"--dec\"\nplain = "
        "\"-n\"\n-q = \"'open\"\n");
    Config config;
    Captured r = capture([&](int) { config.load_config(); });
    EXPECT_FALSE(r.exit_status);
    // An empty value gives a command with no words, and the commands keep the file's order.
    const CustomCommands expected = {{"-z", {"--ln", "a b", "\"c\""}}, {"-empty", {}}};
    EXPECT_EQ(config.custom_commands(), expected);
    // There is one warning per rejected command, in file order: no leading dash, an existing
    // option such as "-n", or an unclosed quote.
    EXPECT_EQ(r.err,
              "Ignoring the custom command '-n': it must start with a '-' and cannot be an "
              "existing option\n"
              "Ignoring the custom command 'plain': it must start with a '-' and cannot be an "
              "existing option\n"
              "Ignoring the custom command '-q': No closing quotation\n");
}

TEST_F(SettingsTest, DefaultCommandLineGoesBetweenProgramNameAndTypedWords) {
    // The stored line is split into words and inserted right after the program name, before the
    // typed arguments.
    write_config("[CONSTS]\ndefault_command_line = \"-n  --dec 'a b'\"\n");
    Config config;
    capture([&](int) { config.load_config(); });
    EXPECT_EQ(config.get_cmd({"vlx", "x.txt", "-l"}),
              (std::vector<std::string>{"vlx", "-n", "--dec", "a b", "x.txt", "-l"}));

    write_config("[CONSTS]\n");
    Config empty;
    capture([&](int) { empty.load_config(); });
    // Without a default command line the typed words come back unchanged.
    EXPECT_EQ(empty.get_cmd({"vlx", "fg"}), (std::vector<std::string>{"vlx", "fg"}));
}

TEST_F(SettingsTest, AnUnsplittableDefaultCommandLineIsIgnoredWithAWarning) {
    write_config("[CONSTS]\ndefault_command_line = \"-n 'open\"\n");
    Config config;
    capture([&](int) { config.load_config(); });
    std::vector<std::string> cmd;
    Captured r = capture([&](int) { cmd = config.get_cmd({"vlx", "f"}); });
    EXPECT_EQ(cmd, (std::vector<std::string>{"vlx", "f"}));
    // The split fails only when get_cmd runs, not at load. It warns with the stored text and
    // leaves the typed command as it was.
    EXPECT_EQ(r.err, "Ignoring the default command line \"-n 'open\": No closing quotation\n");
}

// --- the --config dialog -----------------------------------------------------------------------

std::string menu_cell(int i, const std::string& text) {
    // The id is padded to 2 columns and the text to at least 35, so menu_cell(3,
    // "large_file_size") is "3 : " followed by the name and 20 spaces. Longer text is not cut.
    std::string index = std::to_string(i);
    index.resize(2, ' ');
    std::string cell = text;
    cell.resize(std::max<std::size_t>(35, text.size()), ' ');
    return index + ": " + cell;
}

TEST_F(SettingsTest, DialogMenuLayoutAtEightyColumns) {
    write_config("[COMMANDS]\n-x = \"--ln --dec\"\n");
    Config config;
    capture([&](int) { config.load_config(); });
    Captured r = capture([&](int fd) { config.save_config(fd); });
    // Two cells share a line, and the menu begins with the first settings in this order.
    const std::string expected =
        "Here is a list of all available elements you may change:\n" +
        menu_cell(1, "default_command_line") + menu_cell(2, "default_file_encoding") + "\n" +
        menu_cell(3, "large_file_size") + menu_cell(4, "strip_color_on_pipe") + "\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    // After the 24 settings comes a line of 78 dashes, then the custom command with id 25 shown as
    // "name = value", then the entry for a new command with the next id.
    const std::string tail = menu_cell(23, "unicode_escaped_find") +
                             menu_cell(24, "unicode_escaped_replace") + "\n" +
                             std::string(78, '-') + "\n" + menu_cell(25, "-x = --ln --dec") + "\n" +
                             "26: <NEW CUSTOM COMMAND>\n\nInput name or id of keyword to change: ";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // End-of-file at the first prompt aborts the dialog with this message, and the file is left as
    // it was.
    EXPECT_EQ(r.err, "\nAborting due to End-of-File character...\n");
    EXPECT_EQ(read_config(), "[COMMANDS]\n-x = \"--ln --dec\"\n");  // nothing written
}

std::string after_menu(const std::string& out) {
    // Skips the menu by finding its last entry. 22 is the length of "<NEW CUSTOM COMMAND>\n\n".
    // Without that entry the whole output is returned.
    auto pos = out.find("<NEW CUSTOM COMMAND>\n\n");
    return pos == std::string::npos ? out : out.substr(pos + 22);
}

TEST_F(SettingsTest, DialogChangesASettingAndTheNextLoadUsesIt) {
    {
        Config config;
        capture([&](int) { config.load_config(); });
        // The input picks id 9 (peek_size), then offers 0 and -3, which are refused as not
        // positive, then 7. Each refusal prints the prompt again on stdout and the reason on
        // stderr.
        Captured r = capture([&](int fd) { config.save_config(fd); }, "9\n0\n-3\n7\n");
        EXPECT_EQ(after_menu(r.out),
                  "Input name or id of keyword to change: "
                  "Successfully selected element 'peek_size'\n"
                  "The current value of 'peek_size' is '5' [Default: '5']\n"
                  "Input new value: Input new value: Input new value: " +
                      updated());
        // Every refusal has two lines: the rejected answer, then the rule the value must follow.
        EXPECT_EQ(r.err,
                  "Something went wrong. Invalid option: '0'.\nValid Options are: Integers greater "
                  "than Zero\n"
                  "Something went wrong. Invalid option: '-3'.\nValid Options are: Integers "
                  "greater than Zero\n");
    }
    Config next;
    ConstDic dic;
    capture([&](int) { dic = next.load_config(); });
    EXPECT_EQ(dic.integer(DKW::PEEK_SIZE), 7);
    // Only the changed key is written, and both sections are present.
    EXPECT_EQ(read_config(), "[COMMANDS]\n\n[CONSTS]\npeek_size = \"7\"\n\n");
}

TEST_F(SettingsTest, DialogSelectionByNameAndUnknownIds) {
    Config config;
    capture([&](int) { config.load_config(); });
    // 0, n+m+2 and a huge number are unknown; an empty answer asks again silently.
    Captured r = capture([&](int fd) { config.save_config(fd); },
                         "0\n26\n99999999999999999999999\n\nnope\nEND_MARKER_SYMBOL\n\\t\n");
    // There are five bad answers but four messages: the empty answer is asked again without one,
    // and the 23-digit number is reported like any other unknown id.
    EXPECT_EQ(r.err,
              "Something went wrong. Unknown keyword '0'\n"
              "Something went wrong. Unknown keyword '26'\n"
              "Something went wrong. Unknown keyword '99999999999999999999999'\n"
              "Something went wrong. Unknown keyword 'nope'\n");
    EXPECT_NE(r.out.find("Successfully selected element 'end_marker_symbol'\n"
                         "The current value of 'end_marker_symbol' is '$' [Default: '$']\n"),
              std::string::npos);
    // Stored as typed: backslash and t between quotes; read back as a tab.
    EXPECT_EQ(read_config(), "[COMMANDS]\n\n[CONSTS]\nend_marker_symbol = \"\\t\"\n\n");
    Config next;
    ConstDic dic;
    capture([&](int) { dic = next.load_config(); });
    EXPECT_EQ(dic.text(DKW::END_MARKER_SYMBOL), "\t");
}

TEST_F(SettingsTest, DialogShowsTextValuesInTheirQuotedForm) {
    Config config;
    capture([&](int) { config.load_config(); });
    // editor_indentation is selected by name. Its tab default is shown in the escaped form "\t",
    // and end-of-file at the value prompt aborts before any file exists.
    Captured r = capture([&](int fd) { config.save_config(fd); }, "editor_indentation\n");
    EXPECT_NE(r.out.find("The current value of 'editor_indentation' is '\\t' [Default: '\\t']\n"),
              std::string::npos);
    EXPECT_EQ(r.err, "\nAborting due to End-of-File character...\n");
    EXPECT_FALSE(config_exists());
}

TEST_F(SettingsTest, DialogValueChecks) {
    struct Case {
        std::string value;
        bool valid;
    };
    // Values are checked after escape decoding. A NUL, whether typed or made by an escape, is
    // refused, as are broken escapes, code points beyond U+10FFFF, unknown \N names and bytes that
    // are not valid UTF-8. "\\\\0" decodes to a backslash and a '0', and the unknown escape "\q"
    // is accepted.
    const Case cases[] = {
        {"\\u20ac", true},  // the check passes; the next start rejects it
        {"\\x4", false},    // too few hexadecimal digits
        {"abc\\", false},   // a backslash at the very end
        {"\\U00110000", false}, {"\\N{EURO SIGN}", true}, {"\\N{NO SUCH NAME}", false},
        {"a\\0b", false},  // NUL after the escape step
        {"\\x00", false},       {"\\u0000", false},       {std::string("a\0b", 3), false},
        {"\\\\0", true},  // an escaped backslash and a zero
        {"\xff", false},  // not UTF-8
        {"\\q", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Config::is_valid_value(c.value, DKW::END_MARKER_SYMBOL), c.valid);
    }
    // No answer at all (nullopt) is never a valid value.
    EXPECT_FALSE(Config::is_valid_value(std::nullopt, DKW::END_MARKER_SYMBOL));
    EXPECT_TRUE(Config::is_valid_value("yes", DKW::EDITOR_AUTO_INDENT));
    EXPECT_FALSE(Config::is_valid_value("on", DKW::EDITOR_AUTO_INDENT));
    EXPECT_TRUE(Config::is_valid_value("0", DKW::GREP_CONTEXT_LINES));
    // The same "0" is valid for grep_context_lines but not for peek_size, which must be positive.
    EXPECT_FALSE(Config::is_valid_value("0", DKW::PEEK_SIZE));
}

TEST_F(SettingsTest, DialogAddsChangesAndRemovesCustomCommands) {
    Config config;
    capture([&](int) { config.load_config(); });
    // Rejected names: empty, no dash, an option form, a name the file cannot hold.
    Captured r = capture([&](int fd) { config.save_config(fd); },
                         "25\n\nx\n-n\n--dec\n-a=b\n-Xy\n--ln --dec\n");
    // This rejection text follows each refused name. The refused names are empty, no leading dash,
    // an existing option, and "-a=b", which the file cannot hold as a key.
    const std::string rejection =
        "The command needs to start with a '-' and cannot be a duplicate of an existing command\n";
    EXPECT_EQ(r.err, "Something went wrong. Invalid option: ''.\n" + rejection +
                         "Something went wrong. Invalid option: 'x'.\n" + rejection +
                         "Something went wrong. Invalid option: '-n'.\n" + rejection +
                         "Something went wrong. Invalid option: '--dec'.\n" + rejection +
                         "Something went wrong. Invalid option: '-a=b'.\n" + rejection);
    EXPECT_NE(
        r.out.find("Successfully added new custom command '-Xy'\nInput new value: " + updated()),
        std::string::npos);
    // The command is accepted as typed ("-Xy") but stored lowercased, with the value that was
    // answered.
    EXPECT_EQ(read_config(), "[COMMANDS]\n-xy = \"--ln --dec\"\n\n[CONSTS]\n\n");

    // A duplicate (in any case) is refused; the menu lists the command and its id selects it.
    Config second;
    capture([&](int) { second.load_config(); });
    EXPECT_EQ(second.custom_commands(), (CustomCommands{{"-xy", {"--ln", "--dec"}}}));
    // With one command stored, id 26 is the new-command entry. "-XY" repeats "-xy" apart from
    // case, so it is refused.
    r = capture([&](int fd) { second.save_config(fd); }, "26\n-XY\n");
    EXPECT_NE(r.err.find("Something went wrong. Invalid option: '-XY'."), std::string::npos);
    // Id 25 now selects the stored command. Its current value is shown without a line break before
    // the prompt, and the answer replaces it.
    r = capture([&](int fd) { second.save_config(fd); }, "25\n-b\n");
    EXPECT_NE(
        after_menu(r.out).find("Successfully selected custom command '-xy'\n"
                               "The current value of '-xy' is '--ln --dec' Input new value: "),
        std::string::npos);
    EXPECT_EQ(read_config(), "[COMMANDS]\n-xy = \"-b\"\n\n[CONSTS]\n\n");

    // An empty value removes the command; selecting by name works in any case.
    Config third;
    capture([&](int) { third.load_config(); });
    // Selecting "-XY" by name finds "-xy", and the empty value that follows removes the command
    // from the file.
    capture([&](int fd) { third.save_config(fd); }, "-XY\n\n");
    EXPECT_EQ(read_config(), "[COMMANDS]\n\n[CONSTS]\n\n");
}

// Adding "-new" and then giving an empty value still writes the file, but without the new name.
TEST_F(SettingsTest, EmptyValueRightAfterAddingWritesTheFileWithoutTheName) {
    Config config;
    capture([&](int) { config.load_config(); });
    Captured r = capture([&](int fd) { config.save_config(fd); }, "25\n-new\n\n");
    EXPECT_NE(r.out.find(updated()), std::string::npos);
    EXPECT_EQ(read_config(), "[COMMANDS]\n\n[CONSTS]\n\n");
}

TEST_F(SettingsTest, EndOfInputAtEveryPromptWritesNothing) {
    // The inputs run out at the first prompt, at the value prompt, at the new-name prompt, at its
    // value prompt, and after an unterminated "1".
    const char* inputs[] = {"", "9\n", "25\n", "25\n-new\n", "1"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        Config config;
        capture([&](int) { config.load_config(); });
        Captured r = capture([&](int fd) { config.save_config(fd); }, input);
        // The last 42 characters of stderr must be the abort message, which is 40 characters
        // between two line breaks, whatever warnings came before it.
        EXPECT_EQ(r.err.substr(r.err.size() - 42), "\nAborting due to End-of-File character...\n");
        EXPECT_FALSE(config_exists());
    }
}

// --- reset and removal -------------------------------------------------------------------------

TEST_F(SettingsTest, ResetKeepsColorsAndRemoveDeletesTheFile) {
    // The file holds all three sections, so each reset can show which of them it drops.
    const std::string file =
        "[COLORS]\nfound_keyword = Fore.BLUE\n\n[CONSTS]\npeek_size = \"7\"\n\n[COMMANDS]\n-x = "
        "\"-n\"\n\n";
    write_config(file);
    Config config;
    capture([&](int) { config.load_config(); });
    Captured r = capture([&](int) { config.reset_config(); });
    EXPECT_EQ(r.out, updated());
    // Resetting the settings drops CONSTS and COMMANDS and keeps only COLORS.
    EXPECT_EQ(read_config(), "[COLORS]\nfound_keyword = Fore.BLUE\n\n");

    CConfig colors;
    write_config(file);
    capture([&](int) { colors.load_config(); });
    r = capture([&](int) { colors.reset_config(); });
    EXPECT_EQ(r.out, updated());
    // Resetting the colors drops only COLORS and keeps the other two sections.
    EXPECT_EQ(read_config(), "[CONSTS]\npeek_size = \"7\"\n\n[COMMANDS]\n-x = \"-n\"\n\n");

    r = capture([&](int) { config.remove_config(); });
    EXPECT_EQ(r.out, "Successfully removed config file:\n\t" + config_path().string() + "\n");
    EXPECT_FALSE(config_exists());
    // A second removal finds no file and says so on stderr.
    r = capture([&](int) { config.remove_config(); });
    EXPECT_EQ(r.err, "No active config file has been found.\n");
}

TEST_F(SettingsTest, AFileThatCannotBeReadOrWrittenIsNeverReplaced) {
    // A directory stands where the file should be. Loading treats it silently as no file, but
    // writing and removing fail.
    fs::create_directories(config_path());  // a folder where the file should be
    Config config;
    Captured r = capture([&](int) { config.load_config(); });
    EXPECT_EQ(r.err, "");
    // The failed write prints no update message and leaves the directory in place.
    r = capture([&](int) { config.reset_config(); });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Could not write to config file:\n\t" + config_path().string() + "\n");
    EXPECT_TRUE(fs::is_directory(config_path()));
    r = capture([&](int) { config.remove_config(); });
    // Removal of a path it cannot delete ends with a generic message.
    EXPECT_EQ(r.err, "An unexpected error occured.\n");
}

// --- colors ------------------------------------------------------------------------------------

TEST_F(SettingsTest, ColorsLoadTheStoredForms) {
    // Color values are stored without quotes, in the numeric, raw and named forms that
    // parse_color_value accepts.
    write_config(
        "[COLORS]\n"
        "line_numbers = f196\n"
        "file_prefix = b10;20;30\n"
        "line_ends = F200\n"
        "found_keyword = [1;31m\n"
        "matched_pattern = Back.RED\n"
        "info = Fore.PURPLE\n"
        "debug = fore.RED\n"
        "warning = Foo.RED\n"
        "error = Fore.NONE\n"
        "critical = Fore.RESET\n"
        "reset_all = Fore.RED\n");
    CConfig colors;
    ColorDic dic;
    Captured r = capture([&](int) { dic = colors.load_config(); });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dic[CKW::NUMBER], "\x1b[38;5;196m");
    EXPECT_EQ(dic[CKW::FILE_PREFIX], "\x1b[48;2;10;20;30m");
    EXPECT_EQ(dic[CKW::ENDS], "\x1b[38;5;200m");
    EXPECT_EQ(dic[CKW::FOUND], "\x1b[1;31m");
    EXPECT_EQ(dic[CKW::MATCHED], "\x1b[41m");
    // An unknown member name falls back to the element's default without any warning or exit,
    // unlike an invalid form.
    EXPECT_EQ(dic[CKW::INFO], "\x1b[93m");   // unknown name: default, silently
    EXPECT_EQ(dic[CKW::DEBUG], "\x1b[41m");  // "fore" is no "Fore": the background table
    EXPECT_EQ(dic[CKW::WARNING], "\x1b[41m");
    EXPECT_EQ(dic[CKW::ERROR], "");
    EXPECT_EQ(dic[CKW::CRITICAL], "\x1b[39m");
    // reset_all in the file is ignored, and the value is always the plain reset sequence.
    EXPECT_EQ(dic[CKW::RESET_ALL], "\x1b[0m");  // never a setting
    // Elements that are absent from the file keep their defaults.
    EXPECT_EQ(dic[CKW::RESET_FOUND], "\x1b[39m");
    EXPECT_EQ(dic[CKW::RESET_MATCHED], "\x1b[49m");
    EXPECT_EQ(dic[CKW::LINE_LENGTH], "\x1b[94m");
}

TEST_F(SettingsTest, NoColorsSectionMeansDefaults) {
    CConfig colors;
    ColorDic dic;
    capture([&](int) { dic = colors.load_config(); });
    EXPECT_EQ(dic, ColorDic::defaults());
    EXPECT_EQ(colors.config_parser().serialize(), "[COLORS]\n\n");
    // The color settings have 28 elements.
    EXPECT_EQ(CConfig::elements().size(), 28u);
}

TEST_F(SettingsTest, AnInvalidColorIsResetToItsRawDefault) {
    struct Case {
        const char* value;
        const char* shown;
    };
    // The shown form quotes the value in single quotes, or in double quotes when the value
    // contains a single quote.
    const Case cases[] = {
        {"RED", "'RED'"}, {"f256", "'f256'"}, {"f012", "'f012'"}, {"it's", "\"it's\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // found_keyword is also invalid, but only line_numbers is repaired on this start, and the
        // bad line stays as written.
        write_config(std::string("[CONSTS]\npeek_size = \"7\"\n\n[COLORS]\nline_numbers = ") +
                     c.value + "\nfound_keyword = also bad\n");
        CConfig colors;
        Captured r = capture([&](int) { colors.load_config(); });
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, std::string("invalid config value ") + c.shown +
                             " for 'line_numbers'\nresetting to '[32m' ...\n");
        EXPECT_EQ(r.out, updated());
        // The raw default "[32m" replaces the bad value in place, and the CONSTS section is kept
        // above it.
        EXPECT_EQ(read_config(),
                  "[CONSTS]\npeek_size = \"7\"\n\n[COLORS]\nline_numbers = [32m\nfound_keyword = "
                  "also bad\n\n");
    }
}

std::string after_color_menu(const std::string& out) {
    // Skips the color menus by finding the end of the truecolor hint. 24 is the length of
    // "[0-255];[0-255];[0-255]\n".
    auto pos = out.find("[0-255];[0-255];[0-255]\n");
    return pos == std::string::npos ? out : out.substr(pos + 24);
}

TEST_F(SettingsTest, ColorDialogStoresEachAnswerForm) {
    struct Case {
        const char* input;
        const char* stored;        // the COLORS line written, or "" when nothing is written
        const char* confirmation;  // after the color prompts
        const char* err;
    };
    // An answer may be an option name, an option id (19 is Back.BLACK), a numeric form, stored
    // with a lowercase prefix (F200 becomes f200), or a raw sequence, shown as "ESC[...".
    // found_keyword takes only foreground colors and matched_pattern only background ones, and
    // option 3 is a foreground entry. A refusal ends the dialog without writing.
    const Case cases[] = {
        {"2\nFore.RED\n", "line_numbers = Fore.RED",
         "Successfully selected element '\x1b[31mFore.RED\x1b[0m'.", ""},
        {"line_numbers\n19\n", "line_numbers = Back.BLACK",
         "Successfully selected element '\x1b[40mBack.BLACK\x1b[0m'.", ""},
        {"2\nF200\n", "line_numbers = f200",
         "Successfully selected element \x1b[38;5;200mf200\x1b[0m.", ""},
        {"2\nB1;2;3\n", "line_numbers = b1;2;3",
         "Successfully selected element \x1b[48;2;1;2;3mb1;2;3\x1b[0m.", ""},
        {"2\n[1;4m\n", "line_numbers = [1;4m",
         "Successfully selected element \x1b[1;4mESC[1;4m\x1b[0m.", ""},
        {"found_keyword\n[41m\n", "found_keyword = [41m",
         "Successfully selected element \x1b[41mESC[41m\x1b[0m.", ""},
        {"found_keyword\nBack.RED\n", "", "",
         "An Error occured: 'found_keyword' can only be of style 'Fore'\n"},
        {"found_keyword\nb12\n", "", "",
         "An Error occured: 'found_keyword' can only be of style 'Fore'\n"},
        {"matched_pattern\n3\n", "", "",
         "An Error occured: 'matched_pattern' can only be of style 'Back'\n"},
        {"matched_pattern\nF12\n", "", "",
         "An Error occured: 'matched_pattern' can only be of style 'Back'\n"},
        {"2\n", "", "", "\nAborting due to End-of-File character...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The file is removed so that each case starts without one, and config_exists then shows
        // whether the answer was written.
        fs::remove(config_path());
        CConfig colors;
        capture([&](int) { colors.load_config(); });
        Captured r = capture([&](int fd) { colors.save_config(fd); }, c.input);
        EXPECT_EQ(r.err, c.err);
        // An empty stored text marks a case where nothing may be written.
        if (*c.stored == '\0') {
            EXPECT_FALSE(config_exists());
            continue;
        }
        EXPECT_EQ(after_color_menu(r.out),
                  std::string("Input new color: ") + c.confirmation + "\n" + updated());
        EXPECT_EQ(read_config(), std::string("[COLORS]\n") + c.stored + "\n\n");
    }
}

TEST_F(SettingsTest, ColorDialogRejectsUnknownAnswers) {
    CConfig colors;
    capture([&](int) { colors.load_config(); });
    // Element ids 0 and 29 are outside the 28 elements and option ids 0 and 35 outside the 34
    // options. "fore.red" is not an option name, although the loader reads it as a background, and
    // "f256" is out of range. These messages go to stdout, so stderr stays empty.
    Captured r = capture([&](int fd) { colors.save_config(fd); },
                         "0\n29\nfound_keyword\n0\n35\nfore.red\nf256\nFore.BLUE\n");
    EXPECT_EQ(r.err, "");
    const std::string out = r.out;
    EXPECT_NE(
        out.find(
            "Input name or id of the element to change: Something went wrong. Unknown keyword '0'\n"
            "Input name or id of the element to change: Something went wrong. Unknown keyword "
            "'29'\n"
            "Input name or id of the element to change: Successfully selected element "
            "'\x1b[31mfound_keyword\x1b[0m' [Default: '\x1b[31mfound_keyword\x1b[0m']\n"),
        std::string::npos);
    EXPECT_EQ(after_color_menu(out),
              "Input new color: Something went wrong. Unknown option '0'.\n"
              "Input new color: Something went wrong. Unknown option '35'.\n"
              "Input new color: Something went wrong. Unknown option 'fore.red'.\n"
              "Input new color: Something went wrong. Unknown option 'f256'.\n"
              "Input new color: Successfully selected element '\x1b[34mFore.BLUE\x1b[0m'.\n" +
                  updated());
}

TEST_F(SettingsTest, ColorDialogMenusAtEightyColumns) {
    // The stored colors show how menu cells are styled. A black foreground gets a gray background
    // (100), and a green background gets a black foreground (30).
    write_config("[COLORS]\nline_length = Fore.BLACK\nline_numbers = Back.GREEN\n");
    CConfig colors;
    capture([&](int) { colors.load_config(); });
    Captured r = capture([&](int fd) { colors.save_config(fd); }, "1\n");
    // I = 2, L = 23, C = 29, K = 2, E = 34.
    const std::string pad10 = std::string(24, ' ');
    // Each cell is the id, the styled name padded to a fixed width, a reset and a space, with two
    // cells per line.
    const std::string expected_start =
        "Here is a list of all available elements you may change:\n"
        "1 : \x1b[30m\x1b[100mline_length\x1b[0m" +
        std::string(23, ' ') + " " + "2 : \x1b[42m\x1b[30mline_numbers" + std::string(22, ' ') +
        "\x1b[0m \n";
    EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start);
    // 28 elements, two per line: the block ends with one line break, then an empty line.
    EXPECT_NE(r.out.find("\x1b[0m \n\nInput name or id of the element to change: "),
              std::string::npos);
    // The option list starts with Fore.NONE, which has no color sequence before it, and the same
    // cell layout follows.
    const std::string options_start =
        "Here is a list of all available default color options you may choose:\n"
        "1 : Fore.NONE" +
        std::string(25, ' ') + "\x1b[0m " + "2 : \x1b[30m\x1b[100mFore.BLACK\x1b[0m" + pad10 +
        " \n";
    EXPECT_NE(r.out.find(options_start), std::string::npos);
    // 17 foreground entries: the last stands alone and the block goes on with a line break.
    EXPECT_NE(r.out.find("17: \x1b[97mFore.LIGHTWHITE" + std::string(19, ' ') +
                         "\x1b[0m \n"
                         "18: Back.NONE" +
                         std::string(25, ' ') + "\x1b[0m 19: \x1b[40mBack.BLACK" + pad10 +
                         "\x1b[0m \n20: \x1b[41m\x1b[30mBack.RED"),
              std::string::npos);
    // The last option, 34, ends the list. It is followed by an empty line, the two format hints
    // and the color prompt.
    EXPECT_NE(r.out.find("34: \x1b[107m\x1b[30mBack.LIGHTWHITE" + std::string(19, ' ') +
                         "\x1b[0m \n\n"
                         "You may enter 8-bit colors using the following format: <f/b>[0-255]\n"
                         "You may enter 24-bit (truecolor) colors using the following format: "
                         "<f/b>[0-255];[0-255];[0-255]\nInput new color: "),
              std::string::npos);
}

}  // namespace
}  // namespace velmora
