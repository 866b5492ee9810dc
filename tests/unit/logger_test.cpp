/*
 * Exercises the process-wide logger: how print joins values, filtering by level, per-level colors,
 * the debug log file in the current directory and holding standard error output. logger is one
 * shared object. So the fixture resets level, colors and file logging before and after every test,
 * and it sends standard error into a temporary file that written() reads back.
 */
#include "service/status/logger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fd_capture.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using test::FdRedirect;
using test::TempDir;

// Each test gets a fresh logger state and its standard error captured.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.close();
        logger.set_level(LogLevel::INFO);
        logger.clear_colors();
        capture_ = std::make_unique<FdRedirect>(STDERR_FILENO, dir_.file(".stderr"), false);
    }
    void TearDown() override {
        capture_.reset();
        logger.close();
        logger.set_level(LogLevel::INFO);
        logger.clear_colors();
    }
    std::string written() const { return capture_->text(); }

    TempDir dir_;
    std::unique_ptr<FdRedirect> capture_;
};

// print takes the level, separator and end before the values. An empty end leaves the line open,
// so the next error() continues it ("ccontinued"), and booleans print as True and False.
TEST_F(LoggerTest, FormatsValuesWithSeparatorAndEnd) {
    logger.print(LogLevel::ERROR, "-", "\n", "a", 1);
    logger.print(LogLevel::ERROR, " ", "", "x", 2.5, 'c');
    logger.error("continued");
    logger.print(LogLevel::ERROR, ", ", "!\n", true, false);
    EXPECT_EQ(written(), "a-1\nx 2.5 ccontinued\nTrue, False!\n");
}

// Each case restarts the capture so written() holds only that case's messages. A DEBUG print shows
// only when DEBUG is the level.
TEST_F(LoggerTest, DropsMessagesBelowTheLevel) {
    struct Case {
        LogLevel current;
        std::string expected;
    } cases[] = {
        {LogLevel::DEBUG, "d\ni\nw\ne\nc\n"},
        {LogLevel::INFO, "i\nw\ne\nc\n"},
        {LogLevel::WARNING, "w\ne\nc\n"},
        {LogLevel::CRITICAL, "c\n"},
    };
    for (const Case& c : cases) {
        capture_.reset();
        capture_ = std::make_unique<FdRedirect>(STDERR_FILENO, dir_.file(".stderr"), false);
        logger.set_level(c.current);
        logger.debug("d");
        logger.info("i");
        logger.warning("w");
        logger.error("e");
        logger.critical("c");
        logger.print(LogLevel::DEBUG, " ", "\n", "never", "built");
        EXPECT_EQ(written(),
                  c.current == LogLevel::DEBUG ? c.expected + "never built\n" : c.expected);
        EXPECT_EQ(logger.enabled(LogLevel::INFO), c.current <= LogLevel::INFO);
    }
}

// A colored message is color, text, reset, then end, so the reset comes before the empty end of
// "careful". INFO with an empty color gets no escapes at all, and debug needs the level lowered to
// show.
TEST_F(LoggerTest, ColorsByLevelAndResetOnlyWithAColor) {
    ColorDic colors = ColorDic::defaults();
    colors[CKW::INFO] = "";  // a level without color gets no reset either
    logger.set_colors(colors);
    logger.error("bad");
    logger.warning("careful", "");
    logger.info("plain");
    logger.set_level(LogLevel::DEBUG);
    logger.debug("dbg");
    logger.critical("crit");
    logger.clear_colors();
    logger.error("uncolored");
    EXPECT_EQ(written(),
              "\x1b[91mbad\x1b[0m\n"
              "\x1b[33mcareful\x1b[0m"
              "plain\n"
              "\x1b[90mdbg\x1b[0m\n"
              "\x1b[31mcrit\x1b[0m\n"
              "uncolored\n");
}

// File logging appends to vlx_debug.log in the current directory, hence the move into the
// temporary directory. While it is on, standard error gets nothing and an invalid byte is written
// as U+FFFD; close() turns it off.
TEST_F(LoggerTest, DebugLogFileAppendsUntilClosed) {
    std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    dir_.write("vlx_debug.log", "earlier\n");
    logger.set_log_to_file(true);
    EXPECT_TRUE(logger.log_to_file());
    logger.error("to file");
    logger.info("not \xff valid");
    EXPECT_EQ(written(), "");
    logger.close();
    EXPECT_FALSE(logger.log_to_file());
    logger.error("back on stderr");
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(dir_.read("vlx_debug.log"), "earlier\nto file\nnot \uFFFD valid\n");
    EXPECT_EQ(written(), "back on stderr\n");
}

// Held messages keep their colors and order and come out together when the LoggerHold scope ends.
// A level change made during the hold still applies.
TEST_F(LoggerTest, HoldKeepsStandardErrorBackUntilTheLastHoldEnds) {
    logger.set_colors(ColorDic::defaults());
    logger.error("before");
    {
        LoggerHold outer;
        logger.warning("first", "");
        logger.hold(true);  // holds nest: only the outer one lets the text out
        logger.info("second");
        logger.hold(false);
        EXPECT_EQ(written(), "\x1b[91mbefore\x1b[0m\n");
        logger.set_level(LogLevel::DEBUG);
        logger.debug("third");
        EXPECT_TRUE(logger.held());
    }
    EXPECT_FALSE(logger.held());
    logger.error("after");
    logger.hold(false);  // an unmatched release changes nothing
    logger.error("last");
    EXPECT_EQ(written(),
              "\x1b[91mbefore\x1b[0m\n"
              "\x1b[33mfirst\x1b[0m"
              "\x1b[93msecond\x1b[0m\n"
              "\x1b[90mthird\x1b[0m\n"
              "\x1b[91mafter\x1b[0m\n"
              "\x1b[91mlast\x1b[0m\n");
}

// A hold delays only standard error: the file gets its message at once. After close() ends file
// logging, the next message is held until the scope ends.
TEST_F(LoggerTest, HoldLeavesTheDebugLogFileDirect) {
    std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    logger.set_log_to_file(true);
    {
        LoggerHold hold;
        logger.error("into the file");
        logger.close();
        EXPECT_EQ(dir_.read("vlx_debug.log"), "into the file\n");
        logger.error("held for stderr");
        EXPECT_EQ(written(), "");
    }
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(written(), "held for stderr\n");
}

}  // namespace
}  // namespace velmora
