#pragma once
// The one status logger. Every warning, error, hint and debug line goes through it: the level's
// color, the message, the reset color (only when the level has a color) and the end text. No
// time, level name or program name is added.

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "const/colorconstants.hpp"

namespace velmora {

enum class LogLevel : int { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

class StatusLogger {
public:
    StatusLogger() = default;
    StatusLogger(const StatusLogger&) = delete;
    StatusLogger& operator=(const StatusLogger&) = delete;
    ~StatusLogger();

    /// Writes `message` followed by `end` at `level` when the level is at least the current one.
    void log(LogLevel level, std::string_view message, std::string_view end = "\n");

    void debug(std::string_view m, std::string_view end = "\n") { log(LogLevel::DEBUG, m, end); }
    void info(std::string_view m, std::string_view end = "\n") { log(LogLevel::INFO, m, end); }
    void warning(std::string_view m, std::string_view end = "\n") { log(LogLevel::WARNING, m, end); }
    void error(std::string_view m, std::string_view end = "\n") { log(LogLevel::ERROR, m, end); }
    void critical(std::string_view m, std::string_view end = "\n") { log(LogLevel::CRITICAL, m, end); }

    /// Print-like call: the values converted to text and joined by `sep`.
    template <typename... Values>
    void print(LogLevel level, std::string_view sep, std::string_view end, const Values&... values) {
        if (!enabled(level)) return;
        std::ostringstream text;
        bool first = true;
        ((text << (first ? std::string_view() : sep), put_value(text, values), first = false), ...);
        log(level, text.str(), end);
    }

    bool enabled(LogLevel level) const { return static_cast<int>(level) >= static_cast<int>(level_); }
    void set_level(LogLevel level) { level_ = level; }
    LogLevel level() const { return level_; }
    /// Switches to the debug log file "vlx_debug.log" (true) or standard error (false).
    void set_log_to_file(bool to_file);
    bool log_to_file() const { return log_file_ != nullptr; }
    void set_colors(const ColorDic& colors);
    void clear_colors();
    /// Closes the destination and returns to standard error.
    void close();
    /// Error number of the last failed write to standard error (EPIPE when nobody reads it), or 0.
    int stderr_write_error() const { return stderr_write_error_; }
    /// While held, messages for standard error are kept back (a full-screen tool owns the
    /// terminal) and written in order when the last hold ends. Holds nest: each hold(true) needs
    /// its hold(false). The debug log file is written at once either way.
    void hold(bool on);
    bool held() const { return hold_depth_ > 0; }
    /// While set, messages for standard error are appended to `*into` instead (a full-screen
    /// tool shows its own message for them); nullptr ends it. The debug log file is written at
    /// once either way. Returns the capture it replaces.
    std::string* capture(std::string* into) { return std::exchange(capture_, into); }

private:
    template <typename T>
    static void put_value(std::ostringstream& text, const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            text << (value ? "True" : "False");  // the spelling users know from messages
        } else {
            text << value;
        }
    }
    const std::string& color_of(LogLevel level) const;
    void write_raw(std::string_view text);
    void write_stderr(std::string_view text);

    LogLevel level_ = LogLevel::INFO;
    std::string debug_color_, info_color_, warning_color_, error_color_, critical_color_, reset_;
    std::FILE* log_file_ = nullptr;
    int stderr_write_error_ = 0;
    int hold_depth_ = 0;
    std::string held_text_;
    std::string* capture_ = nullptr;
};

extern StatusLogger logger;

/// Holds the logger's standard-error output for the life of the object.
class LoggerHold {
public:
    explicit LoggerHold(StatusLogger& target = logger) : target_(target) { target_.hold(true); }
    ~LoggerHold() {
        try {
            target_.hold(false);
        } catch (...) {  // the held text is lost rather than the process
        }
    }
    LoggerHold(const LoggerHold&) = delete;
    LoggerHold& operator=(const LoggerHold&) = delete;

private:
    StatusLogger& target_;
};

/// Collects what the logger would write to standard error for the life of the object.
class LoggerCapture {
public:
    explicit LoggerCapture(StatusLogger& target = logger)
        : target_(target), outer_(target_.capture(&text_)) {}
    ~LoggerCapture() { target_.capture(outer_); }
    LoggerCapture(const LoggerCapture&) = delete;
    LoggerCapture& operator=(const LoggerCapture&) = delete;
    const std::string& text() const { return text_; }

private:
    StatusLogger& target_;
    std::string text_;
    std::string* outer_;
};

inline constexpr std::string_view DEBUG_LOG_FILE = "vlx_debug.log";

}  // namespace velmora
