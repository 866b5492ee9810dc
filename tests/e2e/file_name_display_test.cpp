// File names are outside input: one holding an escape sequence or a line feed must not reach the
// terminal raw, neither in a message nor in a report or prefix that names the file. It is shown
// with its control characters escaped; names without them keep their exact form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// ESC ] 0 ; ... BEL would set the terminal's title, the line feed split the message. (No "[":
// a word with one is also a file-name pattern.)
const std::string HOSTILE = "bad\x1b]0;owned\x07\nname";
const std::string SHOWN = "bad\\x1b]0;owned\\x07\\nname";

struct NameCase {
    const char* label;
    std::vector<std::string> args;  // "{}" stands for the file's name
    std::string stdin_text;
    bool file_exists;
    bool shown_on_stderr;  // where the name appears: standard error or standard output
};

TEST(FileNameDisplay, NamesWithControlCharactersAreShownEscaped) {
    const NameCase cases[] = {
        {"missing file written from standard input", {"{}"}, "typed text\n", false, true},
        {"unknown option", {"--{}"}, "", false, true},
        {"checksum report", {"{}", "-m"}, "", true, false},
        {"attributes report", {"{}", "-a"}, "", true, false},
        {"hex view header", {"{}", "--hexview"}, "", true, false},
        {"file prefix of content lines", {"{}", "--fp"}, "", true, false},
        {"list of applied files", {"{}", "-f"}, "", true, false},
    };
    for (const NameCase& c : cases) {
        TempDir dir;
        if (c.file_exists) dir.write(HOSTILE, "content line\n");
        std::vector<std::string> args;
        for (const std::string& a : c.args) {
            std::string word = a;
            if (auto at = word.find("{}"); at != std::string::npos) word.replace(at, 2, HOSTILE);
            args.push_back(word);
        }
        RunOptions o;
        o.cwd = dir.path().string();
        o.stdin_text = c.stdin_text;
        RunResult r = run_vlx(args, o);
        EXPECT_EQ(r.status, 0) << c.label << ":\n" << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.label << ": raw ESC on stderr:\n"
                                                         << r.err;
        EXPECT_EQ(r.out.find(HOSTILE), std::string::npos) << c.label << ": raw name on stdout";
        const std::string& where = c.shown_on_stderr ? r.err : r.out;
        EXPECT_NE(where.find(SHOWN), std::string::npos) << c.label << ":\n"
                                                        << r.out << "\n---\n"
                                                        << r.err;
    }
}

// The file itself is still the one named: the escaped form is for showing only.
TEST(FileNameDisplay, TheNamedFileIsStillReadAndWritten) {
    TempDir dir;
    RunOptions o;
    o.cwd = dir.path().string();
    o.stdin_text = "typed text\n";
    RunResult r = run_vlx({HOSTILE}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read(HOSTILE), "typed text\n");
    EXPECT_NE(r.out.find("typed text"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
