#pragma once
// Compiled regular expressions (PCRE2, 8-bit, UTF and Unicode classes on, JIT where available).
// Users type the common backtracking dialect ((?P<name>...), (?P=name), \Z for the very end,
// \uXXXX, {,n}); `translate_pattern` is the one place that rewrites it into PCRE2's spelling.
// Offsets are byte offsets into the UTF-8 subject.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "domain/errors.hpp"

namespace velmora {

/// An invalid pattern (kind "re.error"), or a match that ran into the backtracking limit.
class RegexError : public VelmoraError {
  public:
    explicit RegexError(const std::string& message) : VelmoraError("re.error", message) {}
};

class Regex {
  public:
    enum Flags : std::uint32_t {
        NONE = 0,
        IGNORECASE = 1u << 0,
        DOTALL = 1u << 1,
        MULTILINE = 1u << 2,
    };

    struct Match {
        /// Byte offsets of group i as (start, end); (-1, -1) when the group took no part.
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> groups;
        std::size_t start() const { return static_cast<std::size_t>(groups[0].first); }
        std::size_t end() const { return static_cast<std::size_t>(groups[0].second); }
    };

    /// Compiles the pattern; throws RegexError with the compiler's message when it is invalid.
    Regex(std::string_view pattern, std::uint32_t flags = NONE);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// The pattern as the user typed it.
    const std::string& pattern() const { return pattern_; }
    std::uint32_t flags() const { return flags_; }
    /// Number of capturing groups (without group 0).
    int group_count() const;
    /// Number of the named group, or -1.
    int group_index(std::string_view name) const;

    /// Searches from byte offset `start`. `not_empty_at_start` forbids an empty match at `start`.
    /// Throws RegexError when the match limit is reached. Invalid UTF-8 never matches.
    bool search(std::string_view subject, std::size_t start, Match& match,
                bool not_empty_at_start = false) const;
    /// Whether the pattern matches at the very start of the subject.
    bool match_at_start(std::string_view subject) const;
    /// Whether the whole subject matches.
    bool full_match(std::string_view subject) const;

    /// All matches from left to right, each search starting where the previous one ended; after an
    /// empty match the next one may not be empty at the same position.
    std::vector<Match> find_all(std::string_view subject) const;

  private:
    struct Impl;
    /// Whether a match result code means a match; throws for the backtracking limits.
    bool check_result(int rc) const;
    std::string pattern_;
    std::uint32_t flags_;
    std::unique_ptr<Impl> impl_;
};

/// Rewrites the user's pattern dialect into PCRE2 syntax.
std::string translate_pattern(std::string_view pattern);

}  // namespace velmora
