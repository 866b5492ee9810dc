/*
 * Checks the file attribute report: permission_text formatting, the eight-line block from
 * get_file_meta_data, the type description from get_libmagic_file, and read_attribs on this
 * platform. Tests set TZ to UTC, fix timestamps and mode bits, and use ColorDic markers, so whole
 * lines can be compared exactly, color wrapping included. PathGuard swaps PATH for one test, to
 * show how the report behaves when no external program can be found.
 */
#include "service/report/file_attributes.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/time.h>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "temp_dir.hpp"

namespace velmora {
namespace {

// Splits on newlines; a trailing newline adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Sets PATH for the scope of a test.
class PathGuard {
  public:
    // Records whether PATH existed at all, so the destructor can unset it again instead of leaving
    // an empty value.
    explicit PathGuard(const std::string& value) {
        const char* old = std::getenv("PATH");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard() {
        if (had_) {
            ::setenv("PATH", old_.c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

  private:
    bool had_ = false;
    std::string old_;
};

// The output is a type letter chosen by dir, nine rwx letters, and the lowest nine mode bits in
// octal. The setuid bit in 0104777 does not change the text.
TEST(PermissionText, TypeLetterBitsAndOctal) {
    struct Case {
        unsigned mode;
        bool dir;
        const char* text;
    } cases[] = {
        {0100644, false, "-rw-r--r-- (644)"}, {040755, true, "drwxr-xr-x (755)"},
        {0100000, false, "---------- (000)"}, {0104777, false, "-rwxrwxrwx (777)"},
        {0100421, false, "-r---w---x (421)"},
    };
    for (const auto& c : cases) EXPECT_EQ(permission_text(c.mode, c.dir), c.text);
}

TEST(FileMetaData, ListsEveryAttributeInOrder) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    velmora::test::TempDir dir;
    std::string path = dir.write("data.bin", std::string(1536, 'x'));
    ::chmod(path.c_str(), 0640);
    // Access and modification times are fixed, the second with 250000 microseconds, so ATime
    // prints without a fraction and MTime with six digits. TZ is UTC above, so the rendered clock
    // time is the same on every machine.
    timeval times[2] = {{1704462307, 0}, {1704462308, 250000}};
    ::utimes(path.c_str(), times);

    // Only ATTRIB and RESET_ALL have text, so each line is wrapped as <A>...<R> and every other
    // color is empty.
    ColorDic colors = ColorDic::empty();
    colors[CKW::ATTRIB] = "<A>";
    colors[CKW::RESET_ALL] = "<R>";
    auto lines = lines_of(get_file_meta_data(path, colors));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "<A>" + path + "<R>");
    // Signature and LibMagic depend on the host, so only their labels are checked. CTime cannot be
    // set through utimes, so only its prefix is checked.
    EXPECT_EQ(lines[1].rfind("<A>Signature:      ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("<A>LibMagic:       ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "<A>Size:           1.5 KB (1536)<R>");
    EXPECT_EQ(lines[4], "<A>ATime:          2024-01-05 13:45:07<R>");
    EXPECT_EQ(lines[5], "<A>MTime:          2024-01-05 13:45:08.250000<R>");
    EXPECT_EQ(lines[6].rfind("<A>CTime:          20", 0), 0u) << lines[6];
    // The report's owner and group must match the account name when one exists, or the numeric id
    // otherwise.
    const std::string user =
        getpwuid(::getuid()) ? getpwuid(::getuid())->pw_name : std::to_string(::getuid());
    const std::string group =
        getgrgid(::getgid()) ? getgrgid(::getgid())->gr_name : std::to_string(::getgid());
    EXPECT_EQ(lines[7], "<A>-rw-r----- (640) 1 " + user + " " + group + "<R>");
}

TEST(FileMetaData, EmptyFileAndDirectory) {
    velmora::test::TempDir dir;
    auto text = get_file_meta_data(dir.write("empty", ""), ColorDic::empty());
    // A zero-byte file is reported with a zero size, and a directory's mode line must start with
    // 'd'.
    EXPECT_NE(text.find("\nSize:           0  B (0)\n"), std::string::npos) << text;
    auto dir_text = lines_of(get_file_meta_data(dir.path().string(), ColorDic::empty()));
    ASSERT_EQ(dir_text.size(), 8u);
    EXPECT_EQ(dir_text[7].substr(0, 1), "d");
}

TEST(FileMetaData, MissingFileGivesNothing) {
    velmora::test::TempDir dir;
    // A path that does not exist yields an empty string, even with the default colors.
    EXPECT_EQ(get_file_meta_data(dir.file("missing"), ColorDic::defaults()), "");
}

TEST(LibMagic, DescribesWithTheFileProgramAndIsEmptyWithoutIt) {
    velmora::test::TempDir dir;
    // A name starting with '-' must not be taken as an option by the file program.
    std::string path = dir.write("-n.txt", "hello\n");  // a name that looks like an option
    if (std::system("command -v file >/dev/null 2>&1") == 0) {
        EXPECT_EQ(get_libmagic_file(path), "ASCII text");
    }
    // PATH is set to the temporary directory, which holds no programs. The lookup finds nothing,
    // and the LibMagic line keeps only its label.
    PathGuard no_programs(dir.path().string());
    EXPECT_EQ(get_libmagic_file(path), "");
    auto lines = lines_of(get_file_meta_data(path, ColorDic::empty()));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "LibMagic:       ");
}

// On this platform read_attribs returns an empty result, even for the root directory.
TEST(ReadAttribs, EmptyOutsideWindows) { EXPECT_TRUE(read_attribs("/").empty()); }

}  // namespace
}  // namespace velmora
