/*
 * Checks the archive listing and the zip directory reader. Tar and zip archives are built by the
 * system's own tools, and display_archive must print a header line and a size table on standard
 * error and return true. Damaged, cut or non-archive files must return false and print nothing.
 * The ZipDirectory test builds a minimal archive by hand to check an empty archive, an archive
 * comment and data placed before the archive. Tests skip when a program they need is absent.
 */
#include "service/archive/archive_viewer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "service/report/file_stats.hpp"
#include "service/status/logger.hpp"
#include "service/archive/zip_directory.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// Asks the shell's command -v whether the program can be found; a zero exit status means yes.
bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct Listing {
    bool listed;
    std::string log;
};

// Captures everything display_archive writes to standard error during the call, so the table can
// be compared as text; sizes are formatted by _convert_size.
Listing list(const std::string& path) {
    ::testing::internal::CaptureStderr();
    bool listed = display_archive(path, _convert_size);
    return {listed, ::testing::internal::GetCapturedStderr()};
}

// A folder with two members, built fresh for each archive.
class ArchiveTest : public ::testing::Test {
  protected:
    // readme.txt has 1536 bytes, shown as 1.5 KB (1536 / 1024), and docs/a is empty, so the size
    // column holds both a scaled and a zero value.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "src" / "docs");
        dir.write("src/readme.txt", std::string(1536, 'r'));
        dir.write("src/docs/a", "");
    }
    // Runs the command in the temp directory with its output thrown away and returns the raw
    // std::system status, so 0 means success.
    int run(const std::string& command) {
        return std::system(
            ("cd '" + dir.path().string() + "' && " + command + " >/dev/null 2>&1").c_str());
    }
    velmora::test::TempDir dir;
};

TEST_F(ArchiveTest, ListsTarArchivesPlainAndCompressed) {
    if (!have("tar")) GTEST_SKIP() << "tar is not available";
    struct Case {
        const char* flag;
        const char* name;
        const char* needs;
    } cases[] = {{"", "plain.tar", "tar"},
                 {"z", "g.tar.gz", "gzip"},
                 {"j", "b.tar.bz2", "bzip2"},
                 {"J", "x.tar.xz", "xz"}};
    for (const auto& c : cases) {
        // Only a case whose compressor is missing is skipped; the other cases still run.
        if (!have(c.needs)) continue;
        // -C src stores the members without the src/ prefix, giving the names readme.txt, docs and
        // docs/a in the listing.
        ASSERT_EQ(run(std::string("tar c") + c.flag + "f " + c.name + " -C src readme.txt docs"),
                  0);
        Listing result = list(dir.file(c.name));
        EXPECT_TRUE(result.listed) << c.name;
        EXPECT_EQ(
            result.log,
            "The file '" + dir.file(c.name) +
                "' has been detected to be a tar-file. The archive contains the following files:\n"
                "FileName   FileSize\n"
                "readme.txt   1.5 KB\n"
                "docs           0  B\n"
                "docs/a         0  B\n")
            << c.name;
    }
}

TEST_F(ArchiveTest, ListsZipArchivesWithCompressedSizes) {
    if (!have("zip")) GTEST_SKIP() << "zip is not available";
    ASSERT_EQ(run("cd src && zip -q -r ../a.zip readme.txt docs"), 0);
    auto members = read_zip_members(dir.file("a.zip"));
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].name, "readme.txt");
    EXPECT_EQ((*members)[0].file_size, 1536u);
    // The compressed size depends on the zip program, so the expected text is built from the value
    // read back and right-aligned under the 18-character CompressedFileSize header.
    const std::string compressed =
        _convert_size(static_cast<long long>((*members)[0].compressed_size));
    EXPECT_EQ((*members)[1].name, "docs/");
    Listing result = list(dir.file("a.zip"));
    EXPECT_TRUE(result.listed);
    // Short member names: the header texts decide the column widths.
    std::string expected =
        "The file '" + dir.file("a.zip") +
        "' has been detected to be a zip-file. The archive contains the following files:\n"
        "FileName   FileSize CompressedFileSize\n"
        "readme.txt   1.5 KB " +
        std::string(18 - compressed.size(), ' ') + compressed +
        "\n"
        "docs/          0  B               0  B\n"
        "docs/a         0  B               0  B\n";
    EXPECT_EQ(result.log, expected);
}

TEST_F(ArchiveTest, DamagedArchivesAndOtherFilesAreNotListed) {
    if (!have("tar") || !have("zip") || !have("gzip")) GTEST_SKIP() << "tar, gzip or zip missing";
    // 256 KiB of random data, so cutting each archive by half, to 1000 bytes or by its last 30
    // bytes lands inside member data or the directory.
    ASSERT_EQ(run("dd if=/dev/urandom of=src/big bs=65536 count=4"), 0);
    ASSERT_EQ(
        run("tar czf full.tar.gz -C src big readme.txt && tar cf full.tar -C src big readme.txt"),
        0);
    ASSERT_EQ(run("cd src && zip -q ../full.zip big readme.txt"), 0);
    const std::string gz = dir.read("full.tar.gz");
    const std::string tar = dir.read("full.tar");
    const std::string zip = dir.read("full.zip");
    // Half a gzip stream, a tar cut inside its first member, a zip missing its last 30 bytes, a
    // zip whose trailing 22 bytes are replaced by an end record with 0xff fields, plain text, an
    // empty file, bytes from inside a compressed stream and a path never written.
    const std::string cases[] = {
        dir.write("cut.tar.gz", gz.substr(0, gz.size() / 2)),
        dir.write("cut.tar", tar.substr(0, 1000)),
        dir.write("cut.zip", zip.substr(0, zip.size() - 30)),
        dir.write("bad.zip", zip.substr(0, zip.size() - 22) + std::string("PK\x05\x06", 4) +
                                 std::string(18, '\xff')),
        dir.write("text.txt", "just some text\n"),
        dir.write("empty", ""),
        dir.write("random.bin", gz.substr(100, 5000)),
        dir.file("missing"),
    };
    for (const auto& path : cases) {
        Listing result = list(path);
        EXPECT_FALSE(result.listed) << path;
        EXPECT_EQ(result.log, "") << path;
    }
}

TEST(ZipDirectory, EmptyArchiveAndCommentAndPrefix) {
    velmora::test::TempDir dir;
    // An end record whose counts and offsets are all zero must read as a valid archive with no
    // members, not as a failure.
    const std::string empty_eocd = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    auto members = read_zip_members(dir.write("empty.zip", empty_eocd));
    ASSERT_TRUE(members.has_value());
    EXPECT_TRUE(members->empty());
    // One stored member, hand-built, with an archive comment and data prepended.
    std::string name = "n.txt";
    std::string local = std::string("PK\x03\x04", 4) + std::string(22, '\0') +
                        std::string("\x05\x00\x00\x00", 4) + name + "hello";
    std::string central = std::string("PK\x01\x02", 4) + std::string(12, '\0') +
                          std::string("\0\0\0\0", 4) +  // crc (not checked)
                          std::string("\x05\0\0\0", 4) + std::string("\x05\0\0\0", 4) +
                          std::string("\x05\0\0\0\0\0", 6) + std::string(12, '\0') + name;
    std::string eocd =
        std::string("PK\x05\x06", 4) + std::string(4, '\0') + std::string("\x01\0\x01\0", 4);
    // Writes v as four little-endian bytes, the byte order ZIP uses for its sizes and offsets.
    auto le32 = [](std::size_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // The end record then gets the central directory's size, its offset, which is local.size()
    // because it follows the single local entry, and the comment abc with its length.
    eocd += le32(central.size()) + le32(local.size()) + std::string("\x03\0", 2) + "abc";
    // With the shell-script prefix the recorded offset no longer matches the central directory's
    // real position, yet the member must still be read the same way.
    for (const std::string& prefix : {std::string(), std::string("#!/bin/sh\nexit 0\n")}) {
        members = read_zip_members(dir.write("one.zip", prefix + local + central + eocd));
        ASSERT_TRUE(members.has_value());
        ASSERT_EQ(members->size(), 1u);
        EXPECT_EQ((*members)[0].name, "n.txt");
        EXPECT_EQ((*members)[0].file_size, 5u);
        EXPECT_EQ((*members)[0].compressed_size, 5u);
    }
}

}  // namespace
}  // namespace velmora
