#pragma once
// Finding literal texts and patterns in a plain line. Intervals count characters (end
// exclusive); the searches themselves run on UTF-8 bytes and convert only the hits.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "service/text/utf8.hpp"
#include "service/query/regex.hpp"

namespace velmora {

struct Interval {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Interval&) const = default;
};

/// Full Unicode lower-case mapping (root locale, so never Turkish rules); ASCII fast path.
std::string lower_full(std::string_view text);
/// The same into a reused buffer.
void lower_full_into(std::string_view text, std::string& out);

/// All occurrences, overlapping ones included. With ignore case both texts are lower-cased first
/// and the positions are those of the lower-cased text. An empty query gives an empty interval
/// at every position from 0 to the text's length.
std::vector<Interval> find_literals(std::string_view query, std::string_view text,
                                    bool ignore_case);
/// The same without overlaps: each next search starts after the previous occurrence.
std::vector<Interval> find_literals_no_overlap(std::string_view query, std::string_view text,
                                               bool ignore_case);
/// All matches from left to right; after an empty match the next one may not be empty at the
/// same position. Throws RegexError when a search runs into the backtracking limit.
std::vector<Interval> find_regex(const Regex& pattern, std::string_view text);

/// Calls `hit(byte_offset)` for each occurrence of `needle` in `hay`. The next search starts one
/// character after the previous start (`overlap`), or after the occurrence (an empty needle
/// advances one character either way).
template <typename Hit>
void for_each_occurrence(std::string_view needle, std::string_view hay, bool overlap, Hit&& hit) {
    if (needle.empty()) {
        // Every character boundary is a hit.
        for (std::size_t i = 0; i < hay.size(); ++i) {
            if (!utf8::is_continuation(static_cast<unsigned char>(hay[i]))) hit(i);
        }
        hit(hay.size());
        return;
    }
    std::size_t pos = 0;
    while (pos + needle.size() <= hay.size()) {
        // On lines of usual length the first byte by memchr and a compare is fastest; on long
        // text memmem's shift table wins when the first byte is common.
        std::size_t at;
        if (hay.size() - pos < 4096) {
            at = hay.find(needle, pos);
            if (at == std::string_view::npos) return;
        } else {
            const void* found =
                ::memmem(hay.data() + pos, hay.size() - pos, needle.data(), needle.size());
            if (found == nullptr) return;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - hay.data());
        }
        hit(at);
        pos = overlap ? at + utf8::char_length_at(hay, at) : at + needle.size();
    }
}

/// A literal query prepared once (lower-cased when it ignores case) and searched many times.
class LiteralMatcher {
  public:
    LiteralMatcher(std::string query, bool ignore_case);

    const std::string& text() const { return query_; }
    bool ignore_case() const { return ignore_case_; }

    /// Appends the intervals of `find_literals` (overlap) or `find_literals_no_overlap`.
    /// `scratch` holds the lower-cased text between calls, so that a line costs no allocation.
    void find(std::string_view text, bool overlap, std::vector<Interval>& out,
              std::string& scratch) const;

    /// The overlapping occurrences as byte intervals of `text`; without ignore case only (a
    /// lower-cased text may differ from the line in length).
    void find_overlapping_bytes(std::string_view text, std::vector<Interval>& out) const;

    /// Non-overlapping occurrences as byte intervals of `text` itself. With ignore case the
    /// occurrences found in the lower-cased text are mapped back to the characters they came
    /// from, so that a replacement never cuts a character whose lower-case form is longer
    /// (the capital I with dot becomes two characters).
    void find_bytes(std::string_view text, std::vector<Interval>& out, std::string& scratch) const;

  private:
    std::string query_;
    std::string needle_;  // the query, lower-cased with ignore case
    std::size_t needle_chars_;
    bool ignore_case_;
};

}  // namespace velmora
