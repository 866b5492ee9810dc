#pragma once
// The file panel's view of git: the repository a file lies in, the commits that changed the file
// and its content at one of them. The `git` program runs as a child process with an argument
// vector, in the repository's root, its output captured.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// One commit of a file's history, as `git log` lists it. A record that holds only a hash stands
/// for a commit named by its hash alone.
struct CommitRecord {
    std::string hash;
    std::string date;  ///< the author date as git prints it ("2024-01-05 13:45:07 +0100")
    std::string author;
    std::string message;
    /// The file's path at that commit, relative to the repository root (it changes with renames).
    std::string file_path;
    bool operator==(const CommitRecord&) const = default;
    /// Whether only the hash is known.
    bool hash_only() const { return date.empty() && author.empty() && message.empty(); }
};

namespace GitHelper {

/// Set after a failed `git log` or `git show`: every later git operation of the process fails at
/// once, so that a broken repository costs one failure, not one per key.
bool git_cmd_failed();
void set_git_cmd_failed(bool failed);

/// The commits that changed `path`, newest first; OSError when the file is in no repository or
/// git fails.
std::vector<CommitRecord> get_git_file_history(const std::string& path);
/// The file's bytes at `commit`; OSError on failure.
std::string get_git_file_bytes_at_commit(const std::string& path, const CommitRecord& commit);

/// The records of `git log --name-status --pretty=format:%H|%ai|%an|%s` output; `relative_path`
/// is the path of commits whose status line does not name it.
std::vector<CommitRecord> parse_git_history(std::string_view output,
                                            const std::string& relative_path);

}  // namespace GitHelper

}  // namespace velmora
