#pragma once
// Searching the hex editor's bytes for a run of hexadecimal digits. A match may start at either
// digit of a byte, so "ABC" also matches the bytes 0A BC. The bytes are those the editor would
// save (edits included, deleted and empty cells left out), streamed in blocks, so a search over a
// large file needs no more memory than a block.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fullscreen/search_iterator.hpp"

namespace velmora {

class HexEditor;
class HexGrid;

/// A pattern of hexadecimal digits matched against bytes.
class NibblePattern {
  public:
    /// `digits`: upper- or lower-case hexadecimal digits.
    explicit NibblePattern(std::string_view digits);
    long long length() const { return static_cast<long long>(digits_.size()); }

    /// Start digits are counted over the whole content: byte b holds digits 2b and 2b + 1.
    /// The first / last match in `data` (bytes from byte `base_byte` on) whose start digit lies
    /// in [lo, hi) and which lies inside `data`.
    std::optional<long long> first_in(std::string_view data, long long base_byte, long long lo,
                                      long long hi) const;
    std::optional<long long> last_in(std::string_view data, long long base_byte, long long lo,
                                     long long hi) const;

  private:
    /// One way the pattern can sit on bytes: from the high digit (0) or the low digit (1).
    struct Alignment {
        int half = 0;
        int head = -1;       ///< the low digit of the first byte (half 1), else -1
        std::string core;    ///< whole bytes
        int tail = -1;       ///< the high digit of the byte after the core, else -1
        long long span = 0;  ///< bytes covered
    };
    /// Calls `found(start digit)` for every match of `a` in order until it returns false.
    template <typename Found>
    void scan(const Alignment& a, std::string_view data, long long base_byte, long long lo,
              long long hi, Found&& found) const;

    std::string digits_;
    Alignment aligned_[2];
};

/// First / last match of `pattern` over the grid's current bytes whose start digit lies in
/// [lo, hi), streamed in blocks.
std::optional<long long> find_first_nibble(HexGrid& grid, const NibblePattern& pattern,
                                           long long lo, long long hi);
std::optional<long long> find_last_nibble(HexGrid& grid, const NibblePattern& pattern, long long lo,
                                          long long hi);

/// Walks the matches of the hex editor's search from its cursor, downwards or upwards; wraps
/// once and stops before passing its start again, and never leaves an active selection.
class HexSearchIterator : public SearchIterator {
  public:
    /// `offset` 1 skips the cursor cell (downwards: matches start after it; upwards: before it).
    HexSearchIterator(HexEditor& editor, int offset, bool downwards);
    std::optional<Position> next() override;

    /// Length of the search in digits, and the digit of its start cell where the current match
    /// starts (0 high, 1 low).
    long long s_len = 0;
    int match_start_half = 0;
    /// Grid rows (first, last) outside which no match interests the caller: matches are only
    /// looked for there, and the iteration ends where there are no more.
    std::optional<std::pair<long long, long long>> band;

  private:
    long long cell_index(long long row, long long col) const;
    std::optional<long long> first(long long lo, long long hi) const;
    std::optional<long long> last(long long lo, long long hi) const;
    /// Narrows [lo, hi) to the band.
    void clip(long long& lo, long long& hi) const;
    std::optional<Position> step_down();
    std::optional<Position> step_up();

    HexEditor& editor_;
    HexGrid& grid_;
    NibblePattern pattern_;
    int offset_;
    bool downwards_;
    bool wrapped_ = false;
    bool ended_ = false;
    long long start_cell_;
    long long start_nibble_;
};

}  // namespace velmora
