#pragma once
// The sequence matcher of the diff engine, over interned line ids and over code points. The
// rows of the diff viewer are defined by the results of the longest-matching-block method
// (ratios, opcodes, and which lines pair up), so no general diff library will do: it must be
// exactly this method.
//
// The method: find the longest block of equal elements, then do the same to the left and to the
// right of it, and merge blocks that touch. Among equally long blocks the one that ends first in
// the first sequence wins, then the one that starts first in the second. In a second sequence of
// 200 or more elements, an element that occurs more than len/100 + 1 times ("popular") never
// starts a match, though a match found elsewhere may grow over it. There is no junk.
//
// Costs: preparing the second sequence is linear; one search costs O(n + r) over its range of
// the first sequence, with r the positions of its elements in the second (bounded by the popular
// rule), using a rolling run-length row of the second's length, never an n x m table. For long
// first sequences one extra pass bounds the longest run ending in each row, and a search stops
// when the rest of its range cannot beat what it found: otherwise a file of many equally short
// blocks costs a scan of the rest of the file per block. The left/right recursion runs on an
// explicit stack.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "service/diff/symbol_index.hpp"

namespace velmora {

/// a[a .. a + size) equals b[b .. b + size).
struct MatchingBlock {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t size = 0;

    bool operator==(const MatchingBlock&) const = default;
};

enum class OpTag : std::uint8_t { EQUAL, REPLACE, DELETE, INSERT };

/// "equal", "replace", "delete" or "insert".
std::string_view op_tag_name(OpTag tag);

/// One step that turns a[a1 .. a2) into b[b1 .. b2).
struct Opcode {
    OpTag tag = OpTag::EQUAL;
    std::size_t a1 = 0;
    std::size_t a2 = 0;
    std::size_t b1 = 0;
    std::size_t b2 = 0;

    bool operator==(const Opcode&) const = default;
};

/// 2·min(len a, len b) / (len a + len b), 1.0 when both are empty: the cheapest upper bound of
/// a ratio, which needs only the lengths.
double real_quick_ratio(std::size_t length_a, std::size_t length_b);

/// Instantiated for std::uint32_t (interned lines) and char32_t (characters). The matcher views
/// its sequences without copying them: they must outlive the calls that use them. Preparing the
/// second sequence is the expensive part; set_seq1 keeps it, so one second sequence is compared
/// against many first sequences cheaply.
template <typename Symbol>
class SequenceMatcher {
  public:
    SequenceMatcher() = default;
    SequenceMatcher(std::span<const Symbol> a, std::span<const Symbol> b);

    void set_seqs(std::span<const Symbol> a, std::span<const Symbol> b);
    void set_seq1(std::span<const Symbol> a);
    void set_seq2(std::span<const Symbol> b);

    /// The longest block within a[alo .. ahi) and b[blo .. bhi) by the rules above; size 0 (at
    /// alo, blo) when there is none.
    MatchingBlock find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo,
                                     std::size_t bhi);
    /// Maximal blocks in increasing order, ending with the sentinel (len a, len b, 0).
    const std::vector<MatchingBlock>& get_matching_blocks();
    std::vector<Opcode> get_opcodes();

    /// 2·M / T, M the elements in matching blocks and T both lengths; 1.0 when both are empty.
    double ratio();
    /// Upper bound of ratio(): M counted as the elements common to both as multisets.
    double quick_ratio();
    /// Upper bound of quick_ratio(): 2·min(len a, len b) / (len a + len b).
    double real_quick_ratio() const;

  private:
    void prepare_a();
    void prepare_row_bounds();
    /// The longest run ending in any of the rows first … last (inclusive) over the whole of b.
    std::uint32_t row_bound(std::size_t first, std::size_t last) const;
    /// Advances the rolling runs by row i within b[blo .. bhi), calling on_run(j, run length)
    /// for each match; returns the longest run of the row.
    template <typename OnRun>
    std::uint32_t scan_row(std::size_t i, std::size_t blo, std::size_t bhi, OnRun on_run);
    void clear_runs();

    std::span<const Symbol> a_;
    std::span<const Symbol> b_;

    // Second sequence: slot per distinct symbol, full counts (quick_ratio), and the positions of
    // the non-popular symbols in compressed rows: positions_[starts_[s] .. starts_[s + 1]).
    SymbolIndex<Symbol> index_;
    std::vector<std::uint32_t> counts_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> positions_;

    // First sequence as slots of the second's index (NONE where it does not occur there).
    std::vector<std::uint32_t> a_slots_;
    bool a_prepared_ = false;

    // Rolling run lengths: run_[j + 1] is the length of the match ending at a[i - 1], b[j].
    std::vector<std::uint32_t> run_;
    std::vector<std::uint32_t> next_run_;
    std::vector<std::uint32_t> touched_;
    std::vector<std::uint32_t> next_touched_;
    std::vector<std::uint32_t> used_;  // quick_ratio's per-slot tally

    // Long first sequences: a sparse table of the longest run ending in each row, so that a
    // search stops as soon as the rest of its range cannot beat the block found.
    std::vector<std::vector<std::uint32_t>> row_bound_;
    std::size_t row_levels_ = 0;  // levels of row_bound_ in use
    bool rows_bounded_ = false;

    std::vector<MatchingBlock> blocks_;
    bool blocks_valid_ = false;
};

extern template class SequenceMatcher<std::uint32_t>;
extern template class SequenceMatcher<char32_t>;

using LineMatcher = SequenceMatcher<std::uint32_t>;
using CharMatcher = SequenceMatcher<char32_t>;

}  // namespace velmora
