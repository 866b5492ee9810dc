/*
 * Tests run_process, which starts a program from an argument vector, feeds it optional input, and
 * collects its output and exit status, stopping it after a timeout if one is set. The file also
 * tests PATH lookup and the helper that turns an executable path into text ready for a shell. The
 * cases run common POSIX programs such as echo, false, cat, head and sleep.
 */
#include "service/io/subprocess.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "service/io/executable_path.hpp"

namespace velmora {
namespace {

TEST(RunProcess, CapturesOutputAndStatusWithoutAShell) {
    ProcessResult echo = run_process({"echo", "a b", "$HOME;", "*"});
    EXPECT_TRUE(echo.ok());
    EXPECT_EQ(echo.output, "a b $HOME; *\n");  // no expansion, no word splitting

    ProcessResult failing = run_process({"false"});
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.exit_status, 1);

    ProcessResult missing = run_process({"no-such-program-for-velmora"});
    EXPECT_FALSE(missing.started);
    // A program that cannot be started is reported through started being false and the errno from
    // the spawn, not through an exit status.
    EXPECT_EQ(missing.spawn_error, ENOENT);
    // An empty argument vector starts nothing.
    EXPECT_FALSE(run_process({}).started);
}

TEST(RunProcess, PassesLargeInputBothWays) {
    // More than a pipe holds in both directions at once: the writer must not deadlock.
    std::string input;
    for (int i = 0; i < 200000; ++i) input += "line " + std::to_string(i) + "\n";
    ProcessOptions options;
    options.input = input;
    ProcessResult cat = run_process({"cat"}, options);
    EXPECT_TRUE(cat.ok());
    EXPECT_EQ(cat.output, input);

    // Empty input must still end the child's stdin, or cat would keep waiting.
    options.input = "";
    EXPECT_EQ(run_process({"cat"}, options).output, "");
}

TEST(RunProcess, ChildThatStopsReadingDoesNotKillUs) {
    ProcessOptions options;
    // This is 4 MiB of input, far more than head reads. The child exits early and the remaining
    // writes hit a closed pipe, which by default raises SIGPIPE; yet the result is still ok().
    options.input = std::string(1 << 22, 'x');
    ProcessResult head = run_process({"head", "-c", "3"}, options);
    EXPECT_TRUE(head.ok());
    EXPECT_EQ(head.output, "xxx");
}

TEST(RunProcess, TimeOutEndsAHangingChild) {
    ProcessOptions options;
    options.timeout_ms = 200;
    auto start = std::chrono::steady_clock::now();
    ProcessResult sleeper = run_process({"sleep", "10"}, options);
    EXPECT_TRUE(sleeper.timed_out);
    EXPECT_FALSE(sleeper.ok());
    // The timeout also applies when output is not captured.
    options.capture_output = false;
    EXPECT_TRUE(run_process({"sleep", "10"}, options).timed_out);
    // The bound shows that both 10-second sleeps were cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(FindProgram, SearchesThePath) {
    EXPECT_TRUE(find_program("sh").has_value());
    EXPECT_FALSE(find_program("no-such-program-for-velmora").has_value());
    // A name that is already an absolute path comes back unchanged.
    EXPECT_EQ(find_program("/bin/sh"), std::optional<std::string>("/bin/sh"));
}

TEST(ShellReadyExecutable, NameOnPathElseEscapedFullPath) {
    struct Case {
        const char* exe;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/usr/local/bin/vlx", "/usr/bin:/usr/local/bin", "vlx"},
        {"/usr/local/bin/vlx", "/usr/bin:/usr/local/./bin/", "vlx"},
        {"/usr/local/bin/vlx", "/usr/bin:/usr/local/x/../bin", "vlx"},
        {"/opt/velmora/bin/vlx", "/usr/bin", "/opt/velmora/bin/vlx"},
        {"/home/u/my tools/vlx", "/usr/bin", "/home/u/my\\ tools/vlx"},
        {"/home/u/my tools/vlx", "", "/home/u/my\\ tools/vlx"},
    };
    // The bare name is enough when the executable's directory is on PATH, even when the PATH entry
    // contains ./, .. or a trailing slash. Otherwise the full path is returned with spaces escaped
    // by a backslash.
    for (const auto& c : cases)
        EXPECT_EQ(shell_ready_executable(c.exe, c.path), c.expected) << c.exe;
    EXPECT_FALSE(executable_path().empty());
}

}  // namespace
}  // namespace velmora
