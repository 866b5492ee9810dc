/*
 * Implements the longest-matching-block matcher over two sequences. set_seq2 builds the costly
 * second-sequence data: symbol slots, counts, sorted position rows without popular symbols, and
 * run buffers. set_seq1 only stores a view; the first sequence's slot mapping and row bounds are
 * built lazily at its first search. find_longest_match walks rows of the first sequence with
 * rolling run lengths, and get_matching_blocks repeats it around each found block on an explicit
 * stack and caches the merged result that get_opcodes and ratio read. Both setters clear the
 * prepared flags, so later results describe the current pair.
 */
#include "service/diff/sequence_matcher.hpp"

#include <algorithm>
#include <bit>

namespace velmora {

namespace {

// This marks a first-sequence symbol that has no slot in the second's index; such rows hold no
// match.
constexpr std::uint32_t NONE = SymbolIndex<char32_t>::NONE;

// Second sequences at least this long have popular elements.
constexpr std::size_t POPULAR_MIN_LENGTH = 200;

// First sequences at least this long get the row bounds that end a search early; for shorter
// ones (most lines compared by character) building them costs more than it saves.
constexpr std::size_t ROW_BOUND_MIN_LENGTH = 64;

// 2M/T: 3 matches over lengths totalling 8 give 0.75; two empty sequences count as identical.
double calculate_ratio(std::size_t matches, std::size_t length) {
    if (length == 0) return 1.0;
    return 2.0 * static_cast<double>(matches) / static_cast<double>(length);
}

}  // namespace

double real_quick_ratio(std::size_t length_a, std::size_t length_b) {
    // Lengths 4 and 6 give 2·4/10 = 0.8, the ratio if the shorter lay wholly inside the longer.
    return calculate_ratio(std::min(length_a, length_b), length_a + length_b);
}

std::string_view op_tag_name(OpTag tag) {
    switch (tag) {
        case OpTag::EQUAL:
            return "equal";
        case OpTag::REPLACE:
            return "replace";
        case OpTag::DELETE:
            return "delete";
        case OpTag::INSERT:
            return "insert";
    }
    // This is reached only for a value outside the four enumerators.
    return "equal";
}

template <typename Symbol>
SequenceMatcher<Symbol>::SequenceMatcher(std::span<const Symbol> a, std::span<const Symbol> b) {
    set_seqs(a, b);
}

template <typename Symbol>
void SequenceMatcher<Symbol>::set_seqs(std::span<const Symbol> a, std::span<const Symbol> b) {
    // Both setters reset every prepared flag, so the first sequence is mapped against the new
    // index at its next use.
    set_seq2(b);
    set_seq1(a);
}

template <typename Symbol>
void SequenceMatcher<Symbol>::set_seq1(std::span<const Symbol> a) {
    // Only a view and flags change, so pairing a kept second sequence with a new first one is
    // cheap.
    a_ = a;
    a_prepared_ = false;
    rows_bounded_ = false;
    blocks_valid_ = false;
}

template <typename Symbol>
void SequenceMatcher<Symbol>::set_seq2(std::span<const Symbol> b) {
    b_ = b;
    a_prepared_ = false;
    rows_bounded_ = false;
    blocks_valid_ = false;

    const std::size_t lb = b.size();
    index_.reset(lb);
    counts_.clear();
    // positions_ first holds each element's slot, then (below) the position rows.
    positions_.resize(lb);
    for (std::size_t j = 0; j < lb; ++j) {
        // A new symbol's slot equals the number of slots so far, so it gets a fresh count entry;
        // positions_ records each position's slot for the bucketing below.
        std::uint32_t slot = index_.insert(b[j]);
        if (slot == counts_.size()) counts_.push_back(0);
        ++counts_[slot];
        positions_[j] = slot;
    }

    const std::size_t slots = counts_.size();
    // 500 elements give popular_above = 6, so a symbol occurring 7 or more times is popular; below
    // 200 elements nothing is.
    const std::size_t popular_above = lb / 100 + 1;
    const bool has_popular = lb >= POPULAR_MIN_LENGTH;
    starts_.assign(slots + 1, 0);
    for (std::size_t s = 0; s < slots; ++s) {
        bool popular = has_popular && counts_[s] > popular_above;
        // Prefix sums give popular slots an empty row, so they never start a match, though counts_
        // keeps their full counts for quick_ratio.
        starts_[s + 1] = starts_[s] + (popular ? 0 : counts_[s]);
    }
    std::vector<std::uint32_t> fill(starts_.begin(), starts_.end() - 1);
    std::vector<std::uint32_t> rows(starts_[slots]);
    for (std::size_t j = 0; j < lb; ++j) {
        std::uint32_t slot = positions_[j];
        // j rises, so each row comes out sorted ascending, as scan_row's lower_bound needs;
        // popular rows have no room and are skipped.
        if (fill[slot] < starts_[slot + 1]) rows[fill[slot]++] = static_cast<std::uint32_t>(j);
    }
    positions_ = std::move(rows);

    // There is one extra entry because run_[j + 1] holds the run ending at b[j]; both buffers
    // start at zero.
    run_.assign(lb + 1, 0);
    next_run_.assign(lb + 1, 0);
    touched_.clear();
    next_touched_.clear();
    used_.assign(slots, 0);
}

template <typename Symbol>
void SequenceMatcher<Symbol>::prepare_a() {
    if (a_prepared_) return;
    a_slots_.resize(a_.size());
    for (std::size_t i = 0; i < a_.size(); ++i) a_slots_[i] = index_.find(a_[i]);
    a_prepared_ = true;
}

template <typename Symbol>
void SequenceMatcher<Symbol>::prepare_row_bounds() {
    if (rows_bounded_) return;
    // The flag is set before the length check, so a short first sequence is not rechecked and
    // keeps row_levels_ at 0, which disables the early stop.
    rows_bounded_ = true;
    row_levels_ = 0;
    const std::size_t la = a_.size();
    if (la < ROW_BOUND_MIN_LENGTH) return;

    // Sparse table: level k holds the largest of row_max[i .. i + 2^k) at i, where row_max[i] is
    // the longest run ending in row i over the whole of b (a run within a range can only be
    // shorter, as the range cuts it). The levels keep their memory from one first sequence to
    // the next.
    auto next_level = [this](std::size_t size) -> std::vector<std::uint32_t>& {
        if (row_bound_.size() == row_levels_) row_bound_.emplace_back();
        std::vector<std::uint32_t>& level = row_bound_[row_levels_++];
        level.resize(size);
        return level;
    };
    std::vector<std::uint32_t>& row_max = next_level(la);
    for (std::size_t i = 0; i < la; ++i) {
        // The scan carries runs across rows with no range limit, so row_max[i] is the longest run
        // ending in row i.
        row_max[i] = scan_row(i, 0, b_.size(), [](std::uint32_t, std::uint32_t) {});
    }
    // This leaves the run buffers zero for the first real search.
    clear_runs();
    // With 5 rows, level 0 has 5 entries, width 2 gives 4 and width 4 gives 2; each entry is the
    // larger of two entries from the level below.
    for (std::size_t width = 2; width <= la; width *= 2) {
        std::vector<std::uint32_t>& level = next_level(la - width + 1);
        const std::vector<std::uint32_t>& half = row_bound_[row_levels_ - 2];
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i] = std::max(half[i], half[i + width / 2]);
        }
    }
}

template <typename Symbol>
std::uint32_t SequenceMatcher<Symbol>::row_bound(std::size_t first, std::size_t last) const {
    // Two overlapping windows of the largest power of two within the range are used: rows 3 … 8 (6
    // rows) use width 4 and take the larger of the windows starting at 3 and at 5.
    std::size_t level = static_cast<std::size_t>(std::bit_width(last - first + 1)) - 1;
    const std::vector<std::uint32_t>& table = row_bound_[level];
    return std::max(table[first], table[last + 1 - (std::size_t{1} << level)]);
}

template <typename Symbol>
template <typename OnRun>
std::uint32_t SequenceMatcher<Symbol>::scan_row(std::size_t i, std::size_t blo, std::size_t bhi,
                                                OnRun on_run) {
    std::uint32_t longest = 0;
    const std::uint32_t slot = a_slots_[i];
    if (slot != NONE) {
        const std::uint32_t* at = positions_.data() + starts_[slot];
        const std::uint32_t* end = positions_.data() + starts_[slot + 1];
        // Rows are sorted, so the scan starts at the first position at or after blo and stops at
        // bhi.
        if (blo > 0) at = std::lower_bound(at, end, static_cast<std::uint32_t>(blo));
        for (; at != end && *at < bhi; ++at) {
            const std::uint32_t j = *at;
            // run_[j] is the run ending at b[j - 1] in the previous row; for j = blo it is 0,
            // since positions below blo are never written, so no run crosses the range's start.
            const std::uint32_t k = run_[j] + 1;
            next_run_[j + 1] = k;
            next_touched_.push_back(j + 1);
            longest = std::max(longest, k);
            on_run(j, k);
        }
    }
    // Zeroing the previous row's entries before the swap keeps next_run_ all zero at the start of
    // each call; a NONE row still rotates, which ends every run.
    for (std::uint32_t t : touched_) run_[t] = 0;
    touched_.clear();
    std::swap(run_, next_run_);
    std::swap(touched_, next_touched_);
    return longest;
}

template <typename Symbol>
void SequenceMatcher<Symbol>::clear_runs() {
    // scan_row leaves its last row in run_; clearing it keeps one search's runs out of the next.
    for (std::uint32_t t : touched_) run_[t] = 0;
    touched_.clear();
}

template <typename Symbol>
MatchingBlock SequenceMatcher<Symbol>::find_longest_match(std::size_t alo, std::size_t ahi,
                                                          std::size_t blo, std::size_t bhi) {
    prepare_a();
    prepare_row_bounds();
    std::size_t besti = alo;
    std::size_t bestj = blo;
    std::size_t bestsize = 0;
    for (std::size_t i = alo; i < ahi; ++i) {
        scan_row(i, blo, bhi, [&](std::uint32_t j, std::uint32_t k) {
            // Strict >: rows are scanned in increasing i and positions in increasing j, so among
            // equally long runs the first to end is kept.
            if (k > bestsize) {
                besti = i + 1 - k;
                bestj = j + 1 - k;
                bestsize = k;
            }
        });
        // Stop once no later row of the range can hold a longer run. This keeps the common
        // shape "many short equal blocks" (every other line changed) from rescanning the rest
        // of the file for every block it peels off.
        if (row_levels_ > 0 && i + 1 < ahi && row_bound(i + 1, ahi - 1) <= bestsize) break;
    }
    clear_runs();

    // Grow the block over equal neighbours, popular ones included. This also runs when nothing
    // was found, so a block of popular elements can start right at (alo, blo).
    while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
        --besti;
        --bestj;
        ++bestsize;
    }
    while (besti + bestsize < ahi && bestj + bestsize < bhi &&
           a_[besti + bestsize] == b_[bestj + bestsize]) {
        ++bestsize;
    }
    return {besti, bestj, bestsize};
}

template <typename Symbol>
const std::vector<MatchingBlock>& SequenceMatcher<Symbol>::get_matching_blocks() {
    if (blocks_valid_) return blocks_;
    struct Range {
        std::size_t alo, ahi, blo, bhi;
    };
    std::vector<MatchingBlock> found;
    // The search starts from the whole of both sequences; each block found pushes the ranges to
    // its left and right, and their pop order does not matter, as the blocks are sorted
    // afterwards.
    std::vector<Range> pending{{0, a_.size(), 0, b_.size()}};
    while (!pending.empty()) {
        Range r = pending.back();
        pending.pop_back();
        MatchingBlock m = find_longest_match(r.alo, r.ahi, r.blo, r.bhi);
        if (m.size == 0) continue;
        found.push_back(m);
        // A block can only exist where both sides of the range are non-empty.
        if (r.alo < m.a && r.blo < m.b) pending.push_back({r.alo, m.a, r.blo, m.b});
        if (m.a + m.size < r.ahi && m.b + m.size < r.bhi) {
            pending.push_back({m.a + m.size, r.ahi, m.b + m.size, r.bhi});
        }
    }
    std::sort(found.begin(), found.end(), [](const MatchingBlock& x, const MatchingBlock& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });

    blocks_.clear();
    // run starts as (0, 0, 0), so a first block at (0, 0) merges into it and one starting
    // elsewhere replaces it.
    MatchingBlock run;
    for (const MatchingBlock& m : found) {
        if (run.a + run.size == m.a && run.b + run.size == m.b) {
            run.size += m.size;
        } else {
            if (run.size > 0) blocks_.push_back(run);
            run = m;
        }
    }
    if (run.size > 0) blocks_.push_back(run);
    // The sentinel closes the last gap in get_opcodes and adds nothing to ratio.
    blocks_.push_back({a_.size(), b_.size(), 0});
    blocks_valid_ = true;
    return blocks_;
}

template <typename Symbol>
std::vector<Opcode> SequenceMatcher<Symbol>::get_opcodes() {
    std::vector<Opcode> opcodes;
    std::size_t i = 0;
    std::size_t j = 0;
    for (const MatchingBlock& m : get_matching_blocks()) {
        // a = abcd against b = acd gives blocks (0,0,1), (2,1,2) and the sentinel, hence equal
        // a[0…1), delete a[1…2) with b empty, and equal a[2…4) against b[1…3).
        if (i < m.a && j < m.b) {
            opcodes.push_back({OpTag::REPLACE, i, m.a, j, m.b});
        } else if (i < m.a) {
            opcodes.push_back({OpTag::DELETE, i, m.a, j, m.b});
        } else if (j < m.b) {
            opcodes.push_back({OpTag::INSERT, i, m.a, j, m.b});
        }
        i = m.a + m.size;
        j = m.b + m.size;
        if (m.size > 0) opcodes.push_back({OpTag::EQUAL, m.a, i, m.b, j});
    }
    return opcodes;
}

template <typename Symbol>
double SequenceMatcher<Symbol>::ratio() {
    std::size_t matches = 0;
    for (const MatchingBlock& m : get_matching_blocks()) matches += m.size;
    return calculate_ratio(matches, a_.size() + b_.size());
}

template <typename Symbol>
double SequenceMatcher<Symbol>::quick_ratio() {
    prepare_a();
    std::size_t matches = 0;
    for (std::uint32_t slot : a_slots_) {
        // Each symbol of a counts while the second still has unused copies: a = aab against b =
        // abb matches one a and one b, giving 2·2/6 ≈ 0.67.
        if (slot != NONE && used_[slot] < counts_[slot]) {
            ++used_[slot];
            ++matches;
        }
    }
    // Resetting only the slots used keeps used_ all zero between calls without a pass over every
    // slot.
    for (std::uint32_t slot : a_slots_) {
        if (slot != NONE) used_[slot] = 0;
    }
    return calculate_ratio(matches, a_.size() + b_.size());
}

template <typename Symbol>
double SequenceMatcher<Symbol>::real_quick_ratio() const {
    return velmora::real_quick_ratio(a_.size(), b_.size());
}

// The template definitions live only in this file, so the two symbol types the header declares
// extern are instantiated here.
template class SequenceMatcher<std::uint32_t>;
template class SequenceMatcher<char32_t>;

}  // namespace velmora
