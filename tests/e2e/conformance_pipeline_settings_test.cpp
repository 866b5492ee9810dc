// Pipeline behaviour that depends on settings from the settings file, and the display names of
// the temporary sources, through the real vlx.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

struct SettingsCase {
    const char* name;
    std::string consts;  ///< lines of the [CONSTS] section
    std::string content;  ///< the file "f.txt"
    std::vector<std::string> args;
    std::string expected_out;
    std::string expected_err;
};

std::string rows(int count, std::vector<int> hits) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        bool hit = false;
        for (int h : hits) hit = hit || h == i;
        text += 'r';
        text += std::to_string(i);
        text += hit ? " HIT\n" : "\n";
    }
    return text;
}

const std::string kLarge =
    "An exceedingly large amount of data is being loaded. This may require a lot of time and resources.\n";

TEST(ConformancePipelineSettings, SettingsShapeTheOutput) {
    const SettingsCase cases[] = {
        // 10 bytes of input against the limit: equal warns, one byte more in the limit does not.
        {"large data at the limit", "large_file_size = \"10\"\n", "123456789\n", {"f.txt"}, "123456789\n",
         kLarge},
        {"large data below the limit", "large_file_size = \"11\"\n", "123456789\n", {"f.txt"}, "123456789\n",
         ""},
        {"unique without counters", "squeeze_collapse_suffixes = \"False\"\n", "a\na\nb\na\n", {"f.txt", "-u"},
         "a\nb\na\n", ""},
        {"grep with one context line", "grep_context_lines = \"1\"\n", rows(12, {5, 9}),
         {"f.txt", "find=HIT", "-g"}, "r4\nr5 HIT\nr6\nr8\nr9 HIT\nr10\n", ""},
        {"grep without context", "grep_context_lines = \"0\"\n", rows(12, {5, 9}), {"f.txt", "find=HIT", "-g"},
         "r5 HIT\nr9 HIT\n", ""},
        {"blank drops white-space lines", "blank_remove_ws_lines = \"True\"\n", "a\n \t\nb\n\xc2\xa0\n",
         {"f.txt", "-b"}, "a\nb\n", ""},
        {"peek size", "peek_size = \"1\"\n", "1\n2\n3\n4\n", {"f.txt", "-p"}, "1\n           :\n          (2)\n           :\n4\n",
         ""},
    };
    for (const SettingsCase& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "velmora");
        dir.write("velmora/vlx.config", "[CONSTS]\n" + c.consts);
        dir.write("f.txt", c.content);
        RunOptions options;
        options.cwd = dir.path().string();
        options.env["VELMORA_CONFIG_DIR"] = dir.path().string();
        RunResult r = run_vlx(c.args, options);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.expected_out) << c.name;
        EXPECT_EQ(r.err, c.expected_err) << c.name;
    }
}

TEST(ConformancePipelineSettings, TemporarySourcesShowTheirDisplayNames) {
    TempDir dir;
    std::string file = dir.write("f.txt", "abc\n");
    RunOptions options;
    options.stdin_text = "piped\n";
    // Named files first, then echo and standard input in that order.
    RunResult r = run_vlx({"--fp", file, "-", "-E", "hello", "world"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::filesystem::canonical(file).string() + " abc\n<ECHO> hello world\n<STDIN> piped\n");
}

}  // namespace
}  // namespace velmora::test
