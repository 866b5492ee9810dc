// Standard streams through the real binaries: re-encoding with -R/--Rin/--Rout and the failure
// handler when standard error itself is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

struct StreamCase {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    std::string expected;
};

TEST(ConformanceStreams, ReencodedStandardStreams) {
    const StreamCase cases[] = {
        // --Rin: piped Latin-1 bytes are read as Latin-1, printed as UTF-8.
        {"stdin reconfigured", "caf\xe9\n", {"-", "enc=latin-1", "--Rin"}, "caf\xc3\xa9\n"},
        // -R: both directions use the encoding, so the bytes come back unchanged.
        {"stdin and stdout reconfigured", "caf\xe9\n", {"-", "enc=latin-1", "-R"}, "caf\xe9\n"},
        {"first line only", "caf\xe9\nzwei\n", {"-", "-o", "enc=latin-1", "--Rin"}, "caf\xc3\xa9\n"},
        // --Rout alone: UTF-8 in, Latin-1 out.
        {"stdout reconfigured", "caf\xc3\xa9\n", {"-", "enc=latin-1", "--Rout"}, "caf\xe9\n"},
    };
    for (const StreamCase& c : cases) {
        RunOptions options;
        options.stdin_text = c.input;
        RunResult r = run_vlx(c.args, options);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.expected) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(ConformanceStreams, MissingFileWrittenFromReconfiguredStandardInput) {
    TempDir dir;
    RunOptions options;
    options.stdin_text = "caf\xe9\n";
    options.cwd = dir.path().string();
    RunResult r = run_vlx({"-", "new.txt", "enc=latin-1", "--Rin"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "caf\xc3\xa9\ncaf\xc3\xa9\n");
    EXPECT_EQ(dir.read("new.txt"), "caf\xe9\n");
}

}  // namespace
}  // namespace velmora::test
