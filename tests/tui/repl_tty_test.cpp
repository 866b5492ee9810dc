// vlxs typed at a real terminal: line editing with history, and quitting.

#include <thread>

#include <gtest/gtest.h>

#include "pty_session.hpp"

namespace velmora::test {
namespace {

// The line editor sets the terminal up after printing the prompt and drops what was typed ahead,
// as a terminal user would never notice; give it a moment.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

TEST(ReplTerminal, TypedLinesHistoryAndExit) {
    PtySession s(VLXS_BIN, {"-n", "--nc"});
    ASSERT_TRUE(s.wait_for("Type '!help' for more information.\r\n"));
    ASSERT_TRUE(s.wait_for(">>> "));
    settle();
    s.send("hello\r");
    ASSERT_TRUE(s.wait_for("1) hello\r\n"));
    std::size_t mark = s.output().size();
    // arrow up brings the last line back
    settle();
    s.send("\x1b[A\r");
    ASSERT_TRUE(s.wait_for("2) hello\r\n", std::chrono::seconds(5), mark));
    settle();
    s.send("!exit\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(ReplTerminal, EndOfInputQuits) {
    PtySession s(VLXS_BIN, {});
    ASSERT_TRUE(s.wait_for(">>>"));
    settle();
    s.send("\x04");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace velmora::test
