#pragma once
// The line differ of the diff viewer. It walks the line-level operations of two texts and writes
// one output line per line of either text, each a two-character code and the line:
//   "  " the line is in both texts
//   "- " the line is only in the first text
//   "+ " the line is only in the second text
//   "? " a marker line under the "- " or "+ " line before it: "^" under replaced characters,
//        "-" under deleted and "+" under inserted ones (trailing blanks removed)
// A block of replaced lines is resolved by the block replacement below: the most similar pair of
// lines (ratio above best_ratio and at least cutoff, the first pair in "second text outer, first
// text inner" order among equal ratios) is shown as a changed pair with markers, and the lines
// before and after it are resolved again. Without a similar pair, an identical pair of the block
// splits it instead; without either, the block is shown as deleted and inserted lines, the
// shorter side first.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class CustomDiffer {
  public:
    /// Blocks with more line pairs than this pair their lines by position: the exhaustive search
    /// costs one ratio test per pair and recursion level, which a re-indented file or a file of
    /// a few repeated texts (a single huge block) would turn into billions.
    static constexpr std::size_t EXACT_PAIR_LIMIT = 40000;

    CustomDiffer() = default;
    CustomDiffer(double best, double cut) : best_ratio(best), cutoff(cut) {}

    /// The output lines for the lines `a` (first text) against `b` (second text).
    std::vector<std::string> compare(std::span<const std::string_view> a,
                                     std::span<const std::string_view> b) const;

    /// A pair's ratio must exceed this to be considered similar at all.
    double best_ratio = 0.6;
    /// A block's best ratio must reach this for its pair to be shown as changed.
    double cutoff = 0.75;
};

}  // namespace velmora
