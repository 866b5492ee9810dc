/*
 * Turns two texts' lines into the line differ's coded output. Both texts' lines are interned to
 * integer ids, and the line matcher's operations over those ids are walked in order. Equal,
 * deleted and inserted runs are written directly, while each replaced run goes to a BlockReplacer.
 * The replacer splits a block around its most similar (or else first identical) pair, writes that
 * pair with character markers, resolves the parts on each side the same way, and caches pair
 * ratios across those passes. Blocks above EXACT_PAIR_LIMIT pairs are paired by position instead,
 * and every output line is appended to one vector in text order.
 */
#include "service/diff/line_differ.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "service/diff/sequence_matcher.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

using Lines = std::span<const std::string_view>;

// Equal lines get equal ids, so that the line matcher and the identity tests of the block
// replacement compare integers instead of text.
void intern_lines(Lines a, Lines b, std::vector<std::uint32_t>& a_ids,
                  std::vector<std::uint32_t>& b_ids) {
    // One map serves both texts, so a line of b equal to a line of a gets that line's id; for a =
    // {x, y, x} and b = {y, z} the ids are 0 1 0 and 1 2.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(a.size() + b.size());
    auto intern = [&ids](Lines lines, std::vector<std::uint32_t>& out) {
        out.reserve(lines.size());
        for (std::string_view line : lines) {
            // ids.size() is read before the insertion, so a new line receives the next unused id,
            // while a repeated line keeps the id it got first.
            auto [it, added] = ids.try_emplace(line, static_cast<std::uint32_t>(ids.size()));
            out.push_back(it->second);
        }
    };
    intern(a, a_ids);
    intern(b, b_ids);
}

// An output line is the two-character code followed by the text, built with a single reservation.
std::string coded(std::string_view code, std::string_view text) {
    std::string line;
    line.reserve(code.size() + text.size());
    line.append(code).append(text);
    return line;
}

// Resolves one replaced block of the line-level operations and appends its output lines.
class BlockReplacer {
  public:
    BlockReplacer(Lines a, Lines b, const std::vector<std::uint32_t>& a_ids,
                  const std::vector<std::uint32_t>& b_ids, const CustomDiffer& settings,
                  std::vector<std::string>& out)
        : a_(a), b_(b), a_ids_(a_ids), b_ids_(b_ids), settings_(settings), out_(out) {}

    void replace(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        // The exact search rates pairs of the whole block at every split, so its cost grows with
        // the product of the two sides' lengths.
        if ((ahi - alo) * (bhi - blo) > CustomDiffer::EXACT_PAIR_LIMIT) {
            pair_by_position(alo, ahi, blo, bhi);
            return;
        }
        // Every line of the block takes part in every pass of the search: decode each once.
        block_alo_ = alo;
        block_blo_ = blo;
        a_text_.clear();
        b_text_.clear();
        for (std::size_t i = alo; i < ahi; ++i) a_text_.push_back(to_u32(a_[i]));
        for (std::size_t j = blo; j < bhi; ++j) b_text_.push_back(to_u32(b_[j]));
        // The passes over the parts before and after each pair test the same pairs again:
        // their ratios are kept (at most EXACT_PAIR_LIMIT of them).
        ratios_.assign((ahi - alo) * (bhi - blo), PairRatios{});
        replace_exactly(alo, ahi, blo, bhi);
    }

  private:
    // A stack entry is either a range still to resolve or a chosen pair to print; identical says
    // whether the pair prints as a common line or as a marked change.
    struct Work {
        bool is_pair;
        bool identical;                  // pairs only
        std::size_t alo, ahi, blo, bhi;  // pairs: a[alo] with b[blo]
    };

    // Ratios of one pair of the block, negative while not computed.
    struct PairRatios {
        // A full ratio is cached only when the quick ratio beat the running best at the time; a
        // later search with a lower best computes it then.
        double quick = -1.0;
        double full = -1.0;
    };

    // Row-major over the block: row i - block_alo_, column j - block_blo_, row width the block's
    // count of second-text lines.
    PairRatios& pair_ratios(std::size_t i, std::size_t j) {
        return ratios_[(i - block_alo_) * b_text_.size() + (j - block_blo_)];
    }

    const std::u32string& a_text(std::size_t i) const { return a_text_[i - block_alo_]; }
    const std::u32string& b_text(std::size_t j) const { return b_text_[j - block_blo_]; }

    void dump(std::string_view code, Lines lines, std::size_t lo, std::size_t hi) {
        for (std::size_t k = lo; k < hi; ++k) out_.push_back(coded(code, lines[k]));
    }

    void plain_replace(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        // The shorter side is written first, and with equal sizes the deleted lines come first;
        // for 3 first-text lines against 2 second-text lines, the two '+ ' lines precede the three
        // '- ' lines.
        if (bhi - blo < ahi - alo) {
            dump("+ ", b_, blo, bhi);
            dump("- ", a_, alo, ahi);
        } else {
            dump("- ", a_, alo, ahi);
            dump("+ ", b_, blo, bhi);
        }
    }

    // The changed pair a[i], b[j] with the marker lines of its character operations; the
    // matcher holds b[j] as its second and a[i] as its first sequence.
    void emit_marked_pair(CharMatcher& matcher, std::size_t i, std::size_t j) {
        std::string a_tags;
        std::string b_tags;
        // Character opcodes cover both lines in order, so each marker column sits under its
        // character: replace marks both sides with ^, delete only the first line, insert only the
        // second, and equal adds blanks to both.
        for (const Opcode& op : matcher.get_opcodes()) {
            const std::size_t la = op.a2 - op.a1;
            const std::size_t lb = op.b2 - op.b1;
            switch (op.tag) {
                case OpTag::REPLACE:
                    a_tags.append(la, '^');
                    b_tags.append(lb, '^');
                    break;
                case OpTag::DELETE:
                    a_tags.append(la, '-');
                    break;
                case OpTag::INSERT:
                    b_tags.append(lb, '+');
                    break;
                case OpTag::EQUAL:
                    a_tags.append(la, ' ');
                    b_tags.append(lb, ' ');
                    break;
            }
        }
        // find_last_not_of gives npos for an all-blank string and npos + 1 wraps to 0, so such a
        // marker is erased entirely and its '? ' line is left out.
        auto trim = [](std::string& tags) { tags.erase(tags.find_last_not_of(' ') + 1); };
        trim(a_tags);
        trim(b_tags);
        out_.push_back(coded("- ", a_[i]));
        if (!a_tags.empty()) out_.push_back(coded("? ", a_tags));
        out_.push_back(coded("+ ", b_[j]));
        if (!b_tags.empty()) out_.push_back(coded("? ", b_tags));
    }

    void replace_exactly(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        // The recursion (before the pair, the pair, after the pair) runs on a stack, in reverse.
        std::vector<Work> work{{false, false, alo, ahi, blo, bhi}};
        while (!work.empty()) {
            Work w = work.back();
            work.pop_back();
            if (w.is_pair) {
                if (w.identical) {
                    out_.push_back(coded("  ", a_[w.alo]));
                } else {
                    matcher_.set_seq2(b_text(w.blo));
                    matcher_.set_seq1(a_text(w.alo));
                    emit_marked_pair(matcher_, w.alo, w.blo);
                }
                continue;
            }
            // One side is empty, so only the other side's lines remain and one of these two calls
            // writes nothing.
            if (w.alo == w.ahi || w.blo == w.bhi) {
                dump("- ", a_, w.alo, w.ahi);
                dump("+ ", b_, w.blo, w.bhi);
                continue;
            }
            std::size_t si = 0;
            std::size_t sj = 0;
            bool identical = false;
            if (!find_synchronisation_pair(w, si, sj, identical)) {
                plain_replace(w.alo, w.ahi, w.blo, w.bhi);
                continue;
            }
            // Pushing the after-part, then the pair, then the before-part makes the before-part
            // pop first, so the output keeps the order of both texts.
            work.push_back({false, false, si + 1, w.ahi, sj + 1, w.bhi});
            work.push_back({true, identical, si, si + 1, sj, sj + 1});
            work.push_back({false, false, w.alo, si, w.blo, sj});
        }
    }

    bool find_synchronisation_pair(const Work& w, std::size_t& si, std::size_t& sj,
                                   bool& identical) {
        // best starts at best_ratio, so a pair must exceed it to count; the strict comparison
        // below keeps the first pair among equal ratios, j outer and i inner.
        double best = settings_.best_ratio;
        bool have_best = false;
        std::size_t best_i = 0;
        std::size_t best_j = 0;
        bool have_equal = false;
        std::size_t equal_i = 0;
        std::size_t equal_j = 0;
        for (std::size_t j = w.blo; j < w.bhi; ++j) {
            const std::u32string& bj = b_text(j);
            // The second line is loaded into the matcher at most once per j, and only when some
            // pair in its column needs a ratio computed.
            bool prepared = false;
            for (std::size_t i = w.alo; i < w.ahi; ++i) {
                // Identical lines are never rated; only the first in search order is remembered as
                // a fallback split point.
                if (a_ids_[i] == b_ids_[j]) {
                    if (!have_equal) {
                        have_equal = true;
                        equal_i = i;
                        equal_j = j;
                    }
                    continue;
                }
                const std::u32string& ai = a_text(i);
                // The length bound comes first: lines of 4 and 12 characters give at most 2·4/16 =
                // 0.5, which cannot beat 0.74, so neither ratio is computed.
                if (!(real_quick_ratio(ai.size(), bj.size()) > best)) continue;
                PairRatios& known = pair_ratios(i, j);
                // Compute when nothing is cached, or when the quick ratio beats the current best
                // but the full ratio was skipped at an earlier, higher best.
                if (known.quick < 0.0 || (known.quick > best && known.full < 0.0)) {
                    if (!prepared) {
                        matcher_.set_seq2(bj);
                        prepared = true;
                    }
                    matcher_.set_seq1(ai);
                    if (known.quick < 0.0) known.quick = matcher_.quick_ratio();
                    if (known.quick > best) known.full = matcher_.ratio();
                }
                if (!(known.quick > best)) continue;
                const double r = known.full;
                if (r > best) {
                    best = r;
                    have_best = true;
                    best_i = i;
                    best_j = j;
                }
            }
        }
        // With best_ratio 0.74 and cutoff 0.75, a best pair at 0.745 is not shown as changed; the
        // first identical pair splits the block if there is one, otherwise the range is written as
        // plain deletions and insertions.
        if (best < settings_.cutoff) {
            if (!have_equal) return false;
            si = equal_i;
            sj = equal_j;
            identical = true;
            return true;
        }
        // A best ratio at or above the cutoff without a pair means best_ratio itself reached the
        // cutoff and no pair exceeded it.
        if (!have_best) return false;
        si = best_i;
        sj = best_j;
        identical = false;
        return true;
    }

    // Huge blocks: the k-th lines of both sides face each other; the surplus of the longer side
    // follows as deleted or inserted lines.
    void pair_by_position(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        // A block of 300 by 200 lines (60000 pairs) lands here: 200 positional pairs, then the 100
        // unpaired first-text lines as deletions.
        const std::size_t pairs = std::min(ahi - alo, bhi - blo);
        const double cutoff = settings_.cutoff;
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::size_t i = alo + k;
            const std::size_t j = blo + k;
            if (a_ids_[i] == b_ids_[j]) {
                out_.push_back(coded("  ", a_[i]));
                continue;
            }
            // There is no ratio cache on this path: each pair is tested once, so its lines are
            // decoded locally.
            std::u32string ai = to_u32(a_[i]);
            std::u32string bj = to_u32(b_[j]);
            bool similar = false;
            // There is no running best to beat here: each of the three bounds, cheapest first,
            // must reach the cutoff, and && skips ratio() when quick_ratio() already falls short.
            if (real_quick_ratio(ai.size(), bj.size()) >= cutoff) {
                matcher_.set_seq2(bj);
                matcher_.set_seq1(ai);
                similar = matcher_.quick_ratio() >= cutoff && matcher_.ratio() >= cutoff;
            }
            if (similar) {
                emit_marked_pair(matcher_, i, j);
            } else {
                out_.push_back(coded("- ", a_[i]));
                out_.push_back(coded("+ ", b_[j]));
            }
        }
        dump("- ", a_, alo + pairs, ahi);
        dump("+ ", b_, blo + pairs, bhi);
    }

    // These are references and views into compare's locals, so the replacer must not outlive the
    // call that builds it.
    Lines a_;
    Lines b_;
    const std::vector<std::uint32_t>& a_ids_;
    const std::vector<std::uint32_t>& b_ids_;
    const CustomDiffer& settings_;
    std::vector<std::string>& out_;

    // One matcher is reused for every pair; it views the decoded lines, which stay alive in
    // a_text_ and b_text_ or in pair_by_position's locals while it is used.
    CharMatcher matcher_;
    std::size_t block_alo_ = 0;
    std::size_t block_blo_ = 0;
    std::vector<std::u32string> a_text_;
    std::vector<std::u32string> b_text_;
    std::vector<PairRatios> ratios_;
};

}  // namespace

std::vector<std::string> CustomDiffer::compare(Lines a, Lines b) const {
    std::vector<std::uint32_t> a_ids;
    std::vector<std::uint32_t> b_ids;
    intern_lines(a, b, a_ids, b_ids);

    std::vector<std::string> out;
    // Every line of either text appears in the output, so it has at least as many lines as the
    // longer text; marker lines add more.
    out.reserve(std::max(a.size(), b.size()) + 16);
    BlockReplacer replacer(a, b, a_ids, b_ids, *this, out);
    // The line matcher compares ids, so testing two lines for equality costs one integer
    // comparison.
    LineMatcher matcher(a_ids, b_ids);
    for (const Opcode& op : matcher.get_opcodes()) {
        switch (op.tag) {
            case OpTag::EQUAL:
                for (std::size_t i = op.a1; i < op.a2; ++i) out.push_back(coded("  ", a[i]));
                break;
            case OpTag::DELETE:
                for (std::size_t i = op.a1; i < op.a2; ++i) out.push_back(coded("- ", a[i]));
                break;
            case OpTag::INSERT:
                for (std::size_t j = op.b1; j < op.b2; ++j) out.push_back(coded("+ ", b[j]));
                break;
            case OpTag::REPLACE:
                // Replaced blocks go to the replacer, which appends to the same out vector,
                // keeping the text order of the cases above.
                replacer.replace(op.a1, op.a2, op.b1, op.b2);
                break;
        }
    }
    return out;
}

}  // namespace velmora
