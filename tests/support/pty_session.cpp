/*
 * Runs a program under a pseudo-terminal for tests. The constructor forks it with forkpty into a
 * fresh config folder and a fixed window size, and send writes keys to the master side. wait_for
 * and wait_exit pull output through read_available into one growing buffer that tests search.
 * wait_exit reaps the child and sets pid_ to -1, which keeps the destructor from killing it again;
 * the destructor then closes the master and removes the folder.
 */
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace velmora::test {

PtySession::PtySession(const std::string& binary, const std::vector<std::string>& args, int rows, int columns,
                       const std::map<std::string, std::string>& env) {
    // mkdtemp replaces the six X characters in place, so templ ends up holding the created
    // folder's name.
    std::string templ = (std::filesystem::temp_directory_path() / "vlxpty_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    config_dir_ = templ;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    // forkpty stores the master descriptor in master_ and gives the child the slave side as its
    // terminal, already sized by ws.
    pid_t pid = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::setenv("VELMORA_CONFIG_DIR", config_dir_.c_str(), 1);
        ::setenv("TERM", "xterm", 1);
        ::setenv("VELMORA_UPDATE_URL", "off", 1);  // never the real package index in tests
        ::unsetenv("COLUMNS");
        ::unsetenv("LINES");
        // Entries of env are set after the defaults, so a test can override any of them.
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<std::string> all{binary};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    pid_ = pid;
}

PtySession::~PtySession() {
    // pid_ is -1 once wait_exit has reaped the child, so only a child that is still unreaped is
    // killed and waited for here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    std::error_code ec;
    std::filesystem::remove_all(config_dir_, ec);
}

void PtySession::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

// Each call makes one poll and at most one read of 4096 bytes; callers loop, so larger output
// arrives over several calls.
void PtySession::read_available(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
}

// The buffer is checked before each read, so text already collected returns at once; passing the
// current output().size() as from looks only at what arrives afterwards.
bool PtySession::wait_for(const std::string& text, std::chrono::milliseconds timeout, std::size_t from) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output_.find(text, from) != std::string::npos) return true;
        read_available(20);
    }
    return output_.find(text, from) != std::string::npos;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        read_available(10);
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // The child has ended, but the terminal may still hold its last output, so a few short
            // reads collect it.
            for (int i = 0; i < 5; ++i) read_available(5);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return -1;
}

}  // namespace velmora::test
