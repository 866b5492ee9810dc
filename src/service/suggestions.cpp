/*
 * Scores how close an unknown command-line word is to each known option and logs warnings naming
 * the close ones. levenshtein strips leading dashes and splits both words into lower-cased
 * characters. It then turns their edit distance into a percentage of the longer length.
 * calculate_suggestions keeps, for each candidate group, the first form that scores above
 * SIMILARITY_LIMIT. show_unknown_args_suggestions builds the groups from the option table and
 * reports the results through the shared logger.
 */
#include "service/suggestions.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "const/argconstants.hpp"
#include "service/status/logger.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

/// The characters of a word, each as its full lower-case form. A byte that is no valid UTF-8
/// stands for itself.
std::vector<icu::UnicodeString> lower_characters(std::string_view word) {
    std::vector<icu::UnicodeString> chars;
    const auto* s = reinterpret_cast<const std::uint8_t*>(word.data());
    std::int32_t length = static_cast<std::int32_t>(word.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        icu::UnicodeString ch;
        if (c < 0) {
            // Invalid byte: keep it distinct from every real character.
            ch.append(static_cast<UChar32>(0xDC00 + s[start]));
            // Steps exactly one byte, so the bytes after an invalid one are decoded afresh.
            i = start + 1;
        } else {
            ch.append(c);
            // Lowers the whole one-character string with the root locale, so the result does not
            // depend on the user's language and may be longer than one unit. Keeping each
            // character as a string lets such forms compare whole.
            ch.toLower(icu::Locale::getRoot());
        }
        chars.push_back(std::move(ch));
    }
    return chars;
}

std::string_view strip_dashes(std::string_view word) {
    std::size_t n = word.find_first_not_of('-');
    // A word made only of dashes becomes empty.
    return n == std::string_view::npos ? std::string_view{} : word.substr(n);
}

}  // namespace

double levenshtein(std::string_view a, std::string_view b) {
    std::vector<icu::UnicodeString> x = lower_characters(strip_dashes(a));
    std::vector<icu::UnicodeString> y = lower_characters(strip_dashes(b));
    // Two empty words score 100 and one empty word scores 0, so "--" against "-" is 100.
    if (x.empty() || y.empty()) return x.empty() && y.empty() ? 100.0 : 0.0;
    // One row of the edit-distance table at a time.
    std::vector<std::size_t> row(y.size() + 1);
    // The first row is the distance from an empty prefix of x to each prefix of y.
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // diagonal carries the previous row's value at column j-1, needed for the substitution
        // step.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            std::size_t above = row[j];
            std::size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
            // The cheapest of deletion, insertion and substitution, where substitution is free for
            // equal characters.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    double distance = static_cast<double>(row[y.size()]);
    // "--nmber" against "--number" compares 5 and 6 characters at distance 1: (1 - 1/6) * 100 ≈
    // 83.3, which passes the limit.
    return (1.0 - distance / static_cast<double>(std::max(x.size(), y.size()))) * 100.0;
}

SuggestionList calculate_suggestions(
    const std::vector<std::string>& words,
    const std::vector<std::pair<std::string, std::string>>& candidate_groups) {
    SuggestionList result;
    for (const std::string& word : words) {
        std::vector<Suggestion> suggestions;
        for (const auto& [short_form, long_form] : candidate_groups) {
            // The short form is tried first, and the break after a match means a group adds at
            // most one suggestion.
            for (const std::string* form : {&short_form, &long_form}) {
                if (form->empty()) continue;
                double similarity = levenshtein(word, *form);
                // Strictly greater: a score of exactly 50 is not suggested.
                if (similarity > SIMILARITY_LIMIT) {
                    suggestions.emplace_back(*form, similarity);
                    break;
                }
            }
        }
        result.emplace_back(word, std::move(suggestions));
    }
    return result;
}

SuggestionList show_unknown_args_suggestions(const std::vector<std::string>& unknown_args,
                                             bool repl) {
    std::vector<std::pair<std::string, std::string>> candidates;
    for (const ArgConstant& row : all_args()) {
        // Rows with a negative id are never offered, and in the REPL only rows marked for it are
        // offered.
        if (row.arg_id < 0 || (repl && !row.show_arg_on_repl)) continue;
        candidates.emplace_back(row.short_form, row.long_form);
    }
    SuggestionList result = calculate_suggestions(unknown_args, candidates);
    for (const auto& [word, suggestions] : result) {
        logger.warning("Unknown argument: '" + visible_form(word) + "'");
        if (suggestions.empty()) continue;
        std::string forms;
        for (const Suggestion& s : suggestions) {
            if (!forms.empty()) forms += " or ";
            forms += s.first;
        }
        logger.warning("\tDid you mean " + forms);
    }
    return result;
}

}  // namespace velmora
