/*
 * Runs a program through posix_spawnp with its standard streams wired to pipes or to /dev/null,
 * and collects its output. run_process first creates the pipes and sets up the file actions and
 * signal defaults for the child. It then spawns the child, closes the pipe ends the child uses,
 * and drives a single poll loop that feeds input and drains output until both pipes close or the
 * deadline passes. After that it reaps the child, killing it on a time-out. find_program
 * separately searches PATH for an executable regular file. Fd, SpawnAttr and SigpipeBlock are
 * scope guards that release their resource on every return path.
 */
#include "service/io/subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

// environ is passed to the child so that it inherits this process's environment.
extern char** environ;

namespace velmora {

namespace {

// Owns one descriptor and closes it on reset or destruction; -1 means none. Copying is deleted, so
// each descriptor is closed at most once.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// Both ends are close-on-exec, so the child keeps only the ends that dup2 places on its standard
// streams. On failure, errno is left for the caller to report.
bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return true;
}

// Holds the spawn attributes and file actions and destroys both when the scope ends, including on
// early returns.
struct SpawnAttr {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnAttr() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnAttr() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
};

// Writing into a child that already ended must not kill us with SIGPIPE: the signal is blocked
// in this thread while we write, and a pending one is consumed before unblocking.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~SigpipeBlock() {
        // Consumes only a SIGPIPE raised while this guard blocked it. One that the caller already
        // had blocked (in old_) is left pending for the caller.
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&old_, SIGPIPE)) {
            // the signal is pending, so this returns at once
            sigwaitinfo(&set_, nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t set_, old_;
};

// Retries after signals. Returns the exit code, or -1 when the child ended by a signal or the wait
// itself failed.
int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
    // Requires a regular file with execute permission, so a directory on PATH with the program's
    // name is skipped.
    auto runnable = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (runnable(name)) return name;
        return std::nullopt;
    }
    const char* path_env = std::getenv("PATH");
    // Falls back to a fixed search list when PATH is unset.
    std::string path = path_env ? path_env : "/usr/bin:/bin";
    std::size_t start = 0;
    // The test uses <= so that a trailing ':' yields a final empty entry. For example, PATH
    // "/bin:" tries /bin/name and then ./name.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // An empty entry stands for the working directory.
        std::string candidate = end > start ? path.substr(start, end - start) : std::string(1, '.');
        candidate.append(1, '/').append(name);
        if (runnable(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    // An empty argv has no program to start. It is reported as EINVAL, like any other start
    // failure, and started stays false.
    if (argv.empty()) {
        result.spawn_error = EINVAL;
        return result;
    }
    Fd in_read, in_write, out_read, out_write;
    if (options.input && !make_pipe(in_read, in_write)) {
        result.spawn_error = errno;
        return result;
    }
    if (options.capture_output && !make_pipe(out_read, out_write)) {
        result.spawn_error = errno;
        return result;
    }

    SpawnAttr spawn;
    if (options.input) {
        posix_spawn_file_actions_adddup2(&spawn.actions, in_read.get(), STDIN_FILENO);
    } else {
        // Without input the child reads /dev/null, so a program that reads its standard input sees
        // end of file instead of waiting on our terminal.
        posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (options.capture_output) {
        posix_spawn_file_actions_adddup2(&spawn.actions, out_write.get(), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Standard error is discarded in every case.
    posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.cwd.empty()) {
        // Applied in the child before the program starts; the caller's own directory is unchanged.
        posix_spawn_file_actions_addchdir_np(&spawn.actions, options.cwd.c_str());
    }
    // The child starts with default signal handling and nothing blocked, whatever we changed.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTSTP);
    posix_spawnattr_setsigmask(&spawn.attr, &empty);
    posix_spawnattr_setsigdefault(&spawn.attr, &defaults);
    // Both flags are needed; without them the mask and the default set above are ignored.
    posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes char* const[]; the strings are borrowed from argv, which outlives the
    // call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp returns an error number directly rather than setting errno, so rc itself is
    // stored.
    int rc = posix_spawnp(&pid, args[0], &spawn.actions, &spawn.attr, args.data(), environ);
    if (rc != 0) {
        result.spawn_error = rc;
        return result;
    }
    result.started = true;
    // Closes our copies of the child's pipe ends. While we held a writer on the output pipe, its
    // read end would never report end of file.
    in_read.reset();
    out_write.reset();

    SigpipeBlock no_sigpipe;
    const std::string input = options.input.value_or("");
    std::size_t written = 0;
    // Empty input: closing the pipe at once gives the child end of file without any write.
    if (options.input && input.empty()) in_write.reset();
    // Non-blocking, so a write into a full pipe returns EAGAIN instead of stalling. Output then
    // keeps being drained in the same loop, and neither side can wait on the other forever.
    if (in_write.get() >= 0) ::fcntl(in_write.get(), F_SETFL, O_NONBLOCK);

    using Clock = std::chrono::steady_clock;
    // With a negative timeout_ms this deadline is never consulted.
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
    char buffer[65536];
    // The loop runs while either pipe is still open. A closed pipe drops out of the poll set.
    while (in_write.get() >= 0 || out_read.get() >= 0) {
        pollfd fds[2];
        int count = 0;
        int in_index = -1, out_index = -1;
        if (in_write.get() >= 0) {
            in_index = count;
            fds[count++] = {in_write.get(), POLLOUT, 0};
        }
        if (out_read.get() >= 0) {
            out_index = count;
            fds[count++] = {out_read.get(), POLLIN, 0};
        }
        // -1 makes poll wait without a limit.
        int wait_ms = -1;
        if (options.timeout_ms >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                result.timed_out = true;
                break;
            }
            wait_ms = static_cast<int>(left.count());
        }
        int ready = ::poll(fds, static_cast<nfds_t>(count), wait_ms);
        if (ready < 0) {
            // A signal interrupting poll just restarts the pass. Any other poll failure leaves the
            // loop, and both pipes are closed below.
            if (errno == EINTR) continue;
            break;
        }
        // A poll that times out loops back; the next pass finds the deadline gone and marks the
        // time-out.
        if (ready == 0) continue;
        // Any event, including an error when the child has closed its input, leads to a write
        // attempt. A failed write then closes the pipe.
        if (in_index >= 0 && fds[in_index].revents) {
            ssize_t n = ::write(in_write.get(), input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // The pipe is closed once all input is written (for example, 70000 bytes after a
            // 65536-byte and a 4464-byte write), or on a real write error.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                in_write.reset();
            }
        }
        if (out_index >= 0 && fds[out_index].revents) {
            ssize_t n = ::read(out_read.get(), buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                out_read.reset();
            }
        }
    }
    // Needed after a time-out or a poll failure, when the loop left with pipes still open.
    in_write.reset();
    out_read.reset();

    if (result.timed_out) {
        ::kill(pid, SIGKILL);
        // Reaps the killed child so that it does not stay a zombie.
        wait_child(pid);
        result.exit_status = -1;
        return result;
    }
    // Without captured output the loop above ends as soon as the input is written; the wait
    // still honours the time-out.
    if (options.timeout_ms >= 0) {
        for (;;) {
            int status = 0;
            // WNOHANG with a 2 ms sleep between tries, because waitpid itself has no time-out.
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return result;
            }
            // A wait that fails for a reason other than a signal leaves exit_status at -1.
            if (done < 0 && errno != EINTR) return result;
            if (Clock::now() >= deadline) {
                result.timed_out = true;
                ::kill(pid, SIGKILL);
                wait_child(pid);
                return result;
            }
            ::usleep(2000);
        }
    }
    // With no time-out, this blocks until the child ends.
    result.exit_status = wait_child(pid);
    return result;
}

}  // namespace velmora
