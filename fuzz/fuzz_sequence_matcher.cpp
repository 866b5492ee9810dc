// The diff engine's sequence matcher against a plain second implementation of the same method,
// written here as directly as it is stated: a table of run lengths for each search, recursion
// left and right of each block, blocks that touch merged. Small pairs must give the same blocks,
// opcodes and ratios; a large pair (the second sequence long enough for the popular-element
// rule) must give them too, and end in time.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "service/diff/sequence_matcher.hpp"
#include "fuzz_input.hpp"

namespace {

using velmora::MatchingBlock;
using velmora::Opcode;
using velmora::OpTag;
using Seq = std::vector<std::uint32_t>;

class Reference {
  public:
    Reference(const Seq& a, const Seq& b) : a_(a), b_(b) {
        // in a second sequence of 200 or more, an element that occurs more than len/100 + 1
        // times never starts a match
        if (b.size() >= 200) {
            std::map<std::uint32_t, std::size_t> counts;
            for (std::uint32_t x : b) ++counts[x];
            for (const auto& [x, n] : counts)
                if (n > b.size() / 100 + 1) popular_.push_back(x);
        }
    }

    MatchingBlock longest(std::size_t alo, std::size_t ahi, std::size_t blo,
                          std::size_t bhi) const {
        MatchingBlock best{alo, blo, 0};
        // run[i][j]: the run of equal, non-popular elements ending at a[i - 1], b[j - 1]
        std::vector<std::vector<std::size_t>> run(ahi - alo + 1,
                                                  std::vector<std::size_t>(bhi - blo + 1, 0));
        for (std::size_t i = alo; i < ahi; ++i) {
            for (std::size_t j = blo; j < bhi; ++j) {
                if (a_[i] != b_[j] || is_popular(b_[j])) continue;
                const std::size_t k = run[i - alo][j - blo] + 1;
                run[i - alo + 1][j - blo + 1] = k;
                // the first longest block in this order wins: by end in a, then by b
                if (k > best.size) best = {i + 1 - k, j + 1 - k, k};
            }
        }
        // a block grows over equal elements on both sides, popular ones too
        while (best.a > alo && best.b > blo && a_[best.a - 1] == b_[best.b - 1]) {
            --best.a;
            --best.b;
            ++best.size;
        }
        while (best.a + best.size < ahi && best.b + best.size < bhi &&
               a_[best.a + best.size] == b_[best.b + best.size])
            ++best.size;
        return best;
    }

    std::vector<MatchingBlock> blocks() const {
        std::vector<MatchingBlock> found;
        collect(0, a_.size(), 0, b_.size(), found);
        std::sort(found.begin(), found.end(), [](const MatchingBlock& x, const MatchingBlock& y) {
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        });
        std::vector<MatchingBlock> merged;
        for (const MatchingBlock& m : found) {
            if (!merged.empty() && merged.back().a + merged.back().size == m.a &&
                merged.back().b + merged.back().size == m.b) {
                merged.back().size += m.size;
            } else {
                merged.push_back(m);
            }
        }
        merged.push_back({a_.size(), b_.size(), 0});
        return merged;
    }

    std::vector<Opcode> opcodes() const {
        std::vector<Opcode> ops;
        std::size_t i = 0, j = 0;
        for (const MatchingBlock& m : blocks()) {
            OpTag tag = OpTag::EQUAL;
            bool change = true;
            if (i < m.a && j < m.b) {
                tag = OpTag::REPLACE;
            } else if (i < m.a) {
                tag = OpTag::DELETE;
            } else if (j < m.b) {
                tag = OpTag::INSERT;
            } else {
                change = false;
            }
            if (change) ops.push_back({tag, i, m.a, j, m.b});
            i = m.a + m.size;
            j = m.b + m.size;
            if (m.size > 0) ops.push_back({OpTag::EQUAL, m.a, i, m.b, j});
        }
        return ops;
    }

  private:
    bool is_popular(std::uint32_t x) const {
        return std::find(popular_.begin(), popular_.end(), x) != popular_.end();
    }

    void collect(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi,
                 std::vector<MatchingBlock>& found) const {
        const MatchingBlock m = longest(alo, ahi, blo, bhi);
        if (m.size == 0) return;
        found.push_back(m);
        if (alo < m.a && blo < m.b) collect(alo, m.a, blo, m.b, found);
        if (m.a + m.size < ahi && m.b + m.size < bhi)
            collect(m.a + m.size, ahi, m.b + m.size, bhi, found);
    }

    const Seq& a_;
    const Seq& b_;
    std::vector<std::uint32_t> popular_;
};

/// Elements from a small alphabet, so that equal runs are common; `alphabet` bytes of input
/// choose its size.
Seq sequence(velmora::fuzz::ByteReader& reader, std::size_t length, std::uint32_t alphabet) {
    Seq s(length);
    for (std::uint32_t& x : s) x = reader.byte() % alphabet;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    fuzz::ByteReader reader(fuzz::as_text(data, size));
    const bool large = reader.byte() % 4 == 0;
    const std::uint32_t alphabet = 1 + reader.byte() % (large ? 6 : 12);
    // a large pair repeats the input's bytes: 200 or more elements in the second sequence
    const std::size_t length_a = large ? 150 + reader.byte() : reader.byte() % 48;
    const std::size_t length_b = large ? 200 + reader.byte() : reader.byte() % 48;
    const Seq a = sequence(reader, length_a, alphabet);
    const Seq b = sequence(reader, length_b, alphabet);

    LineMatcher matcher(a, b);
    const Reference reference(a, b);
    fuzz::require(matcher.get_matching_blocks() == reference.blocks(), "the same matching blocks");
    fuzz::require(matcher.get_opcodes() == reference.opcodes(), "the same opcodes");
    std::size_t matched = 0;
    for (const MatchingBlock& m : reference.blocks()) matched += m.size;
    const std::size_t total = a.size() + b.size();
    const double ratio =
        total == 0 ? 1.0 : 2.0 * static_cast<double>(matched) / static_cast<double>(total);
    fuzz::require(matcher.ratio() == ratio, "the same ratio");
    fuzz::require(matcher.quick_ratio() >= matcher.ratio(), "the quick ratio bounds the ratio");
    fuzz::require(matcher.real_quick_ratio() >= matcher.quick_ratio(),
                  "the real quick ratio bounds the quick ratio");
    return 0;
}
