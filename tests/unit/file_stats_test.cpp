/*
 * Checks the report helpers that turn byte counts into unit text, epoch seconds into timestamp
 * text, paths into sizes and times, and error numbers into kind names. Size text is pinned by
 * fixed cases and also compared with a python3 script that computes the expected text for many
 * generated sizes. The timestamp cases set the time zone to UTC first, so the text does not depend
 * on the machine. The file cases build a small tree in a temporary directory that includes a link
 * cycle and a dangling link.
 */
#include "service/report/file_stats.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "temp_dir.hpp"

namespace velmora {
namespace {

// The unit is chosen from the byte count before the value is rounded to two places. So 1048575 /
// 1024 = 1023.999... stays in KB and shows as 1024.0, while 1100 / 1024 = 1.0742... shows as 1.07.
// Zero prints without a fraction, and the byte unit carries its own leading space, hence two
// spaces. The largest long long, 2^63 - 1, becomes 2^63 as a double and divides to exactly 8.0 EB.
TEST(ConvertSize, FormatsWithUnitAndShortestTwoDecimalValue) {
    struct Case {
        long long bytes;
        const char* text;
    } cases[] = {
        {0, "0  B"},
        {1, "1.0  B"},
        {1023, "1023.0  B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1100, "1.07 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741824, "1.0 GB"},
        {1099511627776LL, "1.0 TB"},
        {1125899906842624LL, "1.0 PB"},
        {1152921504606846976LL, "1.0 EB"},
        {9223372036854775807LL, "8.0 EB"},
        // 1.125 KB is exactly halfway: ties go to the even digit.
        {1152, "1.12 KB"},
        {1178, "1.15 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(_convert_size(c.bytes), c.text) << c.bytes;
}

// The size text follows Python's round(value, 2) and repr; compare against python3 on many
// generated sizes around the unit boundaries and at random.
TEST(ConvertSize, AgreesWithPythonOnGeneratedSizes) {
    // std::system returns nonzero when python3 cannot be started, so the test is skipped rather
    // than failed.
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not available; skipping the differential test";
    }
    std::vector<long long> sizes;
    // The fixed seed gives the same generated sizes on every run.
    std::mt19937_64 rng(20240105);
    for (int i = 0; i < 400; ++i)
        sizes.push_back(static_cast<long long>(rng() % (1ULL << (i % 62 + 1))) + 1);
    for (int p = 1; p < 6; ++p) {
        long long base = 1LL << (10 * p);
        // For p = 1..5 the base is 1024^p, KB through PB, and the seven values base - 3 .. base +
        // 3 straddle the point where the unit changes.
        for (long long d = -3; d <= 3; ++d) sizes.push_back(base + d);
        // base / 100 * k + k samples the part below the base with varied second decimals. For
        // example, p = 1 gives 11, 22, ... 539 bytes.
        for (int k = 1; k < 50; ++k) sizes.push_back(base / 100 * k + k);
    }
    velmora::test::TempDir dir;
    std::ostringstream list;
    for (long long s : sizes) list << s << "\n";
    std::string input = dir.write("sizes.txt", list.str());
    // The script applies the same rule: the unit index is floor(log_1024 n), then Python's round
    // to two places and float repr, which prints 1.0 rather than 1.
    std::string script = dir.write("conv.py",
                                   "import math,sys\n"
                                   "U=[' B','KB','MB','GB','TB','PB','EB','ZB','YB']\n"
                                   "for line in open(sys.argv[1]):\n"
                                   "    n=int(line)\n"
                                   "    i=int(math.floor(math.log(n)/math.log(1024)))\n"
                                   "    print(f'{round(n/math.pow(1024,i),2)} {U[i]}')\n");
    std::string command = "python3 " + script + " " + input;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // A nonzero status from pclose means the script failed, so its output is not used.
    ASSERT_EQ(::pclose(pipe), 0);
    std::istringstream lines(output);
    std::string expected;
    // The script prints one line per size in input order, so line k is the expected text for size
    // k.
    for (long long s : sizes) {
        ASSERT_TRUE(std::getline(lines, expected));
        EXPECT_EQ(_convert_size(s), expected) << s;
    }
}

// UTC is set before formatting so the expected text is the same on every machine. A fraction of
// .9999996 rounds to 1000000 microseconds, which leaves a zero fraction, so no microseconds are
// shown.
TEST(FormatTimestamp, ShowsMicrosecondsOnlyWhenNotZero) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {1704462307.0, "2024-01-05 13:45:07"},
        {1704462307.5, "2024-01-05 13:45:07.500000"},
        {1704462307.000001, "2024-01-05 13:45:07.000001"},
        {1704462307.9999996, "2024-01-05 13:45:08"},  // rounds up into the next second
        {0.0, "1970-01-01 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_timestamp(c.seconds), c.text);
}

// The three files total 1000 + 200 + 30 = 1230 bytes. Starting from sub, the loop link reaches the
// root and adds the root's file, but sub's own files are not counted twice, so both starting
// points give 1230. A missing path or a regular file passed as a directory gives 0.
TEST(FileSizes, FilesDirectoriesAndFailures) {
    velmora::test::TempDir dir;
    dir.write("a.bin", std::string(1000, 'a'));
    std::filesystem::create_directories(dir.path() / "sub" / "deeper");
    dir.write("sub/b.bin", std::string(200, 'b'));
    dir.write("sub/deeper/c.bin", std::string(30, 'c'));
    // A link back up the tree must not loop, a dangling link counts nothing.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "sub" / "loop");
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling");

    EXPECT_EQ(get_file_size(dir.file("a.bin")), 1000);
    EXPECT_EQ(get_file_size(dir.file("nothing")), 0);
    EXPECT_EQ(get_dir_size(dir.path().string()), 1230);
    EXPECT_EQ(get_dir_size((dir.path() / "sub").string()), 1230);  // the loop leads to the root
    EXPECT_EQ(get_dir_size(dir.file("nothing")), 0);
    EXPECT_EQ(get_dir_size(dir.file("a.bin")), 0);

    // Times are seconds since the epoch, and the 1e9 bound only checks that a real timestamp was
    // read. A missing file gives 0.0 instead of failing.
    EXPECT_GT(get_file_mtime(dir.file("a.bin")), 1e9);
    EXPECT_GT(get_file_ctime(dir.file("a.bin")), 1e9);
    EXPECT_EQ(get_file_mtime(dir.file("nothing")), 0.0);
    EXPECT_EQ(get_file_ctime(dir.file("nothing")), 0.0);
}

// Error numbers map to Python's OSError subclass names, and EIO gets the general OSError name.
TEST(OsErrorKindName, NamesTheCommonKinds) {
    EXPECT_EQ(os_error_kind_name(ENOENT), "FileNotFoundError");
    EXPECT_EQ(os_error_kind_name(EACCES), "PermissionError");
    EXPECT_EQ(os_error_kind_name(EISDIR), "IsADirectoryError");
    EXPECT_EQ(os_error_kind_name(EIO), "OSError");
}

}  // namespace
}  // namespace velmora
