/*
 * Reads a whole regular file into an uninitialized heap buffer sized from fstat plus one byte. The
 * spare byte lets the final read return 0 without a grow. A file that grows during the read
 * doubles the capacity through grow, which copies the bytes read so far.
 */
#include "service/io/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {

bool FileText::read(const std::string& path) {
    const io_posix::FileDescriptor file_descriptor(io_posix::open_read_descriptor(path.c_str()));
    const int fd = file_descriptor.get();
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    data_.reset(new char[capacity]);
    size_ = 0;
    for (;;) {
        if (size_ == capacity) grow(capacity *= 2);  // the file grew while read
        ssize_t n = ::read(fd, data_.get() + size_, capacity - size_);
        // A signal interrupted the read: check_interrupt throws if Ctrl+C or a termination signal
        // is pending, otherwise the read is retried.
        if (n < 0 && errno == EINTR) {
            check_interrupt();
            continue;
        }
        if (n < 0) return false;
        if (n == 0) return true;
        size_ += static_cast<std::size_t>(n);
    }
}

void FileText::grow(std::size_t capacity) {
    std::unique_ptr<char[]> bigger(new char[capacity]);
    std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
}

}  // namespace velmora
