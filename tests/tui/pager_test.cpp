// The pager in a real pseudo-terminal: prompts, commands and quitting.

#include <gtest/gtest.h>

#include "pty_session.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

std::string numbers(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + "\n";
    return s;
}

TEST(Pager, PagesOneScreenThenStepsAndQuits) {
    TempDir dir;
    std::string file = dir.write("n.txt", numbers(100));
    dir.age("n.txt");
    PtySession s(VLX_BIN, {"-M", file}, 24, 80);
    // first page: t_height = 24 - 2 lines, then the prompt
    ASSERT_TRUE(s.wait_for("-- More (22%) -- "));
    // The 22nd line ends the first page and the 23rd must not be shown yet; the terminal turns
    // each line feed into \r\n.
    EXPECT_NE(s.output().find("22\r\n"), std::string::npos);
    EXPECT_EQ(s.output().find("23\r\n"), std::string::npos);
    // Later waits start from this offset, so text printed before the commands cannot satisfy them.
    std::size_t mark = s.output().size();
    s.send("foo\r");
    ASSERT_TRUE(s.wait_for("[invalid command: FOO - Type 'help'] -- ", std::chrono::seconds(5), mark));
    s.send("l\r");
    ASSERT_TRUE(s.wait_for("[Line: 22] -- ", std::chrono::seconds(5), mark));
    s.send("\r");
    // Enter shows the next 22 lines: 44 of the 100 lines are then on screen, hence 44%.
    ASSERT_TRUE(s.wait_for("-- More (44%) -- ", std::chrono::seconds(5), mark));
    s.send("j-1\r");
    ASSERT_TRUE(s.wait_for("100\r\n", std::chrono::seconds(5), mark));
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Pager, QuitEndsTheRunWithStatusZero) {
    TempDir dir;
    std::string a = dir.write("a.txt", numbers(60));
    std::string b = dir.write("b.txt", "second file\n");
    dir.age("a.txt");
    dir.age("b.txt");
    // Two files in a 12-row terminal; q must end the whole run, so the second file is never
    // printed.
    PtySession s(VLX_BIN, {"-L", a, b}, 12, 40);
    ASSERT_TRUE(s.wait_for("-- More ("));
    s.send("q\r");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output().find("second file"), std::string::npos);
}

TEST(Pager, NextSkipsToTheNextFile) {
    TempDir dir;
    std::string a = dir.write("a.txt", numbers(60));
    std::string b = dir.write("b.txt", "second file\n");
    dir.age("a.txt");
    dir.age("b.txt");
    PtySession s(VLX_BIN, {"-L", a, b}, 12, 40);
    ASSERT_TRUE(s.wait_for("-- More ("));
    // n leaves the first file at its prompt and shows the second one.
    s.send("n\r");
    EXPECT_TRUE(s.wait_for("second file"));
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace velmora::test
