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
        if (!encoding_.empty()) {
            write_encoded(text);
            return;
        }
        if (buffer_.size() + text.size() > CAPACITY) {
            spill(text);
            return;
        }
        buffer_.append(text);
    }
    void put(char c) {
        if (!encoding_.empty()) {
            write_encoded(std::string_view(&c, 1));
            return;
        }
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
    /// Re-encodes everything written from now on (UTF-8 needs nothing).
    void set_encoding(const std::string& encoding);

private:
    static constexpr std::size_t CAPACITY = 1 << 17;
    void spill(std::string_view text);
    void write_encoded(std::string_view text);
    void write_all(const char* data, std::size_t size);

    int fd_;
    bool is_tty_;
    std::string buffer_;
    std::string encoding_;
};

/// Standard output.
OutputStream& out();

/// The encodings of standard input and standard error ("utf-8" unless re-encoded).
void set_stdin_encoding(const std::string& encoding);
const std::string& stdin_encoding();
void set_stderr_encoding(const std::string& encoding);
const std::string& stderr_encoding();

}  // namespace velmora
