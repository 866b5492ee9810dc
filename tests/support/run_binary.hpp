#pragma once
// Runs a built binary as a child process with real pipes: arguments, standard input text and
// environment in; standard output, standard error and the exit status out.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  ///< exit status, or -1 when killed by a signal
    int signal = 0;   ///< the signal that ended the child, if any
    bool timed_out = false;
};

struct RunOptions {
    std::string stdin_text;
    bool close_stdin = false;  ///< give the child no standard input at all (/dev/null otherwise)
    std::string stdin_file;    ///< redirect standard input from this file (like `< FILE`)
    std::map<std::string, std::string> env;  ///< added to (or overriding) the environment
    std::string cwd;
    std::chrono::milliseconds timeout{20000};
    /// Send SIGINT (Ctrl+C) to the child after this long; 0 means never.
    std::chrono::milliseconds interrupt_after{0};
    /// Keep standard input open (and empty) until the child ends.
    bool keep_stdin_open = false;
    /// Close the reading end of standard output once this many bytes arrived (like `| head -c`).
    std::size_t stdout_limit = 0;
    /// Send `signal` to the child once `signal_when` holds for what arrived so far (looked at
    /// whenever output arrives, and at least every 50 ms); empty means never.
    std::function<bool(const RunResult&)> signal_when;
    int signal = 2;  // SIGINT
    /// Write `stdin_text` again and again until the child stops reading (like `yes |`).
    bool repeat_stdin = false;
    /// Keep standard input open after `stdin_text` until standard output holds `await_output`,
    /// then write `stdin_then` and close it: a producer that pauses between two bursts.
    std::string await_output;
    std::string stdin_then;
};

/// Runs `binary` with `args`. VELMORA_CONFIG_DIR points to a fresh folder and the update check
/// is off (VELMORA_UPDATE_URL=off) unless `env` sets them.
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options = {});

inline RunResult run_vlx(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_binary(VLX_BIN, args, options);
}
inline RunResult run_vlxs(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_binary(VLXS_BIN, args, options);
}

}  // namespace velmora::test
