// The report options through the real vlx binary. They are disabled until the pipeline calls
// the report functions (-m, -a, -F, -f, -S, -s, --WC, --wc, --CC, -c); enable them then.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// Runs a shell command and returns its output up to the first space or newline, which is the
// digest in md5sum's "digest  path" form. Returns an empty string if the pipe cannot be opened.
std::string command_output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    // The loop reads until fread returns 0, so output of any length is kept before it is cut.
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output.substr(0, output.find_first_of(" \n"));
}

// Deterministic: the seed is size + 7, so a given size always gets the same bytes; each byte is
// the low 8 bits of one draw.
std::string random_bytes(std::size_t size) {
    std::mt19937 rng(static_cast<unsigned>(size) + 7);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xFF);
    return bytes;
}

TEST(ReportsE2E, ChecksumsMatchTheStandardTools) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
    TempDir dir;
    // Sizes cover the empty file, one byte, one below, at and one above 65536, and 3 MiB + 3
    // bytes.
    for (std::size_t size : {0UL, 1UL, 65535UL, 65536UL, 65537UL, 3UL * 1048576 + 3}) {
        const std::string path = dir.write("data" + std::to_string(size), random_bytes(size));
        RunResult r = run_vlx({"-m", path});
        ASSERT_EQ(r.status, 0) << r.err;
        // Python prints the CRC32 as eight upper-case hex digits, the form the expected text uses.
        const std::string crc = command_output(
            "python3 -c \"import zlib,sys; print('%08X' % "
            "zlib.crc32(open(sys.argv[1],'rb').read()))\" " +
            path);
        const std::string expected = "Checksum of '" + path + "':\n" + "\tCRC32:   " + crc + "\n" +
                                     "\tMD5:     " + command_output("md5sum " + path) + "\n" +
                                     "\tSHA1:    " + command_output("sha1sum " + path) + "\n" +
                                     "\tSHA256:  " + command_output("sha256sum " + path) + "\n" +
                                     "\tSHA512:  " + command_output("sha512sum " + path) + "\n\n";
        EXPECT_EQ(r.out, expected) << size;
    }
}

TEST(ReportsE2E, ChecksumReplacesTheContent) {
    TempDir dir;
    const std::string path = dir.write("x.txt", "x");
    RunResult r = run_vlx({"-m", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\tMD5:     9dd4e461268c8034f5c8564e155c67a6\n"), std::string::npos)
        << r.out;
    // The one-byte content x must not appear as a printed line.
    EXPECT_EQ(r.out.find("x\n"), std::string::npos) << "the content must not be printed";
}

TEST(ReportsE2E, AttributesThenFileListWithoutContent) {
    TempDir dir;
    const std::string path = dir.write("notes.txt", std::string(1536, 'n'));
    RunResult r = run_vlx({"-a", "-F", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Found at position 0: the output opens with the path, then the signature line.
    EXPECT_EQ(r.out.find(path + "\nSignature:      "), 0u) << r.out;
    // 1536 bytes show as 1.5 KB, since 1536 / 1024 = 1.5.
    EXPECT_NE(r.out.find("\nSize:           1.5 KB (1536)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("found FILE(s):\n         1.5 KB  "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("nnnn"), std::string::npos) << "the content must not be printed";
    EXPECT_LT(r.out.find("Signature:"), r.out.find("found FILE(s):"));
}

TEST(ReportsE2E, LineSumsAfterAndInsteadOfTheContent) {
    TempDir dir;
    const std::string path = dir.write("three.txt", "a\nb\nc");
    RunResult after = run_vlx({"-s", path});
    ASSERT_EQ(after.status, 0) << after.err;
    // The last line has no newline but still counts toward the 3, and it is printed with one.
    EXPECT_EQ(after.out, "a\nb\nc\n\nLines (Sum): 3\n");
    RunResult only = run_vlx({"-S", path});
    ASSERT_EQ(only.status, 0) << only.err;
    EXPECT_EQ(only.out.find("a\nb"), std::string::npos);
    EXPECT_NE(only.out.find("\n\nLines (Sum): 3\n"), std::string::npos) << only.out;
}

TEST(ReportsE2E, WordCountOnly) {
    TempDir dir;
    const std::string path = dir.write("words.txt", "b a b");
    RunResult r = run_vlx({"--WC", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Words are listed by count: b with 2 comes before a with 1.
    EXPECT_NE(r.out.find("\n\nb: 2\na: 1\n"), std::string::npos) << r.out;
    // rfind at position 0 can only match at the start, so the output must open with the file list
    // heading.
    EXPECT_EQ(r.out.rfind("The word count includes the following files:\n\t", 0), 0u) << r.out;
}

TEST(ReportsE2E, ClipWithoutClipboardProgramWarnsAndKeepsOutput) {
    TempDir dir;
    TempDir empty_path;
    const std::string path = dir.write("c.txt", "hello\n");
    RunOptions options;
    // PATH points at an empty directory, so no clipboard program can be found.
    options.env["PATH"] = empty_path.path().string();
    RunResult r = run_vlx({"-c", path}, options);
    EXPECT_EQ(r.out, "hello\n");
    EXPECT_NE(r.err.find("in order to use the '--clip' parameter."), std::string::npos) << r.err;
    // One warning only.
    EXPECT_EQ(r.err.find("in order to use"), r.err.rfind("in order to use"));
}

}  // namespace
}  // namespace velmora::test
