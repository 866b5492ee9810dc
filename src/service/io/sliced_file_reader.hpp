#pragma once
// Reads the bytes of a file selected by a (start, stop, step) slice, in order, a piece at a time,
// so that views over very large files never hold the whole file in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/arguments.hpp"
#include "domain/content_buffer.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {

class SlicedFileReader {
  public:
    /// Opens the file; throws IoError when it cannot be opened or read.
    SlicedFileReader(const std::string& path, const Slice& slice);

    /// Number of bytes the slice selects.
    long long size() const { return span_.count; }
    /// Copies the next selected bytes into `buffer` (at most `capacity`); 0 at the end. A file
    /// that shrinks while it is read simply ends early.
    std::size_t read(std::uint8_t* buffer, std::size_t capacity);

  private:
    std::size_t read_memory(std::uint8_t* buffer, std::size_t capacity);

    std::string path_;
    io_posix::FileDescriptor fd_;
    SliceSpan span_;
    long long next_ = 0;  // index within the slice of the next byte to deliver
    std::vector<std::uint8_t> chunk_;
    // Pipes and devices have no size to slice by: their bytes are read once into memory.
    bool in_memory_ = false;
    std::string content_;
};

}  // namespace velmora
