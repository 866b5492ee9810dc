// A save killed with SIGKILL at any point leaves the old content or the new one, whole, and the
// temporary file that a killed save leaves behind is removed by the next save of the same file.
// Each save runs in a child process that kills itself at one point of the save.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "service/io/io_posix.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_bytes;

enum class KillAt { BEFORE_WRITING, HALF_WRITTEN, WRITTEN, RENAMED };

/// Saves `content` over `path` in a child process that kills itself at `point`; true when the
/// child died of SIGKILL there.
bool save_killed(const std::string& path, const std::string& content, KillAt point) {
    const pid_t child = ::fork();
    if (child == 0) {
        io_posix::save_step_hook() = [point](io_posix::SaveStep step) {
            if ((point == KillAt::BEFORE_WRITING &&
                 step == io_posix::SaveStep::TEMPORARY_CREATED) ||
                (point == KillAt::WRITTEN && step == io_posix::SaveStep::CONTENT_WRITTEN) ||
                (point == KillAt::RENAMED && step == io_posix::SaveStep::RENAMED))
                ::raise(SIGKILL);
        };
        io_posix::replace_file_content(
            path,
            [&](const std::function<void(std::string_view)>& write) {
                const std::string_view text = content;
                write(text.substr(0, text.size() / 2));
                if (point == KillAt::HALF_WRITTEN) ::raise(SIGKILL);
                write(text.substr(text.size() / 2));
            },
            io_posix::ReplaceOptions{});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(CrashSafeSave, KilledSaveLeavesOldOrNewContentWholeAndTheNextSaveCleansUp) {
    // several megabytes, so that the writes take many system calls
    std::string old_content, new_content;
    for (int i = 0; old_content.size() < (4u << 20); ++i) {
        old_content += "old line " + std::to_string(i) + "\n";
        new_content += "new line " + std::to_string(i) + " changed\n";
    }
    const struct {
        const char* name;
        KillAt point;
        bool renamed;
    } cases[] = {
        {"before writing", KillAt::BEFORE_WRITING, false},
        {"half written", KillAt::HALF_WRITTEN, false},
        {"written, before the rename", KillAt::WRITTEN, false},
        {"after the rename", KillAt::RENAMED, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = dir.write("data.txt", old_content);
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        ASSERT_TRUE(save_killed(path, new_content, c.point)) << c.name;
        const std::string after = read_bytes(path);
        EXPECT_TRUE(after == (c.renamed ? new_content : old_content)) << c.name;
        // a save killed before its rename leaves its temporary file behind
        EXPECT_EQ(names_in(dir.path()).size(), c.renamed ? 1u : 2u) << c.name;

        // the next save replaces the file and removes what the killed one left
        io_posix::replace_file_content(path, "saved again\n", "");
        EXPECT_EQ(read_bytes(path), "saved again\n") << c.name;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"data.txt"}) << c.name;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << c.name;
    }
}

TEST(CrashSafeSave, TemporariesOfRunningProcessesAndOtherNamesStay) {
    test::TempDir dir;
    const std::string path = dir.write("data.txt", "old\n");
    // this process runs: its save may be under way; the others are not ours to remove
    const std::vector<std::string> kept = {
        ".data.txt.vlx-" + std::to_string(::getpid()) + "-abcdef",
        ".data.txt.vlx-abcdef",
        ".data.txt.vlx-x1-abcdef",
        ".other.txt.vlx-999999999-abcdef",
        "data.txt.vlx-999999999-abcdef",
    };
    for (const std::string& name : kept) dir.write(name, "keep");
    io_posix::replace_file_content(path, "new\n", "");
    std::vector<std::string> expected = kept;
    expected.push_back("data.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
}

}  // namespace
}  // namespace velmora
