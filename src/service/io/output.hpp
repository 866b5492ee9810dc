#pragma once
// The one buffered writer of standard output. Content goes through it; it flushes explicitly
// (before prompts, before reading the terminal, before a log line when stdout is a terminal,
// and at exit), never per line to a pipe.

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class StreamEncoder;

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
        // a big text goes out as it is, without a copy through the buffer
        if (buffer_.size() + text.size() > CAPACITY || text.size() >= DIRECT_SIZE) {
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
    /// Writes `bytes`, which were just read from `offset` of the regular file `file`. Into a
    /// pipe they are moved from the file by the kernel (no copy through the program); wherever
    /// that does not work, or the file no longer holds them, `bytes` are written as usual.
    void write_file_bytes(int file, long long offset, std::string_view bytes);
    /// Whether the descriptor is a terminal (asked once).
    bool is_terminal() const { return is_tty_; }
    /// After a broken pipe: drop the buffer and send later output to the null device.
    void redirect_to_null();
    int fd() const { return fd_; }
    /// Re-encodes everything written from now on (UTF-8 needs nothing).
    void set_encoding(const std::string& encoding);

  private:
    static constexpr std::size_t CAPACITY = 1 << 17;
    static constexpr std::size_t DIRECT_SIZE = CAPACITY / 2;
    void spill(std::string_view text);
    void write_encoded(std::string_view text);
    void write_all(const char* data, std::size_t size);
    /// Once big output starts: a larger pipe, if the output is one.
    void grow_pipe();

    int fd_;
    bool is_tty_;
    bool splice_failed_ = false;
    bool pipe_grown_ = false;  // moving file bytes into this output did not work
    std::string buffer_;
    std::string encoding_;
    // one encoder for the whole output, so that a byte-order mark is written once, at the start
    std::unique_ptr<StreamEncoder> encoder_;
};

/// Standard output.
OutputStream& out();

/// The encodings of standard input and standard error ("utf-8" unless re-encoded).
void set_stdin_encoding(const std::string& encoding);
const std::string& stdin_encoding();
void set_stderr_encoding(const std::string& encoding);
const std::string& stderr_encoding();
/// The bytes of a message for standard error in its encoding (a byte-order mark only before the
/// first message); characters it cannot hold are replaced.
std::string encode_for_stderr(std::string_view text);

}  // namespace velmora
