#pragma once
// The report blocks that list the input files and directories with their sizes, the line sums,
// and the frequencies of words and characters. Process-wide settings, no instances.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "const/colorconstants.hpp"
#include "domain/files.hpp"

namespace velmora {

class Summary {
  public:
    Summary() = delete;

    /// `unique`: the setting summary_unique_elements, each file or directory listed once.
    static void set_flags(bool unique);
    /// The colors summary_message and reset_all.
    static void set_colors(const ColorDic& colors);

    /// "found FILE(s):" (`detailed`) or "applied FILE(s):" with the sizes, "Sum:" and "Amount:".
    /// Sizes still unknown (-1) are measured and stored into the records.
    static void show_files(std::vector<File>& files, bool detailed);
    /// "found DIR(s):" with the directory sizes, "Sum:" and "Amount:".
    static void show_dirs(const std::vector<std::string>& directories);
    /// With `detailed`, the table of line counts per file (keyed by path) first; then always
    /// "Lines (Sum): N".
    static void show_sum(const std::vector<File>& files, bool detailed,
                         const std::map<std::string, long long>& all_files_lines,
                         int all_line_number_place_holder);
    /// Frequency of tokens (runs of word characters, or single other non-blank characters).
    static void show_wordcount(const std::vector<File>& files, std::string_view file_encoding);
    /// Frequency of characters, white space shown in its quoted form.
    static void show_charcount(const std::vector<File>& files, std::string_view file_encoding);

    /// The tokens of a text for the word count, in order (exposed for tests).
    static std::vector<std::string> word_tokens(std::string_view text);
    /// Entries ordered by count (highest first), then by the text in code-point order.
    using CountMap = std::map<std::string, long long, std::less<>>;
    static std::vector<std::pair<std::string, long long>> ordered_counts(const CountMap& counts);

    static inline std::string COLOR;
    static inline std::string COLOR_RESET;
    static inline bool unique = false;
};

}  // namespace velmora
