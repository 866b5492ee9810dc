/*
 * Delivers the bytes a slice selects from a file, in slice order. Regular files are read lazily:
 * each read call preads one window of the file covering as many selected bytes as fit in a 1 MiB
 * chunk, then picks them out of that window by offset. Pipes and devices have no size to slice by,
 * so they are read fully into memory at construction and sliced from that copy. In both cases
 * next_ counts the bytes already delivered within the span.
 */
#include "service/io/sliced_file_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "domain/errors.hpp"
#include "service/io/interrupt.hpp"

namespace velmora {

namespace {

// Size of one pread window, counted in file bytes rather than in selected bytes.
constexpr std::size_t CHUNK_SIZE = 1 << 20;

/// pread(2) of the whole range, retrying after signals; fewer bytes only at the end of file.
std::size_t pread_full(int fd, std::uint8_t* buffer, std::size_t size, long long offset,
                       const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                check_interrupt();
                continue;
            }
            throw io_posix::os_error(errno, path);
        }
        // Zero means end of file, so the caller gets fewer bytes than it asked for.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

SlicedFileReader::SlicedFileReader(const std::string& path, const Slice& slice)
    : path_(path), fd_(io_posix::open_for_reading(path)) {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) throw io_posix::os_error(errno, path);
    // Only a regular file reports a size that the slice can be resolved against up front.
    if (S_ISREG(st.st_mode)) {
        span_ = slice_span(static_cast<long long>(st.st_size), slice);
        return;
    }
    in_memory_ = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = io_posix::read_retry(fd_.get(), buffer, sizeof buffer);
        if (n < 0) throw io_posix::os_error(errno, path);
        if (n == 0) break;
        content_.append(buffer, static_cast<std::size_t>(n));
    }
    span_ = slice_span(static_cast<long long>(content_.size()), slice);
}

std::size_t SlicedFileReader::read_memory(std::uint8_t* buffer, std::size_t capacity) {
    std::size_t produced = 0;
    while (produced < capacity && next_ < span_.count) {
        buffer[produced++] =
            static_cast<std::uint8_t>(content_[static_cast<std::size_t>(span_.at(next_++))]);
    }
    return produced;
}

std::size_t SlicedFileReader::read(std::uint8_t* buffer, std::size_t capacity) {
    if (in_memory_) return read_memory(buffer, capacity);
    if (next_ >= span_.count || capacity == 0) return 0;
    check_interrupt();
    // Distance in the file between neighbouring selected bytes, whatever the slice's direction.
    const long long stride = span_.step > 0 ? span_.step : -span_.step;
    // Take as many selected bytes as one chunk of the file covers (at least one).
    long long per_chunk = std::max(1LL, static_cast<long long>(CHUNK_SIZE) / stride);
    // For example, with step 3 a chunk covers 1048576 / 3 = 349525 selected bytes. The window is
    // then (349525 - 1) * 3 + 1 = 1048573 file bytes wide.
    long long take = std::min({span_.count - next_, static_cast<long long>(capacity), per_chunk});
    long long first = span_.at(next_);
    long long last = span_.at(next_ + take - 1);
    // A negative step walks backwards, so the last selected byte can be the lowest offset. With
    // step -2 at offsets 10, 8 and 6, low is 6 and the width is 5.
    long long low = std::min(first, last);
    auto width = static_cast<std::size_t>((take - 1) * stride + 1);
    if (chunk_.size() < width) chunk_.resize(width);
    std::size_t got = pread_full(fd_.get(), chunk_.data(), width, low, path_);
    std::size_t produced = 0;
    for (long long k = 0; k < take; ++k) {
        // Each selected byte sits at its file offset minus low inside the window.
        auto offset = static_cast<std::size_t>(span_.at(next_ + k) - low);
        if (offset >= got) break;  // the file shrank under us
        buffer[produced++] = chunk_[offset];
    }
    // A short read shrinks the span, so later calls return 0 and size() reports only what was
    // delivered.
    if (produced < static_cast<std::size_t>(take))
        span_.count = next_ + static_cast<long long>(produced);
    next_ += static_cast<long long>(produced);
    return produced;
}

}  // namespace velmora
