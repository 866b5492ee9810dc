#pragma once
// The query engine: replaces the hits of the replace queries in a line, finds the highlight
// queries (found = literal texts, matched = patterns) and marks their hits in the display line
// without breaking the line's own colors.
//
// Positions in intervals and marks count characters of the plain line (end exclusive).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "const/colorconstants.hpp"
#include "service/query/query.hpp"
#include "service/query/ansi_line.hpp"
#include "service/query/query_search.hpp"
#include "service/query/replace_template.hpp"

namespace velmora {

/// A keyword mark: the position and one of the codes FOUND, RESET_FOUND, MATCHED, RESET_MATCHED.
struct KeywordMark {
    std::size_t position;
    CKW code;
    bool operator==(const KeywordMark&) const = default;
};

/// A hit of a highlight query: the query's text (for a pattern, its source) and the interval.
struct QueryHit {
    std::string_view text;
    Interval interval;
    bool operator==(const QueryHit&) const = default;
};

/// What `find_keywords` found in one plain line.
struct Keywords {
    std::vector<KeywordMark> marks;
    std::vector<QueryHit> found;
    std::vector<QueryHit> matched;
    /// One message per pattern that gave up on this line (backtracking limit); that pattern
    /// contributes no hits to the line.
    std::vector<std::string> errors;
    bool has_hits() const { return !marks.empty(); }
    void clear();
};

/// Merges intervals (sorted by start, then end): an interval whose start lies within the
/// previous one, both ends inclusive, extends it; so touching intervals merge.
std::vector<Interval> optimize_intervals(std::vector<Interval> intervals);

/// Finds the highlight queries (the queries after the replaced ones) in plain lines.
class QueryManager {
  public:
    explicit QueryManager(std::vector<Query> highlight_queries);

    /// The marks (descending positions; at one position reset_matched, reset_found,
    /// matched_pattern, found_keyword), the found list and the matched list (each sorted
    /// stably by start). The texts of the hits point into this manager.
    Keywords find_keywords(std::string_view plain_line) const;
    /// The same into a reused result (no allocation for a line without hits).
    void find_keywords(std::string_view plain_line, Keywords& out) const;
    /// The same with byte offsets of the line instead of character positions, for the lines
    /// whose marks go straight into the text. Only when `finds_bytes()`.
    void find_keyword_bytes(std::string_view plain_line, Keywords& out) const;
    /// Whether the hits can be found as byte offsets: a literal query that ignores case
    /// searches the lower-cased line, whose positions are characters only.
    bool finds_bytes() const;

    bool empty() const { return queries_.empty(); }

  private:
    void find(std::string_view plain_line, Keywords& out, bool in_bytes) const;

    std::vector<Query> queries_;
    std::vector<std::unique_ptr<LiteralMatcher>> literals_;  // null for pattern queries
    mutable std::string scratch_;
    mutable std::vector<Interval> intervals_;
};

/// The replace queries of a run (the first as many queries as there are replacements), with
/// their templates parsed once.
class LineReplacer {
  public:
    /// Throws VelmoraError for a faulty replacement template.
    LineReplacer(const std::vector<Query>& queries, const std::vector<std::string>& replacements);

    bool empty() const { return entries_.empty(); }

    /// Applies every replacement in order, each on the line as the previous ones left it.
    /// Returns false, leaving the outputs alone, when nothing was replaced; otherwise `display`
    /// and `plain` hold the new display line and plain line. A pattern that runs into its
    /// backtracking limit leaves the line as it is for that query and adds a message to `errors`
    /// (or throws RegexError when `errors` is null).
    bool apply(std::string_view line, const ColorDic& colors, std::string& display,
               std::string& plain, std::vector<std::string>* errors = nullptr) const;

  private:
    struct Entry {
        Query query;
        std::string replacement;
        std::unique_ptr<LiteralMatcher> literal;
        std::unique_ptr<ReplaceTemplate> pattern_template;
    };
    std::vector<Entry> entries_;
    // Reused from line to line, so that a line without hits costs no allocation.
    mutable AnsiLine layout_;
    mutable std::vector<Interval> hits_;
    mutable std::vector<Regex::Match> matches_;
    mutable std::string scratch_;
    mutable std::string expansion_;
};

/// (display line, plain line) after replacing the hits of the first `replacements.size()`
/// queries, each hit shown in the `substring_replacement` color followed by `reset_all` and the
/// styles that were active after the hit.
std::pair<std::string, std::string> replace_queries_in_line(
    std::string_view line, const std::vector<Query>& queries,
    const std::vector<std::string>& replacements, const ColorDic& colors);

/// Inserts the colors of the marks into a display line whose plain form the marks were found
/// in. Inside a marked span the mark's color is repeated after every style change of the line;
/// after the span the reset code and the line's own active styles follow.
std::string highlight_line(const AnsiLine& display, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors);
std::string highlight_line(std::string_view display, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors);

/// `highlight_line` for a line without escape sequences and marks at byte offsets (from
/// `find_keyword_bytes`), into a reused string.
void highlight_plain_bytes(std::string_view line, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors, std::string& out);

}  // namespace velmora
