#pragma once
// The command-line words that are not rows of the option table: stream re-encoding, the
// encoding, query, replacement and line-range words, and the bracket words. The help text, the
// manual and the shell completions are all made from this one table.

#include <string_view>
#include <vector>

namespace velmora {

struct WordSyntaxRow {
    std::string_view form;    ///< as the help shows it, e.g. "find=X, find:X"
    std::string_view help;    ///< the help's one-line description
    std::string_view note;    ///< a second help line under the row, or empty
    std::string_view prefix;  ///< what a shell completion offers for the word, or empty
    int group;                ///< the help puts a blank line between groups
    bool on_repl;             ///< shown in the help of vlxs too
    std::string_view detail;  ///< the manual's fuller description
};

/// The rows in the help's order.
const std::vector<WordSyntaxRow>& word_syntax();

}  // namespace velmora
