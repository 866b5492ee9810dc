#pragma once
// Runs a full-screen program inside a detached tmux server of its own: keys go in through
// `send-keys`, the screen comes back through `capture-pane`, and the pane stays after the program
// ends so that its exit status and its last words can be read. Every tmux call is an argument
// vector; nothing passes through a shell.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.hpp"

namespace velmora::test {

/// Small clipboard programs (`xclip`, `xsel`, `wl-copy`, `wl-paste`) in a folder that goes first
/// on PATH. The working ones keep the text in a file; the failing ones exit with status 1.
class FakeClipboard {
  public:
    enum class Kind { WORKING, FAILING };

    /// Writes the programs into `folder`/bin.
    FakeClipboard(const std::filesystem::path& folder, Kind kind);

    /// PATH (the fake folder first) and the store's location, for the program's environment.
    std::map<std::string, std::string> env() const;
    /// What the last copy stored; empty when nothing was copied.
    std::string text() const;
    void set_text(std::string_view text) const;

  private:
    std::filesystem::path bin_;
    std::filesystem::path store_;
};

struct TmuxOptions {
    int rows = 24;
    int columns = 80;
    /// Added to (or overriding) the program's environment.
    std::map<std::string, std::string> env;
    /// The program's working folder; the test's own when empty.
    std::string cwd;
    std::string term = "tmux-256color";
    /// Variables removed from the program's environment (TERM included, whatever `term` says).
    std::vector<std::string> unset;
};

class TmuxSession {
  public:
    using Screen = std::vector<std::string>;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DEFAULT_WAIT{15000};

    /// The tmux program on PATH, if any.
    static std::optional<std::string> tmux_path();

    /// Starts `binary args...` in a new pane of `options.rows` x `options.columns`, with a fresh
    /// VELMORA_CONFIG_DIR, the update check off and a UTF-8 locale.
    TmuxSession(const std::string& binary, const std::vector<std::string>& args,
                const TmuxOptions& options = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    /// Keys by tmux name ("C-s", "Escape", "Enter", "S-Right", "F1") or single characters.
    void keys(const std::vector<std::string>& names);
    /// Text typed as it is (`send-keys -l`).
    void type(std::string_view text);
    /// Raw bytes written to the program's terminal (`send-keys -H`), for sequences that no key
    /// name produces.
    void bytes(std::string_view raw);
    void resize(int rows, int columns);

    /// The visible rows, trailing blanks removed.
    Screen screen() const;
    /// The visible rows with their color escapes (`capture-pane -e`).
    std::string screen_with_colors() const;
    /// Everything the pane holds: the scrolled-off history and the visible rows.
    std::string transcript() const;

    /// Polls the screen until `accept` holds or `timeout` passes; the last screen seen is kept
    /// for the failure message.
    bool wait_for_screen(const std::function<bool(const Screen&)>& accept,
                         std::chrono::milliseconds timeout = DEFAULT_WAIT);
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = DEFAULT_WAIT);
    /// Waits until the last row reads exactly `text` (trailing blanks ignored).
    bool wait_for_last_row(std::string_view text, std::chrono::milliseconds timeout = DEFAULT_WAIT);
    /// Waits until the pane's program ended; its exit status, or nullopt on time-out or when a
    /// signal ended it.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = DEFAULT_WAIT);
    /// Whether the program still runs.
    bool running() const;
    /// Sends `signal` to the pane's program and waits (with a limit) until it is gone.
    void kill(int signal);

    /// The last screen a wait saw, joined by line breaks, for assertion messages.
    std::string last_screen() const;
    const std::filesystem::path& folder() const { return dir_.path(); }

  private:
    /// Runs one tmux command against this session's server; its standard output.
    std::string tmux(const std::vector<std::string>& args, bool check = true) const;

    TempDir dir_;
    std::string tmux_;
    std::string socket_;
    mutable Screen last_;
};

}  // namespace velmora::test
