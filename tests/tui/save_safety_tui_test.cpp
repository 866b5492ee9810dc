// Saves that cannot be completed leave the file as it was: a full disk and a read-only file
// system refuse the save with a message on the error line, the tool keeps running with the
// edit, and no temporary file is left; a symbolic link is saved through and stays a link.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "temp_dir.hpp"
#include "tmux_session.hpp"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// False on an empty screen; otherwise looks for the text anywhere in the bottom row, where the
// status line is drawn.
bool last_row_has(const TmuxSession::Screen& rows, const std::string& text) {
    return !rows.empty() && rows.back().find(text) != std::string::npos;
}

// Scans every row, since the error message may be drawn above the status line.
bool any_row_has(const TmuxSession::Screen& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

/// A small file system of its own (root only), unmounted at the end.
class SmallDisk {
  public:
    // Mounts a tmpfs of the given size at the path; a failed mount leaves mounted_ false so the
    // test can skip rather than fail.
    SmallDisk(const fs::path& where, const char* size) : where_(where) {
        fs::create_directories(where_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    // MNT_DETACH unmounts lazily, so the call succeeds even while something still holds the mount.
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    // Copying is deleted because two owners would both unmount the same path.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Remounts the same tmpfs read-only; files written before this call stay readable.
    bool make_read_only() {
        return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path where_;
    bool mounted_ = false;
};

class SaveSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_path()) GTEST_SKIP() << "tmux is not installed";
    }

    // Starts the tool in the temp directory and waits until the status line shows the help hint;
    // EXPECT rather than ASSERT lets the session be returned and inspected even when the wait
    // times out.
    std::unique_ptr<TmuxSession> open(const std::string& option, const std::string& path) {
        TmuxOptions options;
        options.cwd = dir_.path().string();
        auto s =
            std::make_unique<TmuxSession>(VLX_BIN, std::vector<std::string>{option, path}, options);
        EXPECT_TRUE(s->wait_for_screen([](const auto& rows) {
            return last_row_has(rows, "| Help: F1 |");
        })) << s->last_screen();
        return s;
    }

    /// Quits a tool that holds an unsaved edit without saving it.
    static void quit_without_saving(TmuxSession& s) {
        s.keys({"C-q"});
        ASSERT_TRUE(s.wait_for_text("Save changes? [y]es, [n]o; Abort? ESC")) << s.last_screen();
        // Answering n at the save prompt must end the tool with status 0 and leave the file as it
        // was.
        s.keys({"n"});
        EXPECT_EQ(s.wait_exit(), std::optional<int>(0)) << s.transcript();
    }

    TempDir dir_;
};

TEST_F(SaveSafety, FullDiskKeepsTheFileWholeAndTheEdit) {
    const fs::path disk = dir_.path() / "disk";
    SmallDisk small(disk, "64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here (not root)";
    // Each line is 61 bytes, so the loop stops at 591 lines, 36051 bytes; the file and a full copy
    // need 72102 bytes, more than the 64k disk holds.
    std::string text;
    while (text.size() < 36000) text += std::string(60, 'x') + "\n";
    // the temporary copy of the file does not fit beside it
    const fs::path path = disk / "big.txt";
    std::ofstream(path, std::ios::binary) << text;
    struct Tool {
        const char* option;
        const char* edit;
        std::string message;
    };
    // Each entry gives the option that picks the tool, the edit typed before saving and the error
    // expected on screen; the second message names the file's full path.
    const Tool tools[] = {
        {"-!", "y", "Not all bytes could be written to the file."},
        {"-#", "4", "[Errno 28] No space left on device: '" + path.string() + "'"},
    };
    // The tools run one after another on the same file, so each round also checks that the round
    // before left it byte for byte unchanged.
    for (const Tool& tool : tools) {
        auto s = open(tool.option, path.string());
        s->type(tool.edit);
        s->keys({"C-s"});
        EXPECT_TRUE(s->wait_for_screen([&](const auto& rows) {
            return any_row_has(rows, tool.message) && last_row_has(rows, "NOT Saved!");
        })) << tool.option
            << "\n"
            << s->last_screen();
        EXPECT_TRUE(s->running()) << tool.option;
        EXPECT_TRUE(read_bytes(path) == text) << tool.option << ": the file changed";
        // Only big.txt may remain, so the failed save left no temporary file on the disk.
        EXPECT_EQ(names_in(disk), std::vector<std::string>{"big.txt"}) << tool.option;
        quit_without_saving(*s);
        EXPECT_TRUE(read_bytes(path) == text) << tool.option;
    }
}

TEST_F(SaveSafety, ReadOnlyFileSystemRefusesTheSaveAndKeepsTheToolRunning) {
    const fs::path disk = dir_.path() / "disk";
    SmallDisk small(disk, "64k");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here (not root)";
    const fs::path path = disk / "notes.txt";
    std::ofstream(path, std::ios::binary) << "notes\n";
    // The file is written first, since nothing can be created after the remount.
    ASSERT_TRUE(small.make_read_only());
    auto s = open("-!", path.string());
    s->type("y");
    s->keys({"C-s"});
    EXPECT_TRUE(s->wait_for_screen([&](const auto& rows) {
        return any_row_has(rows, "[Errno 30] Read-only file system: '" + path.string() + "'") &&
               last_row_has(rows, "NOT Saved!");
    })) << s->last_screen();
    EXPECT_TRUE(s->running());
    quit_without_saving(*s);
    EXPECT_EQ(read_bytes(path), "notes\n");
}

TEST_F(SaveSafety, SymbolicLinkIsSavedThroughAndStaysALink) {
    const fs::path target = dir_.path() / "target.txt";
    std::ofstream(target, std::ios::binary) << "first\n";
    // Mode 0640 is set here so the check at the end can show the save kept the target's
    // permissions.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link target is relative, so it resolves inside the temp directory.
    fs::create_symlink("target.txt", dir_.path() / "link.txt");
    auto s = open("-!", (dir_.path() / "link.txt").string());
    s->type("new ");
    s->keys({"C-s"});
    ASSERT_TRUE(s->wait_for_screen([](const auto& rows) { return last_row_has(rows, "| Saved!"); }))
        << s->last_screen();
    s->keys({"C-q"});
    EXPECT_EQ(s->wait_exit(), std::optional<int>(0)) << s->transcript();
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.txt"));
    EXPECT_EQ(read_bytes(target), "new first\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Exactly the link and its target remain: no temporary file is left and the link was not
    // replaced by a plain file.
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"link.txt", "target.txt"}));
}

}  // namespace
}  // namespace velmora::test
