#include "service/helper/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "domain/errors.hpp"

namespace velmora {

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
    pending.swap(buffer_);
    buffer_.reserve(CAPACITY);
    write_all(pending.data(), pending.size());
}

void OutputStream::spill(std::string_view text) {
    flush();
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

OutputStream& out() {
    static OutputStream stream(STDOUT_FILENO);
    return stream;
}

}  // namespace velmora
