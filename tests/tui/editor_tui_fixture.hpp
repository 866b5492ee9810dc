#pragma once
// The text editor in tmux: a test folder, `vlx -!` started there, and the texts the editor's
// screen shows (status line, questions).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {

namespace fs = std::filesystem;

constexpr int LAST_ROW = 23;   // of the default 24-row window
constexpr int ERROR_ROW = 22;  // the row above the status line

/// The status line of an 80-column screen. A name too long for it keeps its end after
/// "File: ..." (the temporary folder's path may be long).
inline std::string status(const std::string& name, int ln, int col, bool saved) {
    const int columns = 80;
    std::string rest = "| Help: F1 | Ln " + std::to_string(ln) + ", Col " + std::to_string(col) +
                       " | " + (saved ? "" : "NOT ") + "Saved!";
    std::string full = "File: " + name + " " + rest;
    if (static_cast<int>(full.size()) <= columns) return full;
    int n = columns - (static_cast<int>(full.size() - name.size()) + 3);
    return "File: ..." + (n > 0 ? name.substr(name.size() - static_cast<std::size_t>(n)) : "") +
           " " + rest;
}

inline const std::string QUIT_QUESTION = "Save changes? [y]es, [n]o; Abort? ESC";
inline const std::string RECOVERY_QUESTION = "Do you want to save the changes? [Y/N]";

inline std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

inline std::string row_of(const TmuxSession::Screen& screen, int row) {
    return row >= 0 && row < static_cast<int>(screen.size()) ? screen[row] : std::string();
}

inline TmuxOptions with_env(std::map<std::string, std::string> env) {
    TmuxOptions options;
    options.env = std::move(env);
    return options;
}

inline TmuxOptions with_rows(int rows) {
    TmuxOptions options;
    options.rows = rows;
    return options;
}

class EditorTui : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_path()) GTEST_SKIP() << "tmux is not installed";
    }

    /// `vlx -! words...`, started in the test folder.
    std::unique_ptr<TmuxSession> edit(const std::vector<std::string>& words,
                                      TmuxOptions options = {}) {
        std::vector<std::string> args{"-!"};
        args.insert(args.end(), words.begin(), words.end());
        options.cwd = dir.path().string();
        return std::make_unique<TmuxSession>(VLX_BIN, args, options);
    }

    /// How the status line names an existing file of the test folder: its absolute path.
    std::string shown(const std::string& name) const { return (dir.path() / name).string(); }

    /// A file of the test folder, aged so that any rewrite shows in its mtime.
    fs::path file(const std::string& name, std::string_view content) {
        dir.write(name, content);
        dir.age(name);
        return dir.path() / name;
    }

    TempDir dir;
};

#define WAIT_LAST_ROW(session, text)                                                          \
    ASSERT_TRUE((session).wait_for_last_row(text)) << "expected last row: " << (text) << "\n" \
                                                   << (session).last_screen()

}  // namespace velmora::test
