/*
 * Buffers standard output in one string of up to CAPACITY bytes and writes it with write calls
 * that retry after interruptions and short writes. Text that would overflow the buffer flushes it
 * first, and text of at least CAPACITY bytes bypasses the buffer. When an encoding other than
 * UTF-8 is set, each write is encoded before buffering. out() returns the single stream for
 * standard output, created on first use.
 */
#include "service/helper/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "domain/errors.hpp"
#include "service/helper/encoding.hpp"

namespace velmora {

// isatty is asked once here, and is_terminal returns the stored answer.
OutputStream::OutputStream(int fd) : fd_(fd), is_tty_(isatty(fd) == 1) { buffer_.reserve(CAPACITY); }

OutputStream::~OutputStream() {
    try {
        flush();
    } catch (...) {
        // a destructor never throws; a broken pipe at exit is reported by the handler before
    }
}

void OutputStream::flush() {
    if (buffer_.empty()) return;
    std::string pending;
    // The buffer is emptied before writing, so if write_all throws, a later flush or the
    // destructor does not write the same bytes again.
    pending.swap(buffer_);
    buffer_.reserve(CAPACITY);
    write_all(pending.data(), pending.size());
}

void OutputStream::spill(std::string_view text) {
    flush();
    // Example: with CAPACITY 131072, a 200000-byte text is written directly after the flush, while
    // a 1000-byte text starts the new buffer.
    if (text.size() >= CAPACITY) {
        write_all(text.data(), text.size());
    } else {
        buffer_.append(text);
    }
}

void OutputStream::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EPIPE and EINVAL become BrokenPipeError; any other error keeps its errno in a
            // system_error.
            if (errno == EPIPE || errno == EINVAL) throw BrokenPipeError();
            throw std::system_error(errno, std::generic_category(), "write to standard output");
        }
        // A short write moves past the accepted bytes and loops for the rest.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputStream::redirect_to_null() {
    buffer_.clear();
    // dup2 replaces fd_ itself, so every later write and flush goes to the null device. If open
    // fails, the descriptor is left as it was.
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, fd_);
        ::close(null_fd);
    }
}

void OutputStream::set_encoding(const std::string& encoding) {
    if (is_utf8_name(encoding)) {
        encoding_.clear();
        return;
    }
    encode("", encoding);  // an unknown name fails here, at first use
    encoding_ = encoding;
}

void OutputStream::write_encoded(std::string_view text) {
    std::string bytes = encode(text, encoding_);
    // Flushes when the encoded bytes would not fit, then writes large outputs directly, as spill
    // does.
    if (buffer_.size() + bytes.size() > CAPACITY) flush();
    if (bytes.size() >= CAPACITY) {
        write_all(bytes.data(), bytes.size());
    } else {
        buffer_.append(bytes);
    }
}

namespace {
std::string g_stdin_encoding = "utf-8";
std::string g_stderr_encoding = "utf-8";
}  // namespace

void set_stdin_encoding(const std::string& encoding) { g_stdin_encoding = encoding; }
const std::string& stdin_encoding() { return g_stdin_encoding; }
void set_stderr_encoding(const std::string& encoding) { g_stderr_encoding = encoding; }
const std::string& stderr_encoding() { return g_stderr_encoding; }

OutputStream& out() {
    // A function-local static: created on the first call and flushed by its destructor at normal
    // exit.
    static OutputStream stream(STDOUT_FILENO);
    return stream;
}

}  // namespace velmora
