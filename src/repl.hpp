#pragma once
// vlxs: every typed or piped line runs through the transformation chain as a one-line content;
// lines starting with "!" are commands that change the active options between lines.

#include <chrono>
#include <string>
#include <vector>

#include "app_context.hpp"

namespace velmora {

class ReplCommandHandler {
public:
    explicit ReplCommandHandler(AppContext& ctx);
    /// Runs the line when it is a command; false when it is content.
    bool exec(const std::string& line);
    bool exit_repl() const { return exit_repl_; }
    const std::string& last_cmd() const { return last_cmd_; }

private:
    void refresh_colors();
    void command_help();
    void command_add(const std::vector<std::string>& words);
    void command_del(const std::vector<std::string>& words);
    void command_clear();
    void command_see();
    void command_vlx();
    void print_line(const std::string& text);

    AppContext& ctx_;
    std::chrono::steady_clock::time_point start_;
    std::string last_cmd_;
    bool exit_repl_ = false;
};

/// What "!help" prints: the commands of the REPL, a line each.
const std::vector<std::string>& repl_command_help();

/// The REPL loop; returns at end of input or after "!exit".
void repl_main(AppContext& ctx);

}  // namespace velmora
