/*
 * Finds runs of hexadecimal digits in the hex editor's bytes and numbers positions in digits, so
 * byte b holds digits 2b and 2b + 1 and a match may start in either half of a byte. NibblePattern
 * splits the pattern once into two byte alignments and scans a buffer for each. find_first_nibble
 * and find_last_nibble feed it the grid's bytes block by block, forwards or backwards, and return
 * the first block that has a hit. HexSearchIterator turns those digit ranges into next(), a walk
 * from the cursor that wraps once, with every range clipped to the band and the selection.
 */
#include "fullscreen/hex/hex_search.hpp"

#include <string.h>

#include <algorithm>
#include <limits>

#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/hex/hex_grid.hpp"

namespace velmora {

namespace {

/// Bytes of the content searched at a time.
constexpr long long SEARCH_BLOCK = 1 << 20;

// Nothing is checked here: any character outside 0-9 and a-f is read as an upper-case digit, so
// the caller must pass only hexadecimal digits.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Rounds toward minus infinity, unlike /: -3 gives -2 and -1 gives -1. scan needs this because lo
// - half + 1 and hi - 1 - half can be negative.
long long floor_div2(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

NibblePattern::NibblePattern(std::string_view digits) : digits_(digits) {
    const long long n = length();
    // Half 0 pairs the digits from the first one, and half 1 puts the first digit alone in the low
    // half of a byte. For "ABC", half 0 is core AB with tail C and half 1 is head A with core BC,
    // and both span two bytes.
    for (int half = 0; half < 2; ++half) {
        Alignment& a = aligned_[half];
        a.half = half;
        long long at = 0;
        if (half == 1 && n > 0) a.head = nibble(digits_[at++]);
        for (; at + 1 < n; at += 2) {
            a.core.push_back(static_cast<char>(nibble(digits_[at]) * 16 + nibble(digits_[at + 1])));
        }
        if (at < n) a.tail = nibble(digits_[at]);
        a.span =
            (a.head >= 0 ? 1 : 0) + static_cast<long long>(a.core.size()) + (a.tail >= 0 ? 1 : 0);
    }
}

template <typename Found>
void NibblePattern::scan(const Alignment& a, std::string_view data, long long base_byte,
                         long long lo, long long hi, Found&& found) const {
    if (digits_.empty() || a.span == 0) return;
    // Byte k (relative to data) starts a match at digit 2 * (base_byte + k) + half.
    long long first_k = std::max(0LL, floor_div2(lo - a.half + 1) - base_byte);
    if (2 * (first_k + base_byte) + a.half < lo) ++first_k;
    // Keeps the start digit below hi and all span bytes inside data. A match that would run past
    // the buffer is left to a block that holds it whole.
    long long last_k = std::min(static_cast<long long>(data.size()) - a.span,
                                floor_div2(hi - 1 - a.half) - base_byte);
    if (first_k > last_k) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const long long head_at = 0;
    const long long core_at = a.head >= 0 ? 1 : 0;
    const long long tail_at = core_at + static_cast<long long>(a.core.size());
    auto fits = [&](long long k) {
        if (a.head >= 0 && (bytes[k + head_at] & 0xF) != a.head) return false;
        if (a.tail >= 0 && (bytes[k + tail_at] >> 4) != a.tail) return false;
        return true;
    };
    if (a.core.empty()) {
        for (long long k = first_k; k <= last_k; ++k) {
            if (fits(k) && !found(2 * (base_byte + k) + a.half)) return;
        }
        return;
    }
    long long k = first_k;
    while (k <= last_k) {
        const char* from = data.data() + k + core_at;
        // With this room the core may begin at any k up to last_k, because the search ends exactly
        // core.size() bytes past the core position of last_k.
        std::size_t room = static_cast<std::size_t>(last_k - k) + a.core.size();
        const void* hit = ::memmem(from, room, a.core.data(), a.core.size());
        if (hit == nullptr) return;
        k = static_cast<const char*>(hit) - data.data() - core_at;
        if (fits(k) && !found(2 * (base_byte + k) + a.half)) return;
        // Resumes one byte on, so overlapping matches are seen too.
        ++k;
    }
}

std::optional<long long> NibblePattern::first_in(std::string_view data, long long base_byte,
                                                 long long lo, long long hi) const {
    std::optional<long long> best;
    for (const Alignment& a : aligned_) {
        // Each alignment reports its matches in rising order, so its first hit ends its scan, and
        // the smaller of the two alignments' first starts wins.
        scan(a, data, base_byte, lo, hi, [&](long long start) {
            if (!best || start < *best) best = start;
            return false;
        });
    }
    return best;
}

std::optional<long long> NibblePattern::last_in(std::string_view data, long long base_byte,
                                                long long lo, long long hi) const {
    std::optional<long long> best;
    for (const Alignment& a : aligned_) {
        // Returning true walks every match in range, since only the last hit of each alignment is
        // kept.
        scan(a, data, base_byte, lo, hi, [&](long long start) {
            if (!best || start > *best) best = start;
            return true;
        });
    }
    return best;
}

std::optional<long long> find_first_nibble(HexGrid& grid, const NibblePattern& pattern,
                                           long long lo, long long hi) {
    const long long n = pattern.length();
    const long long total = grid.total_bytes();
    lo = std::max(lo, 0LL);
    // A match starting at digit s ends at digit s + n - 1, which must be at most 2 * total - 1.
    // With 3 bytes and n equal to 3, the last start is digit 3 and hi becomes 4.
    hi = std::min(hi, 2 * total - n + 1);
    if (n == 0 || lo >= hi) return std::nullopt;
    // A block holds the matches that start in it; the overlap lets the last of them end.
    const long long overlap = n / 2 + 1;
    std::string block;
    // from and to hand each block only the start digits of its own bytes, so no match is reported
    // twice and the first block with a hit holds the first match.
    for (long long b = lo / 2; 2 * b < hi; b += SEARCH_BLOCK) {
        block.clear();
        grid.read_bytes(b, std::min(total, b + SEARCH_BLOCK + overlap), block);
        long long from = std::max(lo, 2 * b);
        long long to = std::min(hi, 2 * (b + SEARCH_BLOCK));
        if (auto found = pattern.first_in(block, b, from, to)) return found;
    }
    return std::nullopt;
}

std::optional<long long> find_last_nibble(HexGrid& grid, const NibblePattern& pattern, long long lo,
                                          long long hi) {
    const long long n = pattern.length();
    const long long total = grid.total_bytes();
    lo = std::max(lo, 0LL);
    hi = std::min(hi, 2 * total - n + 1);
    if (n == 0 || lo >= hi) return std::nullopt;
    const long long overlap = n / 2 + 1;
    const long long first_byte = lo / 2;
    std::string block;
    // e is one past the byte of the last start digit hi - 1: both hi 5 and hi 6 give byte 2 and an
    // e of 3. Blocks run downwards and none starts before lo's byte, so the first hit found is the
    // last match.
    for (long long e = (hi + 1) / 2; e > first_byte; e -= SEARCH_BLOCK) {
        long long b = std::max(first_byte, e - SEARCH_BLOCK);
        block.clear();
        grid.read_bytes(b, std::min(total, e + overlap), block);
        long long from = std::max(lo, 2 * b);
        long long to = std::min(hi, 2 * e);
        if (auto found = pattern.last_in(block, b, from, to)) return found;
    }
    return std::nullopt;
}

HexSearchIterator::HexSearchIterator(HexEditor& editor, int offset, bool downwards)
    : editor_(editor),
      grid_(editor.grid),
      pattern_(editor.search),
      offset_(offset),
      downwards_(downwards) {
    grid_.load_all();
    s_len = pattern_.length();
    // Upwards the start lies before the cursor, so that after wrapping a single match under the
    // cursor is found again, as it is downwards.
    start_cell_ = cell_index(editor.cpos.row, editor.cpos.col + (downwards ? offset : -offset));
    start_nibble_ = 2 * grid_.bytes_before(start_cell_);
}

// Row-major, so a column of -1 or columns() lands on the neighbouring row: col -1 on row 3 is the
// last cell of row 2.
long long HexSearchIterator::cell_index(long long row, long long col) const {
    return row * grid_.columns() + col;
}

void HexSearchIterator::clip(long long& lo, long long& hi) const {
    if (!band) return;
    lo = std::max(lo, 2 * grid_.bytes_before(cell_index(band->first, 0)));
    hi = std::min(hi, 2 * grid_.bytes_before(cell_index(band->second + 1, 0)));
}

std::optional<long long> HexSearchIterator::first(long long lo, long long hi) const {
    clip(lo, hi);
    return find_first_nibble(grid_, pattern_, lo, hi);
}

std::optional<long long> HexSearchIterator::last(long long lo, long long hi) const {
    clip(lo, hi);
    return find_last_nibble(grid_, pattern_, lo, hi);
}

std::optional<Position> HexSearchIterator::next() {
    // Once a step finds nothing, ended_ stays set and later calls return nothing without
    // searching. An empty pattern never matches.
    if (ended_ || s_len == 0) return std::nullopt;
    std::optional<Position> match = downwards_ ? step_down() : step_up();
    if (!match) ended_ = true;
    return match;
}

std::optional<Position> HexSearchIterator::step_down() {
    constexpr long long END = std::numeric_limits<long long>::max() / 4;
    const Position& c = editor_.cpos;
    long long start = 2 * grid_.bytes_before(cell_index(c.row, c.col + offset_));
    auto [sel_first, sel_last] = editor_.selected_area();
    long long sel_last_cell = cell_index(sel_last.row, sel_last.col);
    std::optional<long long> occ;
    if (wrapped_) {
        occ = first(start, start_nibble_ + 1);
    } else if (editor_.selecting) {
        // The selection's last cell belongs to it with both digits.
        occ = first(start, 2 * grid_.bytes_before(sel_last_cell + 1) - s_len + 1);
    } else {
        occ = first(start, END);
        if (!occ) {
            // When nothing lies between the cursor and the end, the search starts once more from
            // the first digit. wrapped_ is set so that every later step stays before the start.
            wrapped_ = true;
            occ = first(0, start_nibble_ + 1);
        }
    }
    if (!occ) return std::nullopt;
    long long cell = grid_.cell_of_byte(*occ / 2);
    // After wrapping, a hit at or past the start cell would revisit matches, so the walk ends
    // here.
    if (wrapped_ && cell >= start_cell_) return std::nullopt;
    if (editor_.selecting && cell > sel_last_cell) return std::nullopt;
    match_start_half = static_cast<int>(*occ % 2);
    return Position(cell / grid_.columns(), cell % grid_.columns());
}

std::optional<Position> HexSearchIterator::step_up() {
    constexpr long long END = std::numeric_limits<long long>::max() / 4;
    const Position& c = editor_.cpos;
    // hi is exclusive, so starts up to the high digit of the byte offset_ cells before the cursor
    // are allowed.
    long long until = 2 * grid_.bytes_before(cell_index(c.row, c.col - offset_)) + 1;
    auto [sel_first, sel_last] = editor_.selected_area();
    long long sel_first_cell = cell_index(sel_first.row, sel_first.col);
    std::optional<long long> occ;
    if (wrapped_) {
        occ = last(start_nibble_, until);
    } else if (editor_.selecting) {
        occ = last(2 * grid_.bytes_before(sel_first_cell), until);
    } else {
        occ = last(0, until);
        if (!occ) {
            wrapped_ = true;
            // When nothing lies above the cursor, the search continues from the end of the content
            // down to the start nibble.
            occ = last(start_nibble_, END);
        }
    }
    if (!occ) return std::nullopt;
    long long cell = grid_.cell_of_byte(*occ / 2);
    if (wrapped_ && cell <= start_cell_) return std::nullopt;
    if (editor_.selecting && cell < sel_first_cell) return std::nullopt;
    match_start_half = static_cast<int>(*occ % 2);
    return Position(cell / grid_.columns(), cell % grid_.columns());
}

}  // namespace velmora
