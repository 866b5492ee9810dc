/*
 * Serves a hex editor's bytes from a file or from memory. A regular file is read with pread: short
 * reads go through a small least-recently-used page cache, and long reads go straight to the file.
 * Any other source is read sequentially into memory_ by make_available, and read copies from
 * there. A caller must therefore make a range available before reading it.
 */
#include "fullscreen/hex/hex_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "service/io/interrupt.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

/// Bytes read from a sequential source at a time.
constexpr long long STREAM_BLOCK = 1 << 20;

}  // namespace

std::unique_ptr<ByteSource> ByteSource::open_file(const std::string& path) {
    std::unique_ptr<ByteSource> source(new ByteSource());
    source->fd_ = io_posix::open_for_reading(path);
    source->path_ = path;
    struct stat st {};
    // If fstat fails or the file is not regular (a pipe, a device), the source stays sequential,
    // with nothing known and complete_ false.
    if (::fstat(source->fd_.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        source->random_access_ = true;
        source->complete_ = true;
        source->known_ = static_cast<long long>(st.st_size);
    }
    return source;
}

std::unique_ptr<ByteSource> ByteSource::from_bytes(std::string bytes) {
    std::unique_ptr<ByteSource> source(new ByteSource());
    source->known_ = static_cast<long long>(bytes.size());
    source->memory_ = std::move(bytes);
    source->complete_ = true;
    return source;
}

ByteSource::~ByteSource() = default;

long long ByteSource::make_available(long long count) {
    while (!complete_ && known_ < count) {
        check_interrupt();  // a device that never blocks (/dev/zero) gives no EINTR
        std::size_t old = memory_.size();
        // Reads at least a block even when fewer bytes are missing: asking an empty pipe for 10
        // bytes reads up to 1 MiB.
        long long want = std::max(STREAM_BLOCK, count - known_);
        memory_.resize(old + static_cast<std::size_t>(want));
        ssize_t n =
            io_posix::read_retry(fd_.get(), memory_.data() + old, static_cast<std::size_t>(want));
        if (n < 0) {
            int err = errno;
            // The buffer shrinks back so that known_ counts only bytes that were actually read.
            memory_.resize(old);
            complete_ = true;  // what could be read is all there is
            throw io_posix::os_error(err, path_);
        }
        memory_.resize(old + static_cast<std::size_t>(n));
        known_ = static_cast<long long>(memory_.size());
        if (n == 0) complete_ = true;
    }
    // For a regular file the loop never runs, so this is count capped at the size seen at opening.
    return std::min(count, known_);
}

long long ByteSource::read_file(long long offset, long long count, char* out) {
    long long done = 0;
    while (done < count) {
        check_interrupt();
        ssize_t n = ::pread(fd_.get(), out + done, static_cast<std::size_t>(count - done),
                            static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw io_posix::os_error(errno, path_);
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

void ByteSource::read(long long offset, long long count, char* out, bool strict) {
    if (count <= 0) return;
    if (!random_access_) {
        // Copies with no bounds check, so the range must already be available.
        std::memcpy(out, memory_.data() + offset, static_cast<std::size_t>(count));
        return;
    }
    if (count >= PAGE_SIZE) {
        // Long runs (saving, searching) go around the cache, which keeps what the screen shows.
        long long got = read_file(offset, count, out);
        if (got < count) {
            if (strict) {
                throw IoError(EIO,
                              "The file became shorter while it was open: " + quoted_form(path_));
            }
            std::memset(out + got, 0, static_cast<std::size_t>(count - got));
        }
        return;
    }
    // Short reads go page by page: offset 65530 with count 10 takes 6 bytes from page 0 and 4 from
    // page 1.
    while (count > 0) {
        const Page& p = page(offset / PAGE_SIZE);
        long long in_page = offset % PAGE_SIZE;
        long long take = std::min(count, PAGE_SIZE - in_page);
        // A page shorter than PAGE_SIZE (the end of the file, or a file that shrank) yields fewer
        // than take bytes. The rest reads as zero unless strict.
        long long have =
            std::max(0LL, std::min(take, static_cast<long long>(p.bytes.size()) - in_page));
        if (have < take && strict) {
            throw IoError(EIO, "The file became shorter while it was open: " + quoted_form(path_));
        }
        if (have > 0) std::memcpy(out, p.bytes.data() + in_page, static_cast<std::size_t>(have));
        if (have < take) std::memset(out + have, 0, static_cast<std::size_t>(take - have));
        out += take;
        offset += take;
        count -= take;
    }
}

std::uint8_t ByteSource::at(long long offset) {
    char byte = 0;
    // Not strict, so a byte past the file's current end reads as 0.
    read(offset, 1, &byte, false);
    return static_cast<std::uint8_t>(byte);
}

const ByteSource::Page& ByteSource::page(long long index) {
    // Each lookup ticks clock_, and used records the tick of a page's last access. The page with
    // the smallest tick is evicted.
    ++clock_;
    Page* victim = nullptr;
    for (Page& p : pages_) {
        if (p.index == index) {
            p.used = clock_;
            return p;
        }
        if (victim == nullptr || p.used < victim->used) victim = &p;
    }
    if (pages_.size() < CACHED_PAGES) {
        pages_.reserve(CACHED_PAGES);  // the pages never move once handed out
        pages_.emplace_back();
        victim = &pages_.back();
    }
    // The page claims no index while it is refilled, so if read_file throws it cannot later be
    // found holding stale bytes.
    victim->index = -1;
    victim->bytes.resize(static_cast<std::size_t>(PAGE_SIZE));
    long long got = read_file(index * PAGE_SIZE, PAGE_SIZE, victim->bytes.data());
    victim->bytes.resize(static_cast<std::size_t>(got));
    victim->index = index;
    victim->used = clock_;
    return *victim;
}

}  // namespace velmora
