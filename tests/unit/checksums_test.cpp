/*
 * Tests checksum computation against independent tools. Files of chosen sizes are written with
 * seeded random bytes, and md5sum, sha1sum, sha256sum, sha512sum and Python's zlib.crc32 each run
 * once over all of them. Their digests are compared per file with compute_checksums on the path
 * and with compute_checksums_of on the bytes read back. Further tests pin the known empty-input
 * digests and the CRC-32 check value. They also pin the labelled, colored block from
 * get_checksum_from_file, its error-kind text for a missing file or a directory, and the messages
 * of load_crypto_api when a library or a function cannot be loaded.
 */
#include "service/report/checksums.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "service/report/crypto_library.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// Runs a shell command and returns everything it wrote to standard output. It reads until fread
// returns 0 and returns "" when popen itself fails.
std::string run_command(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

std::string first_word(const std::string& text) {
    // Cuts at the first space or newline. With neither, find_first_of gives npos and substr keeps
    // the whole text.
    return text.substr(0, text.find_first_of(" \n"));
}

// `command -v` exits with 0 only when the shell finds the program, and its output is discarded.
bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The file name is derived from the size, so a file can be read back by size: 65536 gives
// "f65536".
std::string name_of(std::size_t size) { return std::string("f").append(std::to_string(size)); }

// The generator is seeded from the size, so each file's content is the same on every run. Each
// byte is the low 8 bits of one mt19937 draw.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// One line per file from a tool that prints "digest  name" lines: the digests in order.
std::vector<std::string> digests_of(const std::string& command) {
    std::vector<std::string> digests;
    // Every line of tool output contributes its first word, the digest, in the order the files
    // were named.
    std::istringstream lines(run_command(command));
    std::string line;
    while (std::getline(lines, line)) digests.push_back(first_word(line));
    return digests;
}

// Sizes around the 65536-byte block and the chunk the threads share, and files large enough
// for the two-thread path. Each tool runs once over all files.
TEST(Checksums, MatchTheStandardToolsForEveryBlockBoundary) {
    for (const char* tool : {"md5sum", "sha1sum", "sha256sum", "sha512sum", "python3"}) {
        if (!have(tool)) GTEST_SKIP() << tool << " is not available; skipping the comparison";
    }
    velmora::test::TempDir dir;
    // The sizes include 0 (empty), one byte on each side of 65536 and of 1048576, and larger sizes
    // that are not multiples of either, so both full and partial final blocks are hashed.
    const std::size_t sizes[] = {0,           1,
                                 65535,       65536,
                                 65537,       1048576,
                                 1048577,     3 * 1048576 + 17,
                                 4 * 1048576, 9 * 1048576 + 65536 + 5};
    std::vector<std::string> paths;
    std::string joined;
    for (std::size_t size : sizes) {
        paths.push_back(dir.write(name_of(size), random_bytes(size, static_cast<unsigned>(size))));
        // Each path is appended after a space, so prefixing a tool name gives a complete command
        // such as "md5sum <path> <path> ...".
        joined.append(1, ' ').append(paths.back());
    }
    const auto md5 = digests_of("md5sum" + joined);
    const auto sha1 = digests_of("sha1sum" + joined);
    const auto sha256 = digests_of("sha256sum" + joined);
    const auto sha512 = digests_of("sha512sum" + joined);
    // The script prints each CRC as eight uppercase hex digits, the form compute_checksums
    // reports, for example "00000000" for the empty file.
    const auto crc = digests_of(
        "python3 -c \"import zlib,sys\nfor p in sys.argv[1:]: print('%08X' % "
        "zlib.crc32(open(p,'rb').read()))\"" +
        joined);
    // The counts must match the number of files so that index i refers to the same file in every
    // digest list.
    ASSERT_EQ(md5.size(), paths.size());
    ASSERT_EQ(crc.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto sums = compute_checksums(paths[i]);
        ASSERT_TRUE(sums.has_value()) << sizes[i];
        EXPECT_EQ(sums->md5, md5[i]) << sizes[i];
        EXPECT_EQ(sums->sha1, sha1[i]) << sizes[i];
        EXPECT_EQ(sums->sha256, sha256[i]) << sizes[i];
        EXPECT_EQ(sums->sha512, sha512[i]) << sizes[i];
        EXPECT_EQ(sums->crc32, crc[i]) << sizes[i];
        // The path-based and the in-memory computation must agree field for field on the same
        // bytes.
        EXPECT_EQ(*sums, compute_checksums_of(dir.read(name_of(sizes[i])))) << sizes[i];
    }
}

TEST(Checksums, EmptyInputHasTheKnownDigests) {
    Checksums sums = compute_checksums_of("");
    EXPECT_EQ(sums.crc32, "00000000");
    EXPECT_EQ(sums.md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sums.sha1, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sums.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // "123456789" is the usual CRC-32 check input, and its value is reported in uppercase like the
    // other CRCs.
    EXPECT_EQ(compute_checksums_of("123456789").crc32, "CBF43926");  // the CRC-32 check value
}

TEST(Checksums, BlockTextIsLabelledAndColored) {
    velmora::test::TempDir dir;
    std::string path = dir.write("abc.txt", "abc");
    ColorDic colors = ColorDic::empty();
    colors[CKW::CHECKSUM] = "<C>";
    colors[CKW::RESET_ALL] = "<R>";
    // Each line is a tab, the CHECKSUM color, a label padded to 9 columns ("CRC32:" plus 3 spaces,
    // "SHA512:" plus 2), the digest, the reset and a newline, with CRC32 first and SHA512 last.
    EXPECT_EQ(get_checksum_from_file(path, colors),
              "\t<C>CRC32:   352441C2<R>\n"
              "\t<C>MD5:     900150983cd24fb0d6963f7d28e17f72<R>\n"
              "\t<C>SHA1:    a9993e364706816aba3e25717850c26c9cd0d89d<R>\n"
              "\t<C>SHA256:  ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad<R>\n"
              "\t<C>SHA512:  ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f<R>\n");
}

TEST(Checksums, UnreadableFilesGiveOnlyTheFailureKind) {
    velmora::test::TempDir dir;
    ColorDic colors = ColorDic::defaults();
    // An unreadable path yields only the error kind's name and no digest lines:
    // "FileNotFoundError" for a missing file, "IsADirectoryError" for a directory.
    EXPECT_EQ(get_checksum_from_file(dir.file("missing"), colors), "FileNotFoundError");
    EXPECT_EQ(get_checksum_from_file(dir.path().string(), colors), "IsADirectoryError");
    int error = 0;
    // The optional out-parameter receives the errno of the failed open, which is ENOENT for a
    // missing file.
    EXPECT_FALSE(compute_checksums(dir.file("missing"), &error).has_value());
    EXPECT_EQ(error, ENOENT);
}

// libcrypto is opened at run time: a machine without it gets a message that says what is
// missing and what to install.
TEST(LoadCryptoApi, MissingLibraryOrFunctionIsAClearError) {
    // The first name matches no library, so opening fails. The second is a real library that lacks
    // EVP_MD_CTX_new, so the function lookup fails.
    const std::pair<const char*, const char*> cases[] = {
        {"libvelmora-no-such-crypto.so.3", "libvelmora-no-such-crypto.so.3: cannot open shared"},
        {"libz.so.1", "libz.so.1 has no function EVP_MD_CTX_new"},
    };
    for (const auto& [library, reason] : cases) {
        try {
            load_crypto_api(library);
            ADD_FAILURE() << library << ": loading did not fail";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(
                message.rfind("libcrypto is needed for checksums and could not be loaded (", 0), 0u)
                << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
            // Every failure message names the package to install as well as the reason.
            EXPECT_NE(message.find("(Debian package libssl3)"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace velmora
