#pragma once
// The one status logger. Every warning, error, hint and debug line goes through it: the level's
// color, the message, the reset color (only when the level has a color) and the end text. No
// time, level name or program name is added.

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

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

    LogLevel level_ = LogLevel::INFO;
    std::string debug_color_, info_color_, warning_color_, error_color_, critical_color_, reset_;
    std::FILE* log_file_ = nullptr;
    int stderr_write_error_ = 0;
};

extern StatusLogger logger;

inline constexpr std::string_view DEBUG_LOG_FILE = "vlx_debug.log";

}  // namespace velmora
