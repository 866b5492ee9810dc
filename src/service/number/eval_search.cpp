#include "service/number/eval_search.hpp"

#include <string>

namespace velmora {

const std::string_view RE_EVAL =
    R"((?:\(\s*)*(?:(?:\-?0(?:(?:x[0-9a-fA-F]+)|(?:o[0-7]+)|b[01]+)|(?:\-?(?:(?:0|[1-9][0-9]*)\.[0-9]*|\.[0-9]+|0|[1-9][0-9]*)))[\)\s]*[%\-\/\+\*][\/\*]?[\(\s]*)+(?:\-?0(?:(?:x[0-9a-fA-F]+)|(?:o[0-7]+)|b[01]+)|(?:\-?(?:(?:0|[1-9][0-9]*)\.[0-9]*|\.[0-9]+|0|[1-9][0-9]*)))(?:\s*\))*)";

const Regex& eval_pattern() {
    static const Regex pattern(RE_EVAL);
    return pattern;
}

namespace {

// The same pattern, anchored at the search offset.
const Regex& anchored_pattern() {
    static const Regex pattern("\\G(?:" + std::string(RE_EVAL) + ")");
    return pattern;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool attempt(std::string_view line, std::size_t at, Regex::Match& match) {
    try {
        return anchored_pattern().search(line, at, match) && match.start() == at;
    } catch (const RegexError&) {
        return false;
    }
}

}  // namespace

// A match starts with "(", "-", "." or a digit. Attempts that must fail like an earlier one are
// skipped:
// - in a run of "(" and white space, every "(" leads to the same continuation as the first;
// - in a run of digits, a start at a non-zero digit reads the rest of the run as one number,
//   so all of them succeed or fail together; a "0" followed by a digit can start no match (the
//   number would be "0" followed by a digit instead of an operator). The run's first non-zero
//   digit and a final "0" remain.
bool find_expression(std::string_view line, std::size_t from, Regex::Match& match) {
    const std::size_t n = line.size();
    std::size_t p = from;
    while (p < n) {
        const char c = line[p];
        if (c == '(') {
            if (attempt(line, p, match)) return true;
            std::size_t q = p + 1;
            while (q < n && (line[q] == '(' || is_ascii_space(line[q]))) ++q;
            p = q;
            continue;
        }
        if (c == '-' || c == '.') {
            if (attempt(line, p, match)) return true;
            ++p;
            continue;
        }
        if (!is_digit(c)) {
            ++p;
            continue;
        }
        std::size_t end = p;
        while (end < n && is_digit(line[end])) ++end;
        std::size_t first_nonzero = p;
        while (first_nonzero < end && line[first_nonzero] == '0') ++first_nonzero;
        if (first_nonzero < end && attempt(line, first_nonzero, match)) return true;
        if (line[end - 1] == '0') {
            if (attempt(line, end - 1, match)) return true;
        }
        p = end;
    }
    return false;
}

}  // namespace velmora
