#include "service/io/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "domain/errors.hpp"
#include "service/io/interrupt.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

OutputStream::OutputStream(int fd) : fd_(fd), is_tty_(isatty(fd) == 1) {
    buffer_.reserve(CAPACITY);
}

OutputStream::~OutputStream() {
    try {
        flush();
    } catch (...) {
        // a destructor never throws; a broken pipe at exit is reported by the handler before
    }
}

void OutputStream::flush() {
    if (buffer_.empty()) return;
    // emptied also when the write fails, so that nothing is written twice
    struct Emptied {
        std::string& buffer;
        ~Emptied() { buffer.clear(); }
    } emptied{buffer_};
    write_all(buffer_.data(), buffer_.size());
}

void OutputStream::write_file_bytes(int file, long long offset, std::string_view bytes) {
    if (!encoding_.empty() || splice_failed_ || bytes.size() < DIRECT_SIZE) {
        write(bytes);
        return;
    }
    flush();
    grow_pipe();
    std::size_t done = 0;
    loff_t at = offset;
    while (done < bytes.size()) {
        const ssize_t n = ::splice(file, &at, fd_, nullptr, bytes.size() - done, SPLICE_F_MOVE);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            check_termination();
            continue;
        }
        if (n < 0 && errno == EPIPE) throw BrokenPipeError();
        // Not a pipe, a file system that cannot, or the file got shorter: the copy we have.
        // (What went into the pipe are references to the file's cached pages: a program that
        // rewrote those very bytes in place before the reader got them would show through,
        // as it would to any reader of a file that changes.)
        if (n < 0) splice_failed_ = true;
        break;
    }
    write_all(bytes.data() + done, bytes.size() - done);
}

void OutputStream::spill(std::string_view text) {
    flush();
    if (text.size() >= DIRECT_SIZE) {
        write_all(text.data(), text.size());
    } else {
        buffer_.append(text);
    }
}

void OutputStream::grow_pipe() {
    if (pipe_grown_) return;
    pipe_grown_ = true;
    // A pipe holds 64 KiB by default: big output then wakes the reader for every few pieces.
    // A larger pipe cuts the cost of moving text through it by a fifth. Fails harmlessly on
    // anything that is no pipe, or beyond the user's pipe limits.
    ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
}

void OutputStream::write_all(const char* data, std::size_t size) {
    if (size >= DIRECT_SIZE) grow_pipe();
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                // a reader that stopped reading must not keep SIGTERM from ending the run
                check_termination();
                continue;
            }
            if (errno == EPIPE || errno == EINVAL) throw BrokenPipeError();
            throw std::system_error(errno, std::generic_category(), "write to standard output");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputStream::redirect_to_null() {
    buffer_.clear();
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, fd_);
        ::close(null_fd);
    }
}

void OutputStream::set_encoding(const std::string& encoding) {
    if (is_utf8_name(encoding)) {
        encoding_.clear();
        encoder_.reset();
        return;
    }
    encoder_ = std::make_unique<StreamEncoder>(encoding, ErrorMode::STRICT);
    encoding_ = encoding;
}

void OutputStream::write_encoded(std::string_view text) {
    std::string bytes = encoder_->encode(text);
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
// messages are written one at a time; one encoder keeps a byte-order mark at the very start
std::unique_ptr<StreamEncoder> g_stderr_encoder;
}  // namespace

void set_stdin_encoding(const std::string& encoding) { g_stdin_encoding = encoding; }
const std::string& stdin_encoding() { return g_stdin_encoding; }
void set_stderr_encoding(const std::string& encoding) {
    g_stderr_encoding = encoding;
    g_stderr_encoder.reset();
}
std::string encode_for_stderr(std::string_view text) {
    if (!g_stderr_encoder)
        g_stderr_encoder = std::make_unique<StreamEncoder>(g_stderr_encoding, ErrorMode::REPLACE);
    return g_stderr_encoder->encode(text);
}
const std::string& stderr_encoding() { return g_stderr_encoding; }

OutputStream& out() {
    static OutputStream stream(STDOUT_FILENO);
    return stream;
}

}  // namespace velmora
