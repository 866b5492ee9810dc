/*
 * Tests IoHelper's file and standard-stream functions against real files in a TempDir. They cover
 * text reads with encodings and error modes, line-by-line and byte-by-byte yielding, newline
 * detection, and writes that keep the target on failure. They also cover creating files with their
 * directories, prompts answered through a redirected standard input, and reading the terminal
 * while standard input is a file. FdRedirect points standard input at a prepared file, or standard
 * error at a capture file. Expected log text is compared exactly.
 */
#include "service/io/io_helper.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "fd_capture.hpp"
#include "service/status/logger.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FdRedirect;
using test::TempDir;

// Standard error of the logger, captured for one test.
class CapturedLog {
  public:
    // Standard error goes to the file ".stderr" in the given directory, so text() can return what
    // the logger wrote there.
    explicit CapturedLog(const TempDir& dir)
        : capture_(STDERR_FILENO, dir.file(".stderr"), false) {}
    std::string text() const { return capture_.text(); }

  private:
    FdRedirect capture_;
};

// The names are sorted so the result does not depend on directory order. Tests use it to prove
// that no helper file is left beside the target.
std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Root is not stopped by permission bits, so the tests that expect EACCES run only for other
// users.
bool running_as_root() { return ::geteuid() == 0; }

// Text reads decode but keep line ends as they are. REPLACE puts one U+FFFD per bad byte, and
// IGNORE drops them. The utf-16 case starts with a little-endian byte order mark. Each case is
// also read with a length equal to the file size, and once in binary mode, which must return the
// raw bytes.
TEST(ReadFile, TextModesAndBytes) {
    TempDir dir;
    struct Case {
        std::string bytes, encoding;
        ErrorMode mode;
        std::string text;
    } cases[] = {
        {"a\r\nb\rc\n", "utf-8", ErrorMode::STRICT, "a\r\nb\rc\n"},  // line ends untranslated
        {"ok\xff\xfe!", "utf-8", ErrorMode::REPLACE, "ok\uFFFD\uFFFD!"},
        {"ok\xff\xfe!", "utf-8", ErrorMode::IGNORE, "ok!"},
        {"\xe4\xf6", "latin-1", ErrorMode::STRICT, "\u00e4\u00f6"},
        {std::string("\xff\xfe"
                     "a\0\n\0",
                     6),
         "utf-16", ErrorMode::STRICT, "a\n"},
        {"", "utf-8", ErrorMode::STRICT, ""},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("f.txt", c.bytes);
        EXPECT_EQ(IoHelper::read_file(path, false, c.encoding, c.mode), c.text) << c.encoding;
        // The chunked read with the progress bar gives the same text.
        EXPECT_EQ(IoHelper::read_file(path, false, c.encoding, c.mode,
                                      static_cast<long long>(c.bytes.size())),
                  c.text);
        EXPECT_EQ(IoHelper::read_file(path, true), c.bytes);
    }
}

// The message names the codec, the byte and its zero-based position: 0xff is at position 3 of
// "abc\xff". The same text is expected without a length (-1) and with length 4.
TEST(ReadFile, StrictFailureNamesTheByte) {
    TempDir dir;
    std::string path = dir.write("bad.txt", "abc\xff");
    for (long long length : {-1LL, 4LL}) {
        try {
            IoHelper::read_file(path, false, "utf-8", ErrorMode::STRICT, length);
            ADD_FAILURE() << "no failure";
        } catch (const UnicodeDecodeError& e) {
            EXPECT_STREQ(e.what(),
                         "'utf-8' codec can't decode byte 0xff in position 3: invalid start byte");
        }
    }
}

// Each of the 200000 lines holds multi-byte characters. A length of 0 must still give the whole
// text, not an empty one.
TEST(ReadFile, LargeFileIsReadWhole) {
    TempDir dir;
    std::string big;
    for (int k = 0; k < 200000; ++k) big += "line " + std::to_string(k) + " \u00e4\u20ac\n";
    std::string path = dir.write("big.txt", big);
    EXPECT_EQ(IoHelper::read_file(path), big);
    EXPECT_EQ(IoHelper::read_file(path, false, "utf-8", ErrorMode::STRICT, 0), big);
}

// Each failure must carry its errno and the message "[Errno N] <description>: '<path>'" with kind
// "OSError", in both text and binary mode. A file with mode 0 gives EACCES unless the test runs as
// root.
TEST(ReadFile, FailuresCarryErrno) {
    TempDir dir;
    struct Case {
        std::string path;
        int error_number;
        std::string message;
    } cases[] = {
        {dir.file("missing.txt"), ENOENT,
         "[Errno 2] No such file or directory: '" + dir.file("missing.txt") + "'"},
        {dir.path().string(), EISDIR, "[Errno 21] Is a directory: '" + dir.path().string() + "'"},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            try {
                IoHelper::read_file(c.path, binary);
                ADD_FAILURE() << c.path;
            } catch (const IoError& e) {
                EXPECT_EQ(e.error_number(), c.error_number);
                EXPECT_EQ(std::string(e.what()), c.message);
                EXPECT_EQ(e.kind(), "OSError");
            }
        }
    }
    if (!running_as_root()) {
        std::string locked = dir.write("locked.txt", "x");
        ::chmod(locked.c_str(), 0);
        try {
            IoHelper::read_file(locked);
            ADD_FAILURE() << "read a file without permission";
        } catch (const IoError& e) {
            EXPECT_EQ(e.error_number(), EACCES);
        }
    }
}

// Every piece goes into a vector. The callback returns false once stop_after pieces have come,
// which asks yield_file to stop. With "1\n2\n3\n" and stop_after 2, only "1" and "2" are
// collected.
std::vector<std::string> yielded(const std::string& path, std::string_view encoding = "utf-8",
                                 ErrorMode mode = ErrorMode::STRICT,
                                 std::size_t stop_after = 1000000) {
    std::vector<std::string> pieces;
    IoHelper::yield_file(path, encoding, mode, [&](std::string&& line) {
        pieces.push_back(std::move(line));
        return pieces.size() < stop_after;
    });
    return pieces;
}

// Pieces split at LF, CR LF or a lone CR. A line end at the very end yields a final empty piece
// ("a\nb\n" gives a, b, ""), and an empty file yields none. "a\r\r\n" is a CR followed by a CR LF,
// so it gives two empty pieces. The 65535-character case must join a CR LF split between reads
// into one break. The 300000-character line must come out whole.
TEST(YieldFile, PiecesPerLine) {
    using V = std::vector<std::string>;
    TempDir dir;
    std::string split_crlf = std::string(65535, 'x') + "\r\ny";  // CR LF across two reads
    struct Case {
        std::string bytes;
        V pieces;
    } cases[] = {
        {"a\nb\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"a\r\r\n", {"a", "", ""}},
        {"\n", {"", ""}},
        {"", {}},
        {"\u00e4\u20ac\n\U0001F600", {"\u00e4\u20ac", "\U0001F600"}},
        {split_crlf, {std::string(65535, 'x'), "y"}},
        {std::string(300000, 'l') + "\rz\n", {std::string(300000, 'l'), "z", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(yielded(dir.write("y.txt", c.bytes)), c.pieces) << c.bytes.substr(0, 20);
    }
    EXPECT_EQ(yielded(dir.write("y.txt", "1\n2\n3\n"), "utf-8", ErrorMode::STRICT, 2),
              (V{"1", "2"}));
    EXPECT_EQ(yielded(dir.write("y.txt", "\xe4\n\xff"), "latin-1"), (V{"\u00e4", "\u00ff"}));
    EXPECT_EQ(yielded(dir.write("y.txt", "a\xff\nb"), "utf-8", ErrorMode::REPLACE),
              (V{"a\uFFFD", "b"}));
    // A decoding error is still thrown after earlier pieces have been passed on. A missing file
    // throws IoError.
    EXPECT_THROW(yielded(dir.write("y.txt", "a\nb\xff")), UnicodeDecodeError);
    EXPECT_THROW(yielded(dir.file("nope")), IoError);
}

// Every byte is passed on unchanged, NUL, 0xff and CR LF included.
TEST(YieldFile, Bytes) {
    TempDir dir;
    std::string path = dir.write("b.bin", std::string("\0\xff\r\n", 4));
    std::vector<int> bytes;
    IoHelper::yield_file_bytes(path, [&](std::uint8_t b) {
        bytes.push_back(b);
        return true;
    });
    EXPECT_EQ(bytes, (std::vector<int>{0, 255, 13, 10}));
}

// The first line end found decides. A lone CR inside "a\rb\n" does not count, so LF is chosen,
// while a CR at the end of "abc\r" does. Empty text, or text with no line end, returns the given
// default. A missing file gets the default, and a directory gets "\n" from the one-argument call.
TEST(GetNewline, FirstLineDecides) {
    TempDir dir;
    struct Case {
        std::string bytes, default_newline, expected;
    } cases[] = {
        {"a\r\nb\n", "\n", "\r\n"}, {"a\nb\r\n", "\r\n", "\n"}, {"abc\r", "\n", "\r"},
        {"", "\n", "\n"},           {"", "\r\n", "\r\n"},       {"abc", "\r\n", "\r\n"},
        {"\n", "\r\n", "\n"},       {"a\rb\n", "\n", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IoHelper::get_newline(dir.write("n.txt", c.bytes), c.default_newline), c.expected)
            << c.bytes;
    }
    EXPECT_EQ(IoHelper::get_newline(dir.file("missing"), "\r\n"), "\r\n");
    EXPECT_EQ(IoHelper::get_newline(dir.path().string()), "\n");
}

// write_file returns the path and does not translate line ends. latin-1 writes ä as one byte, and
// ascii with REPLACE writes "?" for €. Empty content empties the file.
TEST(WriteFile, WritesEncodedTextAndBytes) {
    TempDir dir;
    std::string path = dir.file("w.txt");
    EXPECT_EQ(IoHelper::write_file(path, "a\r\n\u00e4\n"), path);
    EXPECT_EQ(dir.read("w.txt"), "a\r\n\u00e4\n");
    IoHelper::write_file(path, "\u00e4", "latin-1");
    EXPECT_EQ(dir.read("w.txt"), "\xe4");
    IoHelper::write_file(path, "a\u20acb", "ascii", ErrorMode::REPLACE);
    EXPECT_EQ(dir.read("w.txt"), "a?b");
    IoHelper::write_file_bytes(path, std::string("\0\xff", 2));
    EXPECT_EQ(dir.read("w.txt"), std::string("\0\xff", 2));
    IoHelper::write_file(path, "");
    EXPECT_EQ(dir.read("w.txt"), "");
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"w.txt"})
        << "no temporary file left";
}

// An existing file keeps its mode 0640 after a rewrite. A new file gets 0666 masked by umask 022,
// giving 0644. The old umask is put back before anything is checked.
TEST(WriteFile, KeepsPermissionsAndLinks) {
    TempDir dir;
    std::string path = dir.write("perm.txt", "old");
    ::chmod(path.c_str(), 0640);
    IoHelper::write_file(path, "new");
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("perm.txt"), "new");

    std::string fresh = dir.file("fresh.txt");
    mode_t mask = ::umask(022);
    IoHelper::write_file(fresh, "x");
    ::umask(mask);
    ::stat(fresh.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Writing through a symlink changes the file it points to and leaves the link as a link.
    std::string link = dir.file("link.txt");
    fs::create_symlink(path, link);
    IoHelper::write_file(link, "through link");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(dir.read("perm.txt"), "through link");
}

// Each failure must leave keep.txt with its old content and leave no extra file in the directory.
// The errno must match the cause: a missing parent gives ENOENT, the directory itself EISDIR, and
// a path below a regular file ENOTDIR.
TEST(WriteFile, FailuresLeaveTheTargetAlone) {
    TempDir dir;
    std::string target = dir.write("keep.txt", "precious");
    // Strict encoding failure: nothing is touched.
    EXPECT_THROW(IoHelper::write_file(target, "\u20ac", "ascii"), UnicodeEncodeError);
    EXPECT_EQ(dir.read("keep.txt"), "precious");

    struct Case {
        std::string path;
        int error_number;
    } cases[] = {
        {dir.file("no/such/dir/x.txt"), ENOENT},
        {dir.path().string(), EISDIR},
        {dir.file("keep.txt/x"), ENOTDIR},
    };
    for (const Case& c : cases) {
        try {
            IoHelper::write_file(c.path, "data");
            ADD_FAILURE() << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.error_number(), c.error_number) << c.path;
        }
    }
    // A read-only target gives EACCES and keeps "precious". Mode 0644 is set again afterwards.
    if (!running_as_root()) {
        ::chmod(target.c_str(), 0444);
        try {
            IoHelper::write_file(target, "overwrite");
            ADD_FAILURE() << "wrote a read-only file";
        } catch (const IoError& e) {
            EXPECT_EQ(e.error_number(), EACCES);
        }
        EXPECT_EQ(dir.read("keep.txt"), "precious");
        ::chmod(target.c_str(), 0644);
    }
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"keep.txt"});
}

// With a 16-byte limit, writing 100 bytes fails part way. SIGXFSZ, which would end the process by
// default, is ignored so the write returns an error instead. The limit and handler are restored
// before the checks. Text and byte writes report different messages, and the old content stays.
TEST(WriteFile, ShortWriteKeepsOldContent) {
    // A file size limit makes the write stop half-way, as a full disk would.
    TempDir dir;
    std::string target = dir.write("limited.txt", "old content");
    struct rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string text_message, bytes_message;
    try {
        IoHelper::write_file(target, std::string(100, 'x'));
    } catch (const IoError& e) {
        text_message = e.what();
    }
    try {
        IoHelper::write_file_bytes(target, std::string(100, 'y'));
    } catch (const IoError& e) {
        bytes_message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(text_message, "Not all characters could be written to the file.");
    EXPECT_EQ(bytes_message, "Not all bytes could be written to the file.");
    EXPECT_EQ(dir.read("limited.txt"), "old content");
    EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"limited.txt"});
}

// Writing to /dev/full fails with ENOSPC. /dev/null accepts the write and must still be a
// character device afterwards.
TEST(WriteFile, DeviceIsWrittenInPlace) {
    // A character device is never replaced by a regular file; a full one reports the short write.
    try {
        IoHelper::write_file_bytes("/dev/full", "x");
        FAIL() << "no failure";
    } catch (const IoError& e) {
        EXPECT_EQ(e.error_number(), ENOSPC);
        EXPECT_STREQ(e.what(), "Not all bytes could be written to the file.");
    }
    EXPECT_NO_THROW(IoHelper::write_file("/dev/null", "discarded"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// create_file makes the missing parent directories and logs nothing on success. When encoding
// fails, it logs the file and removes only the directories it made, so "kept" survives while
// "kept/new" goes. When a directory cannot be made, the message names "plain/sub", the first path
// that could not be created.
TEST(CreateFile, CreatesDirectoriesAndCleansUpOnFailure) {
    TempDir dir;
    std::string nested = dir.file("a/b/c.txt");
    {
        CapturedLog log(dir);
        EXPECT_TRUE(IoHelper::create_file(nested, "hi", "utf-8"));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(dir.read("a/b/c.txt"), "hi");

    // The write fails (not encodable): both new directories are removed again.
    std::string failing = dir.file("x/y/z.txt");
    {
        CapturedLog log(dir);
        EXPECT_FALSE(IoHelper::create_file(failing, "\u20ac", "ascii"));
        EXPECT_EQ(log.text(), "Error: The file '" + failing + "' could not be written.\n");
    }
    EXPECT_FALSE(fs::exists(dir.file("x")));

    // A file where a directory should be.
    dir.write("plain", "file");
    std::string blocked = dir.file("plain/sub/f.txt");
    {
        CapturedLog log(dir);
        EXPECT_FALSE(IoHelper::create_file(blocked, "x", "utf-8"));
        EXPECT_EQ(log.text(),
                  "Error: The path '" + dir.file("plain/sub") + "' could not be created.\n");
    }
    // Directories that existed before are kept.
    fs::create_directory(dir.file("kept"));
    EXPECT_FALSE(IoHelper::create_file(dir.file("kept/new/f"), "\u20ac", "ascii"));
    EXPECT_TRUE(fs::exists(dir.file("kept")));
    EXPECT_FALSE(fs::exists(dir.file("kept/new")));
}

// The paths write_files reported as written, and what it logged to standard error.
struct Answered {
    std::vector<std::string> written;
    std::string log;
};

// The answer is written to ".answers" and becomes standard input, and standard error is captured.
// Both redirections are undone when this returns.
Answered write_files_answering(const TempDir& dir, const std::vector<std::string>& files,
                               std::string_view content, const std::string& answer,
                               std::string_view encoding = "utf-8") {
    std::string answers = dir.write(".answers", answer);
    FdRedirect input(STDIN_FILENO, answers, true);
    CapturedLog log(dir);
    Answered result;
    result.written = IoHelper::write_files(files, content, encoding);
    result.log = log.text();
    return result;
}

// Empty content asks before writing. "y", "Y", an empty line and the end of input accept, and CR
// LF is allowed. Anything else, "yes" included, aborts. An answer that does not decode is reported
// with the encoding's name. Each case gets a new TempDir, so the file does not exist beforehand.
TEST(WriteFiles, EmptyContentAsksFirst) {
    const std::string question =
        "You are about to create an empty file. Do you want to continue?\n"
        "[Y/\u23CE] Yes, Continue       [N] No, Abort :";
    struct Case {
        std::string answer;
        bool writes;
        std::string extra_log;
    } cases[] = {
        {"y\n", true, ""},
        {"Y\r\n", true, ""},
        {"\n", true, ""},
        {"", true, ""},  // end of input counts as Enter
        {"n\n", false, "Aborting...\n"},
        {"yes\n", false, "Aborting...\n"},
        {"\xff\n", false, "Input is not recognized in the given encoding: utf-8\nAborting...\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir.file("empty.txt");
        Answered r = write_files_answering(dir, {file}, "", c.answer);
        EXPECT_EQ(r.log, question + c.extra_log) << c.answer;
        EXPECT_EQ(r.written.size(), c.writes ? 1u : 0u) << c.answer;
        EXPECT_EQ(fs::exists(file), c.writes) << c.answer;
    }
    // With utf-16 the prompt shows "[Y/ENTER]" in place of the ⏎ character.
    TempDir dir;
    Answered r = write_files_answering(dir, {dir.file("e16")}, "", "\n", "utf-16");
    EXPECT_NE(r.log.find("[Y/ENTER]"), std::string::npos) << r.log;
    EXPECT_TRUE(write_files_answering(dir, {}, "", "n\n").written.empty());
}

// A path that is a directory is logged and skipped, and the other paths are still written, nested
// directories included. The empty answer is never read, because the content is not empty.
TEST(WriteFiles, EachFileOnItsOwn) {
    TempDir dir;
    fs::create_directory(dir.file("taken"));
    std::vector<std::string> files = {dir.file("one.txt"), dir.file("taken"),
                                      dir.file("new/dir/two.txt")};
    Answered r = write_files_answering(dir, files, "text\n", "");
    EXPECT_EQ(r.written, (std::vector<std::string>{files[0], files[2]}));
    EXPECT_EQ(r.log, "Error: The file '" + files[1] + "' could not be written.\n");
    EXPECT_EQ(dir.read("one.txt"), "text\n");
    EXPECT_EQ(dir.read("new/dir/two.txt"), "text\n");
    // Empty bytes need no question.
    std::vector<std::string> written =
        IoHelper::write_files({dir.file("b.bin")}, "", "utf-8", true);
    EXPECT_EQ(written.size(), 1u);
}

// After the call, the lines left in standard input are read and dropped, so the next case starts
// at its own input.
std::string stdin_content(const TempDir& dir, const std::string& input, bool one_line,
                          bool binary) {
    FdRedirect redirect(STDIN_FILENO, dir.write(".stdin", input), true);
    std::string content = IoHelper::get_stdin_content(one_line, binary);
    // Drain what is left so that no test sees another's input.
    while (IoHelper::read_stdin_line()) {
    }
    return content;
}

// Text mode turns every line end into "\n" and replaces bytes that do not decode. A Ctrl-Z byte
// followed by a line end ends the input, and it is dropped along with everything after it. A
// Ctrl-Z with no line end after it is kept. one_line returns the first line without its end.
// Binary mode keeps the raw bytes, but one_line still stops at the line end or at Ctrl-Z.
TEST(StdinContent, ModesAndCtrlZ) {
    TempDir dir;
    struct Case {
        std::string input;
        bool one_line, binary;
        std::string expected;
    } cases[] = {
        {"a\r\nb\rc\n", false, false, "a\nb\nc\n"},
        {"ab\x1a\nrest\n", false, false, "ab"},
        {"x\n\x1a\r\nmore", false, false, "x\n"},
        {"tail\x1a", false, false, "tail\x1a"},
        {"bad\xff\n", false, false, "bad\uFFFD\n"},
        {std::string(200000, 'z') + "\x1a\nafter\n", false, false, std::string(200000, 'z')},
        {"first\r\nsecond\n", true, false, "first"},
        {"one\x1a\n", true, false, "one"},
        {"cr\rnext", true, false, "cr"},
        {"", true, false, ""},
        {"a\r\nb\x1a\n", false, true, "a\r\nb\x1a\n"},
        {"bin\r\n\x1a\r\nx", true, true, "bin"},
        {"bin\x1a\r\n", true, true, "bin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdin_content(dir, c.input, c.one_line, c.binary), c.expected)
            << c.input.substr(0, 40) << " one_line=" << c.one_line << " binary=" << c.binary;
    }
}

// A one-line read leaves the rest for later calls, and a lone CR ends that line. At the end of
// input, read_stdin_line gives nullopt.
TEST(StdinContent, OneLineLeavesTheRestUnread) {
    TempDir dir;
    FdRedirect redirect(STDIN_FILENO, dir.write(".stdin", "first\rsecond\nthird\n"), true);
    EXPECT_EQ(IoHelper::get_stdin_content(true), "first");
    EXPECT_EQ(IoHelper::read_stdin_line(), "second");
    EXPECT_EQ(IoHelper::get_stdin_content(), "third\n");
    EXPECT_EQ(IoHelper::read_stdin_line(), std::nullopt);
}

// The prompt lists each file on its own tab-indented line. The input is written to every file with
// "\n" line ends, and the missing "sub" directory is made. An empty file list gives an empty
// result.
TEST(ReadWriteFilesFromStdin, PromptsAndWrites) {
    TempDir dir;
    std::vector<std::string> files = {dir.file("f1.txt"), dir.file("sub/f2.txt")};
    std::string log_text;
    std::vector<std::string> written;
    {
        FdRedirect input(STDIN_FILENO, dir.write(".stdin", "line 1\r\nline 2\n"), true);
        CapturedLog log(dir);
        written = IoHelper::read_write_files_from_stdin(files, "latin-1");
        log_text = log.text();
    }
    EXPECT_EQ(log_text, "The given FILE(s)\n\t" + files[0] + "\n\t" + files[1] +
                            "\ndo/does not exist. Write the FILE(s) and finish with the "
                            "^D-suffix (Ctrl + D):\n");
    EXPECT_EQ(written, files);
    EXPECT_EQ(dir.read("f1.txt"), "line 1\nline 2\n");
    EXPECT_EQ(dir.read("sub/f2.txt"), "line 1\nline 2\n");
    EXPECT_TRUE(IoHelper::read_write_files_from_stdin({}, "utf-8").empty());
}

// DupStdStreams may put the terminal in place of standard input; replaced_input tells whether it
// did, so the isatty check runs only then. After it is destroyed, the file is standard input again
// and its line is still unread.
TEST(DupStdStreams, RestoresRedirectedStreams) {
    TempDir dir;
    FdRedirect input(STDIN_FILENO, dir.write(".stdin", "from file\n"), true);
    {
        IoHelper::DupStdStreams terminal;
        if (terminal.replaced_input()) {
            EXPECT_EQ(::isatty(STDIN_FILENO), 1);
        }
    }
    EXPECT_EQ(::isatty(STDIN_FILENO), 0);
    EXPECT_EQ(IoHelper::read_stdin_line(), "from file");
}

// A prompt reads the terminal although standard input is a file: the child process gets a
// pseudo-terminal as its controlling terminal, the parent types a line into it.
TEST(DupStdStreams, ReadsTheTerminalWhileStdinIsAFile) {
    TempDir dir;
    std::string stdin_file = dir.write(".stdin", "from file\n");
    // Without pseudo-terminals the test is skipped.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    std::string slave_name = ::ptsname(master);
    int result_pipe[2];
    ASSERT_EQ(::pipe(result_pipe), 0);
    // The child starts a new session, so opening the slave gives it a controlling terminal, and
    // then it points standard input at the file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(result_pipe[0]);
        ::alarm(20);  // never hang the suite
        ::setsid();
        int slave = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        int file = ::open(stdin_file.c_str(), O_RDONLY);
        ::dup2(file, STDIN_FILENO);
        std::string report;
        // read_terminal_line must return the line typed into the pseudo-terminal, not the file.
        // Standard input must still give "from file".
        auto line = IoHelper::read_terminal_line();
        report += line ? *line : std::string("<none>");
        report += "|";
        report += IoHelper::read_stdin_line().value_or("<none>");
        // The child sends "<terminal line>|<stdin line>" to the parent through the pipe.
        ssize_t ignored = ::write(result_pipe[1], report.data(), report.size());
        (void)ignored;
        ::close(slave);
        // _Exit ends the child at once, without running the test framework's exit handling.
        std::_Exit(0);
    }
    ::close(result_pipe[1]);
    // Bytes written to the master side arrive as typed input on the child's terminal.
    std::string typed = "typed answer\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string report;
    char buffer[256];
    // The parent closed its own write end, so this loop ends when the child exits and its write
    // end closes.
    for (ssize_t n; (n = ::read(result_pipe[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(result_pipe[0]);
    ::close(master);
    EXPECT_EQ(report, "typed answer|from file");
}

}  // namespace
}  // namespace velmora
