/*
 * Spawns a binary with posix_spawn, wires its standard input, output and error to pipes, and
 * drives them from one poll loop until both output pipes close or the time-out passes. The child
 * gets the runner's environment, a fresh config folder that lives until this function returns, the
 * update check off, and the overrides in RunOptions. Inside the loop the options decide when a
 * signal is sent, when a second input burst is appended and when output is cut short. After the
 * loop the child is reaped and its exit status or signal is recorded.
 */
#include "run_binary.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "temp_dir.hpp"

extern char** environ;

namespace velmora::test {

namespace {

// ORs O_NONBLOCK into the existing flags, so a read or write with nothing to do returns EAGAIN
// instead of blocking the poll loop.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
    TempDir config_dir;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec, so that a child started at the same time by another thread does not keep
    // this child's pipes open (its reader would then wait for that other child's end).
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
        ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }

    std::vector<std::string> env_strings;
    std::map<std::string, std::string> env;
    // The map sorts and deduplicates the inherited variables; entries without '=' are dropped.
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["VELMORA_CONFIG_DIR"] = config_dir.path().string();
    // No test may reach the real package index: the update check after -h/-v is off unless a
    // test points VELMORA_UPDATE_URL at its own server on 127.0.0.1.
    env["VELMORA_UPDATE_URL"] = "off";
    // The caller's entries come last, so they override both the inherited values and the two
    // defaults above.
    for (const auto& [k, v] : options.env) env[k] = v;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.close_stdin) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else if (!options.stdin_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, 0, options.stdin_file.c_str(), O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The standard descriptors keep their duplicates; closing the originals leaves the child no
    // extra copies of any pipe end.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child must not inherit an ignored SIGPIPE or SIGINT from the test runner.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // POSIX_SPAWN_SETSID starts the child in a new session with no controlling terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, binary.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // posix_spawn returns an error number instead of setting errno, hence strerror(rc).
    if (rc != 0) throw std::runtime_error("posix_spawn failed: " + std::string(std::strerror(rc)));

    RunResult result;
    std::size_t written = 0;
    std::string input = options.stdin_text;
    bool second_burst_due = !options.await_output.empty();
    int in_fd = in_pipe[1];
    // There are three input modes. With keep_stdin_open the write end stays open and is never
    // written. With no text, /dev/null or a file, it is closed at once, so the child sees end of
    // file or the pipe was never its input. Otherwise the loop writes it without blocking.
    if (options.keep_stdin_open) {
        // leave the write end open and unwritten
    } else if (input.empty() || options.close_stdin || !options.stdin_file.empty()) {
        ::close(in_fd);
        in_fd = -1;
    } else {
        set_nonblocking(in_fd);
    }
    set_nonblocking(out_pipe[0]);
    set_nonblocking(err_pipe[0]);
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + options.timeout;
    // interrupted lets at most one of interrupt_after and signal_when send a signal per run.
    // SIGPIPE is then ignored in this process, so a write to a child that closed its input fails
    // with EPIPE and closes in_fd below instead of ending the test run.
    bool interrupted = false;
    ::signal(SIGPIPE, SIG_IGN);
    char buffer[65536];
    while (out_fd >= 0 || err_fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // On time-out the child is killed and the loop is left at once; waitpid below then reaps
        // it.
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (!interrupted && options.interrupt_after.count() > 0 &&
            std::chrono::steady_clock::now() - start >= options.interrupt_after) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
        if (!interrupted && options.signal_when && options.signal_when(result)) {
            ::kill(pid, options.signal);
            interrupted = true;
        }
        // The second burst is appended only after all of stdin_text is written and stdout holds
        // await_output; until then the close condition below keeps in_fd open.
        if (second_burst_due && in_fd >= 0 && written >= input.size() &&
            result.out.find(options.await_output) != std::string::npos) {
            input += options.stdin_then;
            second_burst_due = false;
        }
        std::vector<pollfd> fds;
        if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
        if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
        if (in_fd >= 0 && !options.keep_stdin_open && written < input.size())
            fds.push_back({in_fd, POLLOUT, 0});
        // Each wait lasts at most 50 ms, so the deadline, interrupt_after and signal_when are
        // checked at least that often even when the child is silent.
        int n =
            ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 50)));
        if (n < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == in_fd) {
                ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                const bool failed = w < 0 && errno != EAGAIN;
                // With repeat_stdin, written wraps to 0 after each full copy, so the pipe stays
                // open and is refilled until a write fails, for example with EPIPE once the child
                // closes its input.
                if (options.repeat_stdin && !failed && written >= input.size()) written = 0;
                if (failed || (written >= input.size() && !second_burst_due)) {
                    ::close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            // Each ready pipe gets one read of up to 64 KiB per pass; r == 0 means the child's
            // side is closed, while EAGAIN or EINTR only mean try again on the next pass.
            ssize_t r = ::read(p.fd, buffer, sizeof buffer);
            if (r > 0) {
                (p.fd == out_fd ? result.out : result.err)
                    .append(buffer, static_cast<std::size_t>(r));
                // After the read end closes, later writes by the child meet a pipe with no reader
                // and raise SIGPIPE, which the spawn attributes left at its default; out can
                // exceed the limit by the rest of the last read.
                if (p.fd == out_fd && options.stdout_limit > 0 &&
                    result.out.size() >= options.stdout_limit) {
                    ::close(out_fd);
                    out_fd = -1;
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(p.fd);
                if (p.fd == out_fd)
                    out_fd = -1;
                else
                    err_fd = -1;
            }
        }
    }
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
    if (err_fd >= 0) ::close(err_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signalled child keeps status at -1 and records the signal, so a SIGKILL on time-out gives
    // status -1 and signal 9.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace velmora::test
