#pragma once
// The bytes a hex editor shows, as they were read: a regular file is read at random offsets in
// pages that are kept in a small cache, so that a 1 GB file costs a few MiB; a pipe, a device or
// a commit's version of a file is held in memory, read from its start as far as asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/io/io_posix.hpp"

namespace velmora {

class ByteSource {
  public:
    /// A regular file is read on demand; anything else (a pipe, a device) is read sequentially
    /// into memory as far as it is asked for. Throws IoError when the file cannot be opened.
    static std::unique_ptr<ByteSource> open_file(const std::string& path);
    /// Bytes already in memory.
    static std::unique_ptr<ByteSource> from_bytes(std::string bytes);

    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource();

    /// Makes the first `count` bytes (or all of them, when there are fewer) readable; how many
    /// that is.
    long long make_available(long long count);
    /// The bytes readable without reading further (for a file: its size when it was opened).
    long long available() const { return known_; }
    /// Whether every byte of the source is known.
    bool complete() const { return complete_; }

    /// Copies [offset, offset + count) into `out`; the range must be available. When the file
    /// shrank since it was opened, `strict` throws IoError and otherwise the missing bytes read
    /// as zero.
    void read(long long offset, long long count, char* out, bool strict);
    /// One byte through the page cache.
    std::uint8_t at(long long offset);

    /// Page size and number of cached pages.
    static constexpr long long PAGE_SIZE = 64 * 1024;
    static constexpr std::size_t CACHED_PAGES = 64;

  private:
    ByteSource() = default;
    struct Page {
        long long index = -1;
        unsigned long long used = 0;
        std::string bytes;
    };
    const Page& page(long long index);
    /// pread until `count` bytes or the end of the file; the number read.
    long long read_file(long long offset, long long count, char* out);

    io_posix::FileDescriptor fd_;
    std::string path_;
    bool random_access_ = false;
    bool complete_ = false;
    long long known_ = 0;
    std::string memory_;  // the bytes of a source without random access
    std::vector<Page> pages_;
    unsigned long long clock_ = 0;
};

}  // namespace velmora
