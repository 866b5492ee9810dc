/*
 * Stores the start offset of each row compactly: one 64-bit base per group of 1,024 rows, plus a
 * 32-bit delta per row held in chunks of 65,536 entries. A delta that would not fit is stored as
 * the WIDE marker and saved with its row in wide_. push must be called with row starts in order,
 * and lookups read back whichever form was stored.
 */
#include "service/document/row_index.hpp"

#include <algorithm>

namespace velmora {

// The first row of each group sets that group's base to its own start, so its delta is 0. Example:
// row 1025 belongs to group 1 and sits at index 1025 of chunk 0.
void RowIndex::push(std::uint64_t start) {
    const std::size_t row = size_;
    if ((row >> GROUP_BITS) >= bases_.size()) bases_.push_back(start);
    if ((row >> CHUNK_BITS) >= chunks_.size()) {
        chunks_.push_back(std::make_unique<std::uint32_t[]>(std::size_t{1} << CHUNK_BITS));
    }
    const std::uint64_t delta = start - bases_.back();
    std::uint32_t& slot = chunks_.back()[row & ((std::size_t{1} << CHUNK_BITS) - 1)];
    if (delta < WIDE) {
        slot = static_cast<std::uint32_t>(delta);
    } else {
        slot = WIDE;
        wide_.emplace_back(row, start);
    }
    ++size_;
}

// Precondition: row < size(). wide_ is sorted by row because push only appends, so the lower_bound
// search finds the entry for this row.
std::uint64_t RowIndex::operator[](std::size_t row) const {
    const std::uint32_t delta =
        chunks_[row >> CHUNK_BITS][row & ((std::size_t{1} << CHUNK_BITS) - 1)];
    if (delta != WIDE) return bases_[row >> GROUP_BITS] + delta;
    auto it = std::lower_bound(wide_.begin(), wide_.end(), row,
                               [](const auto& entry, std::size_t r) { return entry.first < r; });
    return it->second;
}

std::size_t RowIndex::memory_bytes() const {
    return bases_.capacity() * sizeof(std::uint64_t) +
           chunks_.size() * (sizeof(std::uint32_t) << CHUNK_BITS) +
           wide_.capacity() * sizeof(wide_[0]);
}

}  // namespace velmora
