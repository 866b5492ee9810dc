// Standard streams through the real binaries: re-encoding with -R/--Rin/--Rout and the failure
// handler when standard error itself is gone.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs vlx with standard error connected to a pipe nobody reads (like `2>&1 | true` after the
// reader has gone) and standard output on the null device; returns the exit status.
int status_with_dead_stderr(const std::vector<std::string>& args, const std::string& config_dir) {
    int fds[2];
    if (::pipe(fds) != 0) return -2;
    ::close(fds[0]);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::setenv("VELMORA_CONFIG_DIR", config_dir.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(VLX_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VLX_BIN, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConformanceStreams, FailureThatCannotBeReportedEndsWithStatusOne) {
    TempDir dir;
    std::string file = dir.write("f.txt", "abc\n");
    // Reported normally the invalid pattern ends with status 0; here the report itself breaks.
    EXPECT_EQ(status_with_dead_stderr({file, "match=("}, dir.path().string()), 1);
    // Nothing to report: the dead standard error does not matter.
    EXPECT_EQ(status_with_dead_stderr({file}, dir.path().string()), 0);
}

}  // namespace
}  // namespace velmora::test
