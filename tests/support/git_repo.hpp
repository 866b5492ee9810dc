#pragma once
// A small git repository in a temporary folder, made with the real `git` program: fixed author,
// committer and dates, and no user or system configuration, so that hashes and history lines are
// the same on every machine. The variables stay set while the object lives, so that a `vlx`
// started meanwhile sees the same repository the same way.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "env_guard.hpp"
#include "service/io/subprocess.hpp"
#include "temp_dir.hpp"

namespace velmora::test {

class GitRepo {
  public:
    GitRepo() {
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"GIT_AUTHOR_NAME", "Ann Author"},
                 {"GIT_AUTHOR_EMAIL", "ann@example.org"},
                 {"GIT_COMMITTER_NAME", "Ann Author"},
                 {"GIT_COMMITTER_EMAIL", "ann@example.org"},
                 {"GIT_CONFIG_GLOBAL", "/dev/null"},
                 {"GIT_CONFIG_NOSYSTEM", "1"}}) {
            env_.push_back(std::make_unique<EnvGuard>(name, value));
        }
        git({"init", "-q", "-b", "main"});
    }

    static bool available() { return find_program("git").has_value(); }

    std::string write(const std::string& name, std::string_view content) const {
        return dir.write(name, content);
    }
    /// Stages everything and commits with `date` as author and committer date ("2024-01-05
    /// 10:00:00 +0100"); the new commit's hash.
    std::string commit(const std::string& message, const std::string& date) {
        EnvGuard author("GIT_AUTHOR_DATE", date);
        EnvGuard committer("GIT_COMMITTER_DATE", date);
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
        std::string hash = git({"rev-parse", "HEAD"});
        return hash.substr(0, 40);
    }
    /// Runs git in the repository; its output. Throws when git fails.
    std::string git(std::vector<std::string> args) const {
        args.insert(args.begin(), "git");
        ProcessOptions options;
        options.cwd = dir.path().string();
        ProcessResult result = run_process(args, options);
        if (!result.ok()) throw std::runtime_error("git failed: " + args[1]);
        return result.output;
    }

    TempDir dir;

  private:
    std::vector<std::unique_ptr<EnvGuard>> env_;
};

}  // namespace velmora::test
