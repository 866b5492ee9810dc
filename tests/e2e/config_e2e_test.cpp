// The settings file through the real binaries: dialogs, resets, removal, invalid files, and the
// settings taking effect in the next run. Each test has its own configuration directory, shared by
// the runs of that test.
//
// The tests marked DISABLED_ need the whole start-up (settings commands as start-up actions,
// custom-command expansion in the parser, the run sequence); enable them once it is wired.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, which is both the configuration directory and the
// working directory of every vlx run, so settings written in one run are read by the next.
class ConfigE2E : public testing::Test {
  protected:
    // The config directory variable is set after env is copied, so it overrides any value a case
    // passes. The working directory lets tests name files written with dir_ by bare names such as
    // "notes.txt".
    RunResult vlx(const std::vector<std::string>& args, const std::string& input = "",
                  const std::map<std::string, std::string>& env = {}) {
        RunOptions options;
        options.env = env;
        options.stdin_text = input;
        options.env["VELMORA_CONFIG_DIR"] = dir_.path().string();
        options.cwd = dir_.path().string();
        return run_vlx(args, options);
    }
    // This is where vlx keeps its settings under VELMORA_CONFIG_DIR. The removal test checks that
    // this file disappears while its folder stays.
    fs::path config_path() const { return dir_.path() / "velmora" / "vlx.config"; }
    std::string config_text() const { return dir_.read("velmora/vlx.config"); }
    void write_config(const std::string& text) const {
        // The velmora folder is made first, so a test can place a file before any run has created
        // that folder.
        fs::create_directories(config_path().parent_path());
        dir_.write("velmora/vlx.config", text);
    }
    // This is the message vlx prints after writing the file. Tests search for it inside longer
    // dialog output.
    std::string updated() const {
        return "Successfully updated config file:\n\t" + config_path().string() + "\n";
    }

    TempDir dir_;
};

TEST_F(ConfigE2E, ConfigDialogChangesAValueAndTheNextRunShowsIt) {
    // The input lines answer the dialog in order: first the element's name, then its new value.
    RunResult r = vlx({"--config"}, "peek_size\n7\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Successfully selected element 'peek_size'\n"
                         "The current value of 'peek_size' is '5' [Default: '5']\n"
                         "Input new value: " +
                         updated()),
              std::string::npos)
        << r.out;
    EXPECT_EQ(config_text(), "[COMMANDS]\n\n[CONSTS]\npeek_size = \"7\"\n\n");

    // Here "9" is taken as the element choice, and the output shows peek_size. The input then ends
    // before a value is given, so the run aborts on end of file with status 0 and the file keeps
    // "7".
    r = vlx({"--config"}, "9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("The current value of 'peek_size' is '7' [Default: '5']\n"),
              std::string::npos);
    EXPECT_EQ(r.err, "\nAborting due to End-of-File character...\n");
    EXPECT_EQ(config_text(), "[COMMANDS]\n\n[CONSTS]\npeek_size = \"7\"\n\n");
}

TEST_F(ConfigE2E, ConfigDialogAddsACustomCommandThatTheNextRunExpands) {
    dir_.write("notes.txt", "a\nb\n");
    // The command typed as "-X" is stored as "-x" with the value "-n". The next run's "-x" is
    // expanded to that value, so the lines come out numbered.
    RunResult r = vlx({"--config"}, "25\n-X\n-n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("Successfully added new custom command '-X'\nInput new value: " + updated()),
        std::string::npos);
    EXPECT_EQ(config_text(), "[COMMANDS]\n-x = \"-n\"\n\n[CONSTS]\n\n");
    r = vlx({"-x", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1) a\n2) b\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ConfigE2E, DefaultCommandLineComesBeforeTheTypedWords) {
    dir_.write("notes.txt", "a\nb\n");
    // Only the file name is typed, so numbered output shows that "-n" from default_command_line
    // was put in front of it.
    write_config("[CONSTS]\ndefault_command_line = \"-n\"\n");
    RunResult r = vlx({"notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1) a\n2) b\n");
}

TEST_F(ConfigE2E, ColorOfAChangedKeyAppearsInTheOutput) {
    dir_.write("notes.txt", "a\n");
    // Without this setting colors would be stripped, because the test reads the output through a
    // pipe.
    write_config("[CONSTS]\nstrip_color_on_pipe = \"no\"\n\n");
    RunResult r = vlx({"--cconfig"}, "line_numbers\nf196\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("Input new color: Successfully selected element \x1b[38;5;196mf196\x1b[0m.\n" +
                   updated()),
        std::string::npos);
    // The new COLORS section is appended after the existing CONSTS section.
    EXPECT_EQ(config_text(),
              "[CONSTS]\nstrip_color_on_pipe = \"no\"\n\n[COLORS]\nline_numbers = f196\n\n");
    r = vlx({"-n", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\x1b[38;5;196m1)"), std::string::npos) << r.out;
}

TEST_F(ConfigE2E, NoColorAndADumbTerminalTurnColorsOff) {
    dir_.write("notes.txt", "alpha\n");
    // Colors even through a pipe, so that the test sees them.
    write_config("[CONSTS]\nstrip_color_on_pipe = \"no\"\n");
    // NO_COLOR turns colors off for any nonempty value, while an empty one counts as unset. Only a
    // TERM equal to "dumb" turns them off, so "dumb-ish" and an empty TERM keep them.
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool colored;
    } cases[] = {
        {"unset", {{"TERM", "xterm"}}, true},
        {"empty", {{"NO_COLOR", ""}, {"TERM", "xterm"}}, true},
        {"set", {{"NO_COLOR", "1"}, {"TERM", "xterm"}}, false},
        {"any value", {{"NO_COLOR", "no"}, {"TERM", "xterm"}}, false},
        {"dumb terminal", {{"TERM", "dumb"}}, false},
        {"empty TERM", {{"TERM", ""}}, true},
        {"name containing dumb", {{"TERM", "dumb-ish"}}, true},
    };
    // The --nc run is the reference: an uncolored case must match it byte for byte, not just lack
    // escapes. find=ph gives the output a highlighted part, so colored runs do contain escapes.
    const std::string plain = vlx({"-n", "notes.txt", "find=ph", "--nc"}).out;
    ASSERT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    for (const Case& c : cases) {
        RunResult r = vlx({"-n", "notes.txt", "find=ph"}, "", c.env);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out.find('\x1b') != std::string::npos, c.colored) << c.name << ": " << r.out;
        if (!c.colored) {
            EXPECT_EQ(r.out, plain) << c.name;
        }
    }
}

TEST_F(ConfigE2E, ResetsKeepTheOtherSectionsAndRemoveDeletesTheFile) {
    const std::string file =
        "[COMMANDS]\n-x = \"-n\"\n\n[CONSTS]\npeek_size = \"7\"\n\n[COLORS]\nline_numbers = f1\n\n";
    write_config(file);
    // --config-reset drops COMMANDS and CONSTS but keeps COLORS. --cconfig-clear below does the
    // reverse, which is why the file is rewritten between the two.
    RunResult r = vlx({"--config-reset"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, updated());
    EXPECT_EQ(config_text(), "[COLORS]\nline_numbers = f1\n\n");

    write_config(file);
    r = vlx({"--cconfig-clear"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, updated());
    EXPECT_EQ(config_text(), "[COMMANDS]\n-x = \"-n\"\n\n[CONSTS]\npeek_size = \"7\"\n\n");

    // Removal deletes the file but leaves its folder. A second removal finds nothing, reports that
    // on standard error and still ends with status 0.
    r = vlx({"--config-remove"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Successfully removed config file:\n\t" + config_path().string() + "\n");
    EXPECT_FALSE(fs::exists(config_path()));
    EXPECT_TRUE(fs::is_directory(config_path().parent_path()));

    r = vlx({"--cconfig-remove"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "No active config file has been found.\n");
}

TEST_F(ConfigE2E, EndOfInputInADialogWritesNothing) {
    for (const char* option : {"--config", "--cconfig"}) {
        SCOPED_TRACE(option);
        // Input ends right after the first answer, so nothing is written and no file is created by
        // either dialog.
        RunResult r = vlx({option}, "1\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "\nAborting due to End-of-File character...\n");
        EXPECT_FALSE(fs::exists(config_path()));
    }
}

TEST_F(ConfigE2E, InvalidSettingEndsTheRunWithStatusOneAndIsReset) {
    dir_.write("notes.txt", "a\n");
    // The unquoted 7 is read as an empty value, which is invalid. vlx writes the default back,
    // reports it and ends with status 1, and the rewritten file puts CONSTS before COMMANDS. The
    // next run then reads the repaired file normally.
    write_config("[CONSTS]\npeek_size = 7\n");
    RunResult r = vlx({"notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, updated());
    EXPECT_EQ(r.err, "invalid config value '' for 'peek_size'\nresetting to '5' ...\n");
    EXPECT_EQ(config_text(), "[CONSTS]\npeek_size = \"5\"\n\n[COMMANDS]\n\n");
    r = vlx({"notes.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a\n");
}

TEST_F(ConfigE2E, InvalidColorEndsTheRunWithStatusOneAndIsReset) {
    dir_.write("notes.txt", "a\n");
    // An unknown color name is replaced by its default, which is written to the file, and the run
    // ends with status 1.
    write_config("[COLORS]\nfound_keyword = RED\n");
    RunResult r = vlx({"notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "invalid config value 'RED' for 'found_keyword'\nresetting to '[31m' ...\n");
    EXPECT_EQ(config_text(), "[COLORS]\nfound_keyword = [31m\n\n");
}

TEST_F(ConfigE2E, FileThatIsNoINIEndsTheRunAndStaysUntouched) {
    dir_.write("notes.txt", "a\n");
    // Text before the first section header makes the file unreadable. Unlike an invalid value, the
    // file is left as it was and nothing is printed on standard output.
    const std::string file = "peek_size = \"7\"\n[CONSTS]\n";
    write_config(file);
    RunResult r = vlx({"notes.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Could not read config file:\n\t" + config_path().string() +
                         ", line 1: text before the first section header\n");
    EXPECT_EQ(config_text(), file);
}

TEST_F(ConfigE2E, ConfigurationDirectoryThatCannotBeCreatedFailsAtLoad) {
    dir_.write("blocker", "a file where a folder should be");
    RunOptions options;
    // A plain file stands where the configuration folder should be. run_vlx is called directly so
    // that this path is used instead of dir_, and even -h fails at load with status 1 and names
    // the path.
    options.env["VELMORA_CONFIG_DIR"] = (dir_.path() / "blocker").string();
    RunResult r = run_vlx({"-h"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("an error occurred while loading the module:\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find((dir_.path() / "blocker").string()), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
