#pragma once
// Maps the distinct symbols of one sequence (interned line ids or code points) to dense slot
// numbers 0, 1, 2, ... in order of first occurrence. The sequence matcher keeps its per-symbol
// data in plain vectors indexed by slot, so that the hot loops do one cheap look-up per element
// instead of a node-based hash map access. Symbols below 128 (ASCII code points, the first line
// ids) are looked up directly; the rest by open addressing in a table sized for the sequence.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

template <typename Symbol>
class SymbolIndex {
  public:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    /// Empties the index and sizes it for up to `max_symbols` distinct symbols.
    void reset(std::size_t max_symbols) {
        direct_.fill(NONE);
        size_ = 0;
        std::size_t capacity = 16;
        shift_ = 28;
        while (capacity < 2 * max_symbols) {
            capacity *= 2;
            --shift_;
        }
        table_.assign(capacity, Entry{});
        mask_ = capacity - 1;
    }

    /// The slot of `symbol`, which becomes the next slot when it is new. At most `max_symbols`
    /// distinct symbols may be inserted.
    std::uint32_t insert(Symbol symbol) {
        const auto key = static_cast<std::uint32_t>(symbol);
        if (key < DIRECT) {
            std::uint32_t& slot = direct_[key];
            if (slot == NONE) slot = size_++;
            return slot;
        }
        for (std::size_t at = hash(key);; at = (at + 1) & mask_) {
            Entry& entry = table_[at];
            if (entry.slot == NONE) {
                entry.key = key;
                entry.slot = size_++;
                return entry.slot;
            }
            if (entry.key == key) return entry.slot;
        }
    }

    /// The slot of `symbol`, or NONE.
    std::uint32_t find(Symbol symbol) const {
        const auto key = static_cast<std::uint32_t>(symbol);
        if (key < DIRECT) return direct_[key];
        for (std::size_t at = hash(key);; at = (at + 1) & mask_) {
            const Entry& entry = table_[at];
            if (entry.slot == NONE) return NONE;
            if (entry.key == key) return entry.slot;
        }
    }

    std::size_t size() const { return size_; }

  private:
    static constexpr std::uint32_t DIRECT = 128;

    struct Entry {
        std::uint32_t key = 0;
        std::uint32_t slot = NONE;
    };

    std::size_t hash(std::uint32_t key) const {
        // Fibonacci hashing (the top bits of the product) spreads both consecutive ids and
        // clustered code points.
        return static_cast<std::size_t>((key * 0x9E3779B1u) >> shift_);
    }

    std::array<std::uint32_t, DIRECT> direct_{};
    std::vector<Entry> table_;
    std::size_t mask_ = 0;
    unsigned shift_ = 28;
    std::uint32_t size_ = 0;
};

}  // namespace velmora
