/*
 * Runs git as a child process to find a file's repository root, list the commits that touched the
 * file, and read its bytes at a commit. Each public call first resolves the root with rev-parse
 * from the file's directory. It then runs log or show in that root with the file's path relative
 * to it. A process-wide flag is set when log or show fails, and repo_root checks it, so after one
 * failure every later call throws without starting git.
 */
#include "service/git/git_helper.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "domain/errors.hpp"
#include "service/io/subprocess.hpp"
#include "service/text/encoding.hpp"
#include "service/text/line_split.hpp"

namespace velmora {

namespace {

namespace fs = std::filesystem;

// Shared by all calls. Only fail_command sets it, and set_git_cmd_failed can clear it.
bool g_git_cmd_failed = false;

/// Long enough for the history of a big repository, short enough that a hanging git ends.
constexpr int GIT_TIMEOUT_MS = 60000;

std::string_view strip(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

// Prepends the program name to form the argument vector. Only a failed start throws here, with the
// errno and its message; a non-zero exit is returned for the caller to judge.
ProcessResult run_git(std::vector<std::string> args, const std::string& cwd) {
    args.insert(args.begin(), "git");
    ProcessOptions options;
    options.timeout_ms = GIT_TIMEOUT_MS;
    options.cwd = cwd;
    ProcessResult result = run_process(args, options);
    if (!result.started) {
        throw VelmoraError("OSError", "[Errno " + std::to_string(result.spawn_error) + "] " +
                                          std::strerror(result.spawn_error) + ": 'git'");
    }
    return result;
}

void check_not_failed() {
    if (g_git_cmd_failed) {
        throw VelmoraError("OSError", "git command previously failed, skipping git operations");
    }
}

[[noreturn]] void fail_command() {
    g_git_cmd_failed = true;
    throw VelmoraError("OSError", "git command failed, skipping git operations");
}

std::string repo_root(const std::string& path) {
    check_not_failed();
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent, so git runs in the current directory.
    std::string directory = parent.empty() ? fs::current_path().string() : parent.string();
    ProcessResult result = run_git({"rev-parse", "--show-toplevel"}, directory);
    // Git prints the root's bytes as the file system has them; invalid UTF-8 is replaced.
    std::string root(strip(decode(result.output, "utf-8", ErrorMode::REPLACE)));
    if (root.empty()) {
        throw VelmoraError("OSError", "not a git repository (or any of the parent directories)");
    }
    return root;
}

std::string relative_to(const std::string& path, const std::string& root) {
    std::error_code error;
    // weakly_canonical resolves the existing part of each path so that both sides compare in the
    // same form. On error the plain absolute path, or the root as given, is used.
    fs::path absolute = fs::weakly_canonical(fs::absolute(path), error);
    if (error) absolute = fs::absolute(path);
    fs::path canonical_root = fs::weakly_canonical(root, error);
    if (error) canonical_root = root;
    // generic_string gives forward slashes, the separator git pathspecs use.
    return absolute.lexically_relative(canonical_root).generic_string();
}

}  // namespace

namespace GitHelper {

bool git_cmd_failed() { return g_git_cmd_failed; }
void set_git_cmd_failed(bool failed) { g_git_cmd_failed = failed; }

std::vector<CommitRecord> parse_git_history(std::string_view output,
                                            const std::string& relative_path) {
    std::vector<std::string_view> lines = split_lines(output);
    std::vector<CommitRecord> records;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Blank lines and lines with no bar, such as most status lines, are not taken as record
        // heads.
        if (strip(line).empty() || line.find('|') == std::string_view::npos) continue;
        // Hash, date and author never hold "|"; the subject keeps everything after them.
        std::string_view fields[4];
        std::size_t count = 0;
        std::string_view rest = line;
        while (count < 3) {
            std::size_t bar = rest.find('|');
            if (bar == std::string_view::npos) break;
            fields[count++] = rest.substr(0, bar);
            rest = rest.substr(bar + 1);
        }
        // A head needs three bars and a 40-character first field, or it is skipped. Example:
        // "H|D|A|fix a|b", where H has 40 characters, gives the subject "fix a|b".
        if (count != 3 || fields[0].size() != 40) continue;
        fields[3] = rest;
        CommitRecord record{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                            std::string(fields[3]), relative_path};
        // A non-blank line after a head is read as its status line, and the last tab-separated
        // field replaces relative_path. i is not advanced, so that line is also tried as a head
        // and skipped for lacking bars or a 40-character hash.
        if (i + 1 < lines.size() && !strip(lines[i + 1]).empty()) {
            std::string_view status = lines[i + 1];
            std::size_t tab = status.find('\t');
            if (tab != std::string_view::npos) {
                // "M\tpath", "D\tpath", and for renames and copies "R080\told\tnew": the path at
                // this commit is the last field.
                record.file_path = std::string(status.substr(status.rfind('\t') + 1));
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<CommitRecord> get_git_file_history(const std::string& path) {
    std::string root = repo_root(path);
    std::string relative = relative_to(path, root);
    ProcessResult result = run_git(
        {"log", "--follow", "--name-status", "--pretty=format:%H|%ai|%an|%s", "--", relative},
        root);
    // A failed log sets the shared flag, so later calls stop in check_not_failed.
    if (!result.ok()) fail_command();
    return parse_git_history(decode(result.output, "utf-8", ErrorMode::REPLACE), relative);
}

std::string get_git_file_bytes_at_commit(const std::string& path, const CommitRecord& commit) {
    std::string root = repo_root(path);
    // A record's own path follows renames; a record with no path uses the file's current relative
    // path.
    std::string target = commit.file_path.empty() ? relative_to(path, root) : commit.file_path;
    // "HASH:PATH" names the file at that commit, and its bytes are returned without decoding.
    ProcessResult result = run_git({"show", commit.hash + ":" + target}, root);
    if (!result.ok()) fail_command();
    return std::move(result.output);
}

}  // namespace GitHelper

}  // namespace velmora
