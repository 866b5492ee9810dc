#pragma once
// Finding the arithmetic expressions of a line: the leftmost match of RE_EVAL, searched in time
// linear in the line instead of trying the pattern at every position.

#include <cstddef>
#include <string_view>

#include "service/query/regex.hpp"

namespace velmora {

/// The expression pattern, exactly as `--eval` defines it (searched, not anchored).
extern const std::string_view RE_EVAL;

/// The pattern compiled for plain searching.
const Regex& eval_pattern();

/// The leftmost match of RE_EVAL at or after `from`: the same match as a plain search, found by
/// trying the pattern anchored at the few positions where a match can start. A plain search
/// retries every position of a long run of digits or parentheses and grows with the square of
/// the run; this stays linear. False when there is no match (or the pattern engine gives up).
bool find_expression(std::string_view line, std::size_t from, Regex::Match& match);

}  // namespace velmora
