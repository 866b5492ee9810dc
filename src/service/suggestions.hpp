#pragma once
// "Did you mean" suggestions for unrecognised command-line options: a similarity measure of two
// option words and the candidates that pass it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

/// A suggestion must be strictly more similar than this (percent).
inline constexpr double SIMILARITY_LIMIT = 50.0;

/// (candidate form, similarity in percent)
using Suggestion = std::pair<std::string, double>;
/// For each word, in order: (word, its suggestions in option-table order).
using SuggestionList = std::vector<std::pair<std::string, std::vector<Suggestion>>>;

/// Similarity of two option words in percent (0 to 100): leading dashes are ignored, and the
/// edit distance compares characters by their lower-case forms.
double levenshtein(std::string_view a, std::string_view b);

/// For each word, the first form of every candidate group (short before long) that is more
/// similar than SIMILARITY_LIMIT.
SuggestionList calculate_suggestions(
    const std::vector<std::string>& words,
    const std::vector<std::pair<std::string, std::string>>& candidate_groups);

/// Logs "Unknown argument: '{word}'" and, when there are suggestions, "\tDid you mean {forms}"
/// for every unrecognised word, as warnings. The candidates are the option table's rows with an
/// id (in the REPL only those shown there). Returns the suggestions for the debug report.
SuggestionList show_unknown_args_suggestions(const std::vector<std::string>& unknown_args,
                                             bool repl);

}  // namespace velmora
