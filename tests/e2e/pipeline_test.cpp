// vlx end to end: sources, the file loop and the line transformations, output piped (so
// uncolored).

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// One row of the table: the file's content, the options placed after the file name, and the exact
// standard output expected; name only labels a failing row.
struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> args;
    std::string expected;
};

// Lines from..to inclusive, one number each: numbered(1, 3) is "1\n2\n3\n", and from greater than
// to gives an empty string.
std::string numbered(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += std::to_string(i) + "\n";
    return s;
}

TEST(Pipeline, LineTransformationsOnOneFile) {
    const Case cases[] = {
        {"number", "a\nb\nc\n", {"-n"}, "1) a\n2) b\n3) c\n"},
        {"number before reverse", "a\nb\nc\n", {"-r", "-n"}, "3) c\n2) b\n1) a\n"},
        {"unique with counter", "a\na\nb\na\n", {"-u"}, "a [x2]\nb\na\n"},
        {"unique then blank", "a\n\na\n", {"-u", "-b"}, "a\na\n"},
        {"blank then unique", "a\n\na\n", {"-b", "-u"}, "a [x2]\n"},
        {"blank keeps white space lines", "a\n\nb\n  \n", {"-b"}, "a\nb\n  \n"},
        {"sort folds case stably", "b\nB\na\n\xc3\x9f\nss\nst\n", {"--sort"}, "a\nb\nB\n\xc3\x9f\nss\nst\n"},
        {"sort by length counts characters", "ccc\n\xc3\xa4\xc3\xa4\nb\n", {"--sortl"}, "b\n\xc3\xa4\xc3\xa4\nccc\n"},
        {"end of line markers", "a\r\nb\nc\rd", {"--eol"}, "a<CRLF>\nb<LF>\nc<CR>\nd<EOF-noeol>\n"},
        {"end marker", "x\ny\n", {"-e"}, "x$\ny$\n"},
        {"line range", "1\n2\n3\n4\n5\n", {"t=1:3"}, "2\n3\n"},
        {"line range from the end", "1\n2\n3\n4\n5\n", {"trunc=-2:"}, "4\n5\n"},
        {"line range reversed", "1\n2\n3\n", {"t=::-1"}, "3\n2\n1\n"},
        {"peek", numbered(1, 12), {"-p"},
         "1\n2\n3\n4\n5\n           :\n          (2)\n           :\n8\n9\n10\n11\n12\n"},
        {"peek with nothing excluded", numbered(1, 10), {"-p"}, numbered(1, 10)},
        {"form feed splits lines", "a\fb\n", {}, "a\nb\n"},
        {"invalid utf-8 replaced", "a\xff" "b\n", {}, "a\xef\xbf\xbd" "b\n"},
        {"cut", "abcdef\n", {"[1:3]"}, "bc\n"},
        {"cut reversed", "abc\n", {"[::-1]"}, "cba\n"},
        {"bracket replacement", "a b a\n", {"[a,X]"}, "X b X\n"},
        {"cut applied twice", "abcdef\n", {"[1:]", "[1:]"}, "cdef\n"},
        {"special characters", std::string("a\tb\0c\x1a\rd\n", 9), {"--chr"}, "a^TABb^NULc^SUB\nd\n"},
        {"base64 of the processed rows", "ab\ncd\n", {"-n", "--b64e"}, "MSkgYWIKMikgY2Q=\n"},
        {"base64 decoded first", "aGVsbG8K\n", {"--b64d"}, "hello\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.write("in.txt", c.content);
        // Aged like the files in the other tests that expect an empty standard error, so the file
        // does not look just written.
        dir.age("in.txt");
        // The file name goes first, then the row's options in their given order.
        std::vector<std::string> args{file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_vlx(args);
        EXPECT_EQ(r.out, c.expected) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// -E takes the remaining words as text, so a later -n is printed, not applied; "-" reads standard
// input, and -B keeps a byte that would not decode.
TEST(Pipeline, Sources) {
    TempDir dir;
    struct SourceCase {
        const char* name;
        std::vector<std::string> args;
        std::string stdin_text;
        std::string expected;
    } cases[] = {
        {"echo", {"-n", "-E", "hello", "world"}, "", "1) hello world\n"},
        {"echo words take options literally", {"-E", "hello", "-n"}, "", "hello -n\n"},
        {"standard input", {"-"}, "a\nb\n", "a\nb\n"},
        {"first line only", {"-", "-o"}, "a\nb\n", "a\n"},
        {"raw standard input", {"-", "-B"}, "a\xff\n", "a\xff\n"},
    };
    for (const SourceCase& c : cases) {
        RunOptions o;
        o.stdin_text = c.stdin_text;
        RunResult r = run_vlx(c.args, o);
        EXPECT_EQ(r.out, c.expected) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

// With "-" and a name that does not exist, the piped text is written into that file, and standard
// output holds the text twice.
TEST(Pipeline, MissingFileIsWrittenFromStandardInput) {
    TempDir dir;
    std::string target = dir.file("new.txt");
    RunOptions o;
    o.stdin_text = "exact\ncontent\n";
    RunResult r = run_vlx({"-", target}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "exact\ncontent\nexact\ncontent\n");
    EXPECT_EQ(dir.read("new.txt"), "exact\ncontent\n");
}

TEST(Pipeline, RawModeWritesBytesUnchanged) {
    TempDir dir;
    // The length 13 is given because the bytes begin with a NUL, which would end a C string.
    std::string bytes("\x00\x01\xff\xfe\r\n\x1b[31mtext", 13);
    std::string file = dir.write("bin", bytes);
    RunResult r = run_vlx({file, "-B"});
    EXPECT_EQ(r.out, bytes);
}

// The file's own escape sequences are removed when standard output is a pipe, leaving "red plain".
TEST(Pipeline, PipedOutputLosesTheFilesOwnColors) {
    TempDir dir;
    std::string file = dir.write("c.txt", "\x1b[31mred\x1b[0m plain\n");
    dir.age("c.txt");
    EXPECT_EQ(run_vlx({file}).out, "red plain\n");
}

// --plain drops the file that cannot be decoded without any message and still prints the text
// file.
TEST(Pipeline, PlainOnlySkipsUndecodableFilesSilently) {
    TempDir dir;
    std::string bin = dir.write("bin.dat", "\xff\xfe\x00\x01");
    std::string text = dir.write("t.txt", "text\n");
    dir.age("bin.dat");
    dir.age("t.txt");
    RunResult r = run_vlx({bin, text, "--plain"});
    EXPECT_EQ(r.out, "text\n");
    EXPECT_EQ(r.err, "");
}

TEST(Pipeline, UnreadableFileIsSkippedWithAMessage) {
    // Root can read a file with no permission bits, so the check could not fail there.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file; permissions cannot be tested";
    TempDir dir;
    std::string locked = dir.write("locked.txt", "secret\n");
    ::chmod(locked.c_str(), 0);
    // The locked file now has mode 0, so opening it fails; the run skips it with one message and
    // goes on to open.txt.
    std::string open = dir.write("open.txt", "open\n");
    dir.age("open.txt");
    RunResult r = run_vlx({locked, open});
    EXPECT_EQ(r.out, "open\n");
    EXPECT_EQ(r.err, "Permission denied! Skipping " + locked + " ...\n");
}

// -r reverses the order of the files as well as the lines inside each, so g comes before f and
// second lines before first.
TEST(Pipeline, FilesInReverseOrderWithReverse) {
    TempDir dir;
    std::string f = dir.write("f", "f1\nf2\n");
    std::string g = dir.write("g", "g1\ng2\n");
    dir.age("f");
    dir.age("g");
    EXPECT_EQ(run_vlx({f, g, "-r"}).out, "g2\ng1\nf2\nf1\n");
}

// The writer replaces the file after 1.5 s while -w watches it. The interrupt at 5 s ends the run,
// which still exits 0, with one reload notice and both contents printed.
TEST(Pipeline, WatchReprocessesChangedFilesUntilInterrupted) {
    TempDir dir;
    std::string file = dir.write("w.txt", "first\n");
    dir.age("w.txt");
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::ofstream(file, std::ios::trunc) << "second\n";
    });
    RunOptions o;
    o.interrupt_after = std::chrono::milliseconds(5000);
    RunResult r = run_vlx({file, "-w"}, o);
    // Joined before the checks; a still-joinable std::thread would call std::terminate when
    // destroyed.
    writer.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "first\nsecond\n");
    EXPECT_EQ(r.err, "File '" + file + "' has been modified. Reloading ...\n");
}

}  // namespace
}  // namespace velmora::test
