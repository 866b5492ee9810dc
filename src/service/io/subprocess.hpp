#pragma once
// Child processes (the `file` program, the clipboard programs) started with posix_spawnp and an
// argument vector, never through a shell. Output is read fully; a program that hangs is ended
// after a time-out; a missing program is reported in the result, never by a crash.

#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ProcessOptions {
    /// Text written to the child's standard input (which is /dev/null when absent).
    std::optional<std::string> input;
    /// Capture standard output; otherwise it goes to /dev/null. Programs that leave a background
    /// child behind (clipboard servers) must not be captured, or the read would wait for it.
    bool capture_output = true;
    /// Milliseconds after which the child is killed; negative waits forever.
    int timeout_ms = 10000;
    /// The child's working directory; the caller's when empty.
    std::string cwd;
};

struct ProcessResult {
    bool started = false;  ///< false when the program could not be started at all
    int spawn_error = 0;   ///< errno of the failed start
    int exit_status = -1;  ///< exit status, -1 when ended by a signal or the time-out
    bool timed_out = false;
    std::string output;  ///< standard output (when captured)

    bool ok() const { return started && exit_status == 0; }
};

/// The full path of `name` found on PATH (names with a "/" are checked as they are).
std::optional<std::string> find_program(const std::string& name);

/// Runs argv[0] (looked up on PATH) with the arguments; standard error goes to /dev/null.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace velmora
