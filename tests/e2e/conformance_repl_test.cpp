// vlxs at a real terminal: the colored prompt must end its color, or everything typed and
// printed after it stays in the prompt's color.
#include <thread>

#include <gtest/gtest.h>

#include "pty_session.hpp"

namespace velmora::test {
namespace {

TEST(ConformanceRepl, ColoredPromptEndsWithTheResetCode) {
    PtySession s(VLXS_BIN, {});
    ASSERT_TRUE(s.wait_for("Type '!help' for more information.\r\n"));
    ASSERT_TRUE(s.wait_for(">>>"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.send("hello\r");
    ASSERT_TRUE(s.wait_for("hello\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.send("!exit\r");
    EXPECT_EQ(s.wait_exit(), 0);
    const std::string& out = s.output();
    std::size_t prompt = out.find("\x1b[35m>>>");
    ASSERT_NE(prompt, std::string::npos) << out;
    std::size_t typed = out.find("hello", prompt);
    ASSERT_NE(typed, std::string::npos) << out;
    // Between the prompt's color and the typed text the color is reset.
    EXPECT_NE(out.substr(prompt, typed - prompt).find("\x1b[0m"), std::string::npos) << out;
}

}  // namespace
}  // namespace velmora::test
