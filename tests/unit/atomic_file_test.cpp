/*
 * Runs write_file_atomically on real files inside a temporary directory. It replaces content and
 * keeps the mode bits, and creates new files under the current umask. It writes through symbolic
 * links, including dangling ones, and leaves the link in place. When the directory is read-only or
 * the path names a directory, the call must fail and leave the target as it was. A falsy returned
 * error code means success, and file_count shows that no temporary file is left behind.
 */
#include "persistence/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Counts the entries directly inside dir, to prove nothing besides the target remains after a
// write.
std::size_t file_count(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask keeps only the permission bits, including setuid, setgid and sticky, and drops the
    // file-type bits that stat also puts in st_mode.
    return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesContentAndKeepsPermissions) {
    test::TempDir dir;
    std::string target = dir.write("vlx.config", "old content that is longer\n");
    ::chmod(target.c_str(), 0640);
    ASSERT_FALSE(write_file_atomically(target, "new\n"));
    EXPECT_EQ(dir.read("vlx.config"), "new\n");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(file_count(dir.path()), 1u);  // no temporary file left
}

TEST(AtomicFile, CreatesANewFileWithUmaskPermissions) {
    test::TempDir dir;
    // The umask is fixed for the call and restored at once. The expected 0644 is what 0666 masked
    // by 022 gives.
    mode_t old = ::umask(022);
    auto ec = write_file_atomically(dir.file("fresh"), "x");
    ::umask(old);
    ASSERT_FALSE(ec);
    EXPECT_EQ(dir.read("fresh"), "x");
    EXPECT_EQ(mode_of(dir.file("fresh")), 0644u);
}

TEST(AtomicFile, FollowsASymbolicLinkAndKeepsIt) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    std::string real = dir.write("real/vlx.config", "old");
    fs::create_symlink(real, dir.path() / "link");
    ASSERT_FALSE(write_file_atomically(dir.path() / "link", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(dir.read("real/vlx.config"), "new");
}

TEST(AtomicFile, ALinkToAFileNotYetThereCreatesItAndStaysALink) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "dotfiles");
    // The link target is relative and does not exist yet, so the write has to create
    // dotfiles/vlx.config through the link.
    fs::create_symlink("dotfiles/vlx.config", dir.path() / "vlx.config");
    ASSERT_FALSE(write_file_atomically(dir.path() / "vlx.config", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "vlx.config"));
    EXPECT_EQ(dir.read("dotfiles/vlx.config"), "new");
}

TEST(AtomicFile, FailureLeavesTheTargetUntouched) {
    // The super-user can write into a 0555 directory, so the expected failure would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    test::TempDir dir;
    fs::create_directory(dir.path() / "ro");
    std::string target = dir.write("ro/vlx.config", "precious\n");
    ::chmod((dir.path() / "ro").c_str(), 0555);
    auto ec = write_file_atomically(target, "new");
    ::chmod((dir.path() / "ro").c_str(), 0755);
    EXPECT_TRUE(ec);
    EXPECT_EQ(dir.read("ro/vlx.config"), "precious\n");
    // The failed write must not leave a temporary file in the read-only directory, so only the
    // original entry remains.
    EXPECT_EQ(file_count(dir.path() / "ro"), 1u);
}

TEST(AtomicFile, ADirectoryInThePlaceOfTheFileIsAFailure) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "vlx.config");
    EXPECT_TRUE(write_file_atomically(dir.path() / "vlx.config", "x"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "vlx.config"));
}

}  // namespace
}  // namespace velmora
