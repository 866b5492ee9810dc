#include "service/status/logger.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "service/text/encoding.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora {

StatusLogger logger;

StatusLogger::~StatusLogger() {
    // A hold left at exit (no screen got to end it) must not swallow the last messages. The
    // output stream and the encoding settings may already be gone: the bytes go out as they are.
    io_posix::write_all(STDERR_FILENO, held_text_);
    close();
}

const std::string& StatusLogger::color_of(LogLevel level) const {
    switch (level) {
        case LogLevel::DEBUG:
            return debug_color_;
        case LogLevel::INFO:
            return info_color_;
        case LogLevel::WARNING:
            return warning_color_;
        case LogLevel::ERROR:
            return error_color_;
        case LogLevel::CRITICAL:
            return critical_color_;
    }
    return error_color_;
}

void StatusLogger::log(LogLevel level, std::string_view message, std::string_view end) {
    if (!enabled(level)) return;
    const std::string& color = color_of(level);
    std::string text;
    text.reserve(color.size() + message.size() + reset_.size() + end.size());
    text += color;
    text += message;
    if (!color.empty()) text += reset_;
    text += end;
    write_raw(text);
}

void StatusLogger::write_raw(std::string_view text) {
    if (log_file_ != nullptr) {
        // The debug log is UTF-8: bytes that are not (file names, raw input) become U+FFFD.
        if (utf8::is_valid(text)) {
            std::fwrite(text.data(), 1, text.size(), log_file_);
        } else {
            std::string clean = decode(text, "utf-8", ErrorMode::REPLACE);
            std::fwrite(clean.data(), 1, clean.size(), log_file_);
        }
        return;
    }
    if (capture_ != nullptr) {
        *capture_ += text;
        return;
    }
    if (hold_depth_ > 0) {
        held_text_ += text;
        return;
    }
    write_stderr(text);
}

void StatusLogger::write_stderr(std::string_view text) {
    // Keep content and messages in order when both reach the same terminal.
    if (out().is_terminal()) {
        try {
            out().flush();
        } catch (...) {
        }
    }
    std::string encoded;
    if (!is_utf8_name(stderr_encoding())) {
        encoded = encode_for_stderr(text);
        text = encoded;
    }
    if (!io_posix::write_all(STDERR_FILENO, text)) {
        // Standard error is gone: nowhere left to report to, but the failure handler
        // must know (its exit status depends on it).
        stderr_write_error_ = errno;
    }
}

void StatusLogger::hold(bool on) {
    if (on) {
        ++hold_depth_;
        return;
    }
    if (hold_depth_ == 0) return;
    if (--hold_depth_ == 0 && !held_text_.empty()) write_stderr(std::exchange(held_text_, {}));
}

void StatusLogger::set_log_to_file(bool to_file) {
    close();
    if (to_file) log_file_ = std::fopen(std::string(DEBUG_LOG_FILE).c_str(), "a");
}

void StatusLogger::set_colors(const ColorDic& colors) {
    debug_color_ = colors[CKW::DEBUG];
    info_color_ = colors[CKW::INFO];
    warning_color_ = colors[CKW::WARNING];
    error_color_ = colors[CKW::ERROR];
    critical_color_ = colors[CKW::CRITICAL];
    reset_ = colors[CKW::RESET_ALL];
}

void StatusLogger::clear_colors() { set_colors(ColorDic::empty()); }

void StatusLogger::close() {
    if (log_file_ != nullptr) {
        std::fclose(log_file_);
        log_file_ = nullptr;
    }
}

}  // namespace velmora
