#pragma once
// Where each row of a text starts, for texts of any size: an offset of 8 bytes every 1,024 rows
// and 4 bytes per row relative to it, so that the index of a file of ten million rows takes about
// 40 MB instead of the 80 MB of a plain table of offsets. A row that starts more than 4 GiB past
// its group's first row (rows that long are rare) is kept in a small table of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

class RowIndex {
  public:
    /// Appends the start of the next row; starts never decrease.
    void push(std::uint64_t start);
    std::uint64_t operator[](std::size_t row) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// The bytes the index holds, for the benchmark's memory figures.
    std::size_t memory_bytes() const;

  private:
    static constexpr unsigned GROUP_BITS = 10;
    // The per-row deltas live in chunks of fixed size, so that growing the index never copies
    // it (a doubling vector would briefly hold it three times over).
    static constexpr unsigned CHUNK_BITS = 16;
    static constexpr std::uint32_t WIDE = UINT32_MAX;
    std::size_t size_ = 0;
    std::vector<std::uint64_t> bases_;
    std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
    std::vector<std::pair<std::size_t, std::uint64_t>> wide_;
};

}  // namespace velmora
