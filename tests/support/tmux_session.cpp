/*
 * Drives the program inside a private tmux server for full-screen tests, and provides fake
 * clipboard tools for it. FakeClipboard writes small shell scripts named after the clipboard
 * programs into its own bin folder; env() puts that folder first on PATH and names the file the
 * scripts store text in. TmuxSession starts one detached session whose pane runs the program and
 * stays after the program ends, then sends every later command to the same socket through tmux(),
 * which runs tmux with run_binary. Screen checks capture the pane every 40 ms until a condition
 * holds or the time-out passes.
 */
#include "tmux_session.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "run_binary.hpp"

namespace velmora::test {

namespace {

constexpr std::string_view SESSION = "vlx";
/// The program's pane: window 0 of the session, whatever other windows come and go.
constexpr std::string_view PANE = "vlx:0.0";
constexpr std::chrono::milliseconds POLL{40};

// The file is closed before its permissions are set, and owner_all replaces the mode, so only the
// owner may read, write and run it.
void write_program(const std::filesystem::path& path, std::string_view body) {
    std::ofstream f(path, std::ios::binary);
    f << "#!/bin/sh\n" << body;
    f.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// getline drops the final newline, so "a  \nb\n" gives {"a", "b"} with no empty last row.
std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) rows.push_back(rtrim(row));
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FakeClipboard

FakeClipboard::FakeClipboard(const std::filesystem::path& folder, Kind kind)
    : bin_(folder / "bin"), store_(folder / "clipboard.txt") {
    std::filesystem::create_directories(bin_);
    if (kind == Kind::FAILING) {
        // No display, no server: every call fails without reading anything.
        for (const char* name : {"xclip", "xsel", "wl-copy", "wl-paste"}) {
            write_program(bin_ / name, "exit 1\n");
        }
        return;
    }
    // The reading direction is told by an argument ("-o"/"-out" for xclip, "-o"/"--output" for
    // xsel); every other call stores standard input.
    constexpr std::string_view READ_OR_STORE =
        "for a in \"$@\"; do\n"
        "  case \"$a\" in -o|-out|--output) exec cat \"$VLX_TEST_CLIPBOARD\";; esac\n"
        "done\n"
        "exec cat > \"$VLX_TEST_CLIPBOARD\"\n";
    write_program(bin_ / "xclip", READ_OR_STORE);
    write_program(bin_ / "xsel", READ_OR_STORE);
    // wl-copy and wl-paste need no argument check: one always stores and the other always reads.
    write_program(bin_ / "wl-copy", "exec cat > \"$VLX_TEST_CLIPBOARD\"\n");
    write_program(bin_ / "wl-paste", "exec cat \"$VLX_TEST_CLIPBOARD\"\n");
}

std::map<std::string, std::string> FakeClipboard::env() const {
    const char* path = std::getenv("PATH");
    std::string full = bin_.string();
    // The fake tools come before the inherited PATH, so they shadow any real ones; with PATH unset
    // or empty, only the fake folder is searched.
    if (path != nullptr && *path != '\0') full += std::string(":") + path;
    return {{"PATH", full}, {"VLX_TEST_CLIPBOARD", store_.string()}};
}

// A store that was never written yields an empty string.
std::string FakeClipboard::text() const {
    std::ifstream f(store_, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void FakeClipboard::set_text(std::string_view text) const {
    std::ofstream f(store_, std::ios::binary);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// ---------------------------------------------------------------------------------------------
// TmuxSession

std::optional<std::string> TmuxSession::tmux_path() {
    const char* path = std::getenv("PATH");
    // Without PATH, /usr/bin and /bin are searched; empty entries are skipped and the first
    // executable tmux found is used.
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/tmux";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

TmuxSession::TmuxSession(const std::string& binary, const std::vector<std::string>& args,
                         const TmuxOptions& options) {
    std::optional<std::string> found = tmux_path();
    if (!found) throw std::runtime_error("tmux is not installed");
    tmux_ = *found;
    // The socket lives in the session's own folder, so each session gets a separate server.
    socket_ = (dir_.path() / "tmux.sock").string();
    std::filesystem::create_directories(dir_.path() / "config");

    // The pane takes its environment from the server, which took it from this process: set
    // what the program needs explicitly and drop what would override the pane's real size.
    std::vector<std::string> command{"/usr/bin/env", "-u", "COLUMNS", "-u", "LINES"};
    std::map<std::string, std::string> env{
        {"TERM", options.term},
        {"LC_ALL", "C.UTF-8"},
        {"VELMORA_CONFIG_DIR", (dir_.path() / "config").string()},
        {"VELMORA_UPDATE_URL", "off"},
    };
    for (const auto& [k, v] : options.env) env[k] = v;
    // An unset name is dropped from the assignments even if options.env set it, and env -u removes
    // it from what the pane inherits.
    for (const std::string& name : options.unset) {
        env.erase(name);
        command.insert(command.end(), {"-u", name});
    }
    for (const auto& [k, v] : env) command.push_back(k + "=" + v);
    command.push_back(binary);
    command.insert(command.end(), args.begin(), args.end());

    // The session is detached, and -x and -y size its window so the program sees exactly
    // options.rows by options.columns.
    std::vector<std::string> start{"new-session", "-d",
                                   "-s",          std::string(SESSION),
                                   "-x",          std::to_string(options.columns),
                                   "-y",          std::to_string(options.rows)};
    if (!options.cwd.empty()) {
        start.push_back("-c");
        start.push_back(options.cwd);
    }
    start.insert(start.end(), command.begin(), command.end());
    // Options come in the same command list, before the server can notice an early exit.
    for (const char* part :
         {";", "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g", "status", "off",
          ";", "set-option", "-g", "history-limit", "5000"}) {
        // remain-on-exit keeps the dead pane so its screen and exit status can still be read, and
        // status off leaves every row to the program.
        start.emplace_back(part);
    }
    tmux(start);
}

TmuxSession::~TmuxSession() {
    // kill-server ends the session and the program with it; its status is not checked and any
    // exception is swallowed, because a destructor must not throw.
    try {
        tmux({"kill-server"}, false);
    } catch (...) {
    }
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, bool check) const {
    // -S selects the private server and -f /dev/null keeps any user configuration out.
    std::vector<std::string> all{"-S", socket_, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    RunOptions options;
    options.close_stdin = true;
    options.timeout = std::chrono::seconds(20);
    options.env["TMUX"] = "";  // tests started from inside tmux drive their own server
    RunResult r = run_binary(tmux_, all, options);
    // A non-zero tmux status throws only when check is set; the output is returned either way.
    if (check && r.status != 0) {
        throw std::runtime_error("tmux " + args.front() + " failed: " + r.err);
    }
    return r.out;
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"send-keys", "-t", std::string(PANE)};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void TmuxSession::type(std::string_view text) {
    tmux({"send-keys", "-t", std::string(PANE), "-l", std::string(text)});
}

void TmuxSession::bytes(std::string_view raw) {
    std::vector<std::string> args{"send-keys", "-t", std::string(PANE), "-H"};
    static constexpr char HEX[] = "0123456789abcdef";
    // Each byte becomes two lower-case hex digits for -H (escape, 0x1b, becomes "1b"), so control
    // bytes reach the pane unchanged.
    for (unsigned char c : raw) args.push_back({HEX[c >> 4], HEX[c & 15]});
    tmux(args);
}

void TmuxSession::resize(int rows, int columns) {
    tmux({"resize-window", "-t", std::string(SESSION) + ":0", "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

TmuxSession::Screen TmuxSession::screen() const {
    // The capture is kept in last_, so last_screen can show what the latest check saw.
    last_ = split_rows(tmux({"capture-pane", "-p", "-t", std::string(PANE)}));
    return last_;
}

std::string TmuxSession::screen_with_colors() const {
    return tmux({"capture-pane", "-p", "-e", "-t", std::string(PANE)});
}

std::string TmuxSession::transcript() const {
    // A dead pane may have pushed its rows into the history: take both.
    return tmux({"capture-pane", "-p", "-t", std::string(PANE), "-S", "-", "-E", "-"});
}

bool TmuxSession::wait_for_screen(const std::function<bool(const Screen&)>& accept,
                                  std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // The screen is checked before the deadline, so even a zero time-out captures it once.
        if (accept(screen())) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
    return wait_for_screen(
        [&](const Screen& rows) {
            for (const std::string& row : rows) {
                if (row.find(text) != std::string::npos) return true;
            }
            return false;
        },
        timeout);
}

bool TmuxSession::wait_for_last_row(std::string_view text, std::chrono::milliseconds timeout) {
    std::string wanted = rtrim(std::string(text));
    return wait_for_screen(
        [&](const Screen& rows) { return !rows.empty() && rows.back() == wanted; }, timeout);
}

std::optional<int> TmuxSession::wait_exit(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    int dead_without_status = 0;
    for (;;) {
        // The format yields "dead:status:signal", for example "1:3:" for a program that exited
        // with status 3.
        std::string state = tmux({"display-message", "-p", "-t", std::string(PANE),
                                  "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"});
        std::istringstream in(state);
        std::string dead, status, signal;
        std::getline(in, dead, ':');
        std::getline(in, status, ':');
        std::getline(in, signal);
        // The terminal closes before the process is reaped, so "dead" can come before the
        // status.
        if (dead == "1" && !status.empty()) return std::stoi(status);
        // A signal with no status means the program was killed, and that is reported as no status,
        // just like a time-out.
        if (dead == "1" && !signal.empty()) return std::nullopt;
        // This counts only polls where the pane is dead but neither status nor signal is known;
        // every fourth such poll, such as the 4th and the 8th, starts a throwaway window.
        if (dead == "1" && ++dead_without_status % 4 == 0) {
            // tmux (seen with 3.3a) now and then misses the SIGCHLD of a pane, and the program
            // stays a zombie until another child of the server ends: start one that ends at once.
            tmux({"new-window", "-d", "-t", std::string(SESSION) + ":", "/usr/bin/env", "true"},
                 false);
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(POLL);
    }
}

bool TmuxSession::running() const {
    // Any output other than "1\n" counts as running; a failing tmux call throws instead.
    return tmux({"display-message", "-p", "-t", std::string(PANE), "#{pane_dead}"}) != "1\n";
}

void TmuxSession::kill(int signal) {
    // pane_pid is the process the pane started, /usr/bin/env, which execs into the program and so
    // shares its pid.
    const std::string pid = tmux({"display-message", "-p", "-t", std::string(PANE), "#{pane_pid}"});
    if (pid.empty() || pid == "\n") return;
    const auto process = static_cast<pid_t>(std::stol(pid));
    ::kill(process, signal);
    // The wait polls every 5 ms and ends silently at DEFAULT_WAIT even if the pane is still alive.
    const auto deadline = Clock::now() + DEFAULT_WAIT;
    while (running() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string TmuxSession::last_screen() const {
    std::string out;
    // A newline follows each row; before any call to screen() the result is empty.
    for (const std::string& row : last_) out += row + "\n";
    return out;
}

}  // namespace velmora::test
