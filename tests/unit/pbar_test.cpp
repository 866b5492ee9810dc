/*
 * Tests PBar's text: the bar and percentage for given totals, shrinking the bar to the terminal
 * width, and ANSI colors taken from the process-wide setting of PBar::set_colors. It also checks
 * that a session writes nothing when standard error is no terminal. The fixture pins COLUMNS to 80
 * and clears the colors before and after each test, so no test sees colors left by another.
 */
#include "service/status/pbar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fd_capture.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

class PBarTest : public ::testing::Test {
protected:
    // set_colors is static and shared by every PBar, so it is reset both here and in TearDown.
    void SetUp() override {
        ::setenv("COLUMNS", "80", 1);  // used when standard error is no terminal
        PBar::set_colors(ColorDic::empty());
    }
    void TearDown() override { PBar::set_colors(ColorDic::empty()); }
};

TEST_F(PBarTest, RendersBarAndPercentage) {
    struct Case {
        long long total, iteration;
        int decimals, length;
        std::string expected;
    } cases[] = {
        {10, 5, 1, 10, "\rLoad #####-----  50.0%"},
        {10, 0, 1, 10, "\rLoad ----------   0.0%"},
        {10, 10, 2, 4, "\rLoad #### 100.00%"},
        {10, 20, 1, 4, "\rLoad #### 100.0%"},  // beyond the total counts as the total
        {10, -3, 1, 4, "\rLoad #### 100.0%"},
        {3, 1, 5, 3, "\rLoad #--  33.33333%"},
        {10, 5, 1, -1, "\rLoad   50.0%"},    // default length: percentage only
        {0, 0, 1, 4, "\rLoad #### 100.0%"},  // an empty total is complete
    };
    for (const Case& c : cases) {
        // The arguments are total, prefix, suffix, decimals, length, fill and empty characters;
        // e.g. total 3 at iteration 1 with length 3 fills one cell and prints 33.33333 with five
        // decimals.
        PBar bar(c.total, "Load", "", c.decimals, c.length, "#", "-");
        EXPECT_EQ(bar.render(c.iteration), c.expected) << c.total << " " << c.iteration;
    }
}

TEST_F(PBarTest, ShrinksToTheTerminalAndAddsColors) {
    // 80 columns - 4 (prefix) - 5 (suffix with its added blank) - 4 - (4 + 1) = 62
    PBar wide(100, "Read", "done", 1, 500);
    // COLUMNS is only consulted when standard error is no terminal, so the width is only fixed in
    // that case.
    if (::isatty(STDERR_FILENO) == 0) {
        EXPECT_EQ(wide.length(), 62);
    }
    ColorDic colors = ColorDic::defaults();
    PBar::set_colors(colors);
    PBar bar(4, "P", "s", 1, 4, "\u2501", "\u257a");
    // The filled cells take one color and the rest another; the percentage keeps the second color
    // until the bar is full, as the 100% render shows.
    EXPECT_EQ(bar.render(1),
              "\rP \x1b[92m\u2501\x1b[95m\u257a\u257a\u257a \x1b[95m 25.0%\x1b[0m s");
    EXPECT_EQ(bar.render(4),
              "\rP \x1b[92m\u2501\u2501\u2501\u2501\x1b[95m \x1b[92m100.0%\x1b[0m s");
}

TEST_F(PBarTest, DrawsNothingWithoutATerminal) {
    test::TempDir dir;
    // Standard error goes to a file, which is no terminal.
    test::FdRedirect capture(STDERR_FILENO, dir.file("err"), false);
    {
        PBar bar(10, "x", "", 1, 5);
        PBar::Session update = bar.init();
        update(3);
        update(10);
    }
    EXPECT_EQ(capture.text(), "");
}

}  // namespace
}  // namespace velmora
