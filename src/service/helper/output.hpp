#pragma once
// The one buffered writer of standard output. Content goes through it; it flushes explicitly
// (before prompts, before reading the terminal, before a log line when stdout is a terminal,
// and at exit), never per line to a pipe.

#include <string>
#include <string_view>

namespace velmora {

class OutputStream {
public:
    explicit OutputStream(int fd);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream();

    void write(std::string_view text) {
        if (buffer_.size() + text.size() > CAPACITY) {
            spill(text);
            return;
        }
        buffer_.append(text);
    }
    void put(char c) {
        if (buffer_.size() + 1 > CAPACITY) flush();
        buffer_.push_back(c);
    }
    /// Writes everything buffered; a closed pipe throws BrokenPipeError.
    void flush();
    /// Whether the descriptor is a terminal (asked once).
    bool is_terminal() const { return is_tty_; }
    /// After a broken pipe: drop the buffer and send later output to the null device.
    void redirect_to_null();
    int fd() const { return fd_; }

private:
    static constexpr std::size_t CAPACITY = 1 << 16;
    void spill(std::string_view text);
    void write_all(const char* data, std::size_t size);

    int fd_;
    bool is_tty_;
    std::string buffer_;
};

/// Standard output.
OutputStream& out();

}  // namespace velmora
