#pragma once
// The rows of the side-by-side diff: the line differ's output read back into one row per line
// pair, with its kind, its line number in the first text and, for changed rows, the character
// positions that differ on each side.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class DifflibID : std::uint8_t {
    EQUAL = 0,    ///< the line is in both texts
    INSERT = 1,   ///< the line is only in the second text
    DELETE = 2,   ///< the line is only in the first text
    CHANGED = 3,  ///< a line of the first text paired with a similar line of the second
};

/// One row. The texts are normalised for display (see normalize_diff_text), one character per
/// character of the compared line, so that the change positions index them directly.
struct DifflibItem {
    std::string line1;  ///< empty for INSERT
    std::string line2;  ///< empty for DELETE
    DifflibID code = DifflibID::EQUAL;
    /// Line number in the first text, right-aligned to the width of the largest; blank for
    /// INSERT rows.
    std::string lineno;
    /// CHANGED rows: character positions in line1 deleted or replaced; absent otherwise.
    std::optional<std::vector<int>> changes1;
    /// CHANGED rows: character positions in line2 inserted or replaced; absent otherwise.
    std::optional<std::vector<int>> changes2;
};

/// A line as the diff rows show it: every tab becomes a blank and every character that cannot
/// take one cell of its own (is_special_character) becomes U+FFFD. Malformed UTF-8 counts one
/// character per bad byte, as the comparison does.
std::string normalize_diff_text(std::string_view line);

class DifflibParser {
  public:
    /// No rows: the comparison of two empty texts.
    DifflibParser() = default;
    /// Compares the lines (without line ends) of two texts at once. The viewer passes
    /// (cutoff - 0.01, cutoff); the information overview (-0.01, 0.0).
    DifflibParser(std::span<const std::string_view> text1, std::span<const std::string_view> text2,
                  double best_ratio = 0.74, double cutoff = 0.75);
    DifflibParser(const std::vector<std::string>& text1, const std::vector<std::string>& text2,
                  double best_ratio = 0.74, double cutoff = 0.75);

    const std::vector<DifflibItem>& get_diff() const { return rows_; }

    std::size_t count_equal() const { return count_equal_; }
    std::size_t count_insert() const { return count_insert_; }
    std::size_t count_delete() const { return count_delete_; }
    std::size_t count_changed() const { return count_changed_; }
    /// Rows that hold a line of the first text (all but INSERT).
    std::size_t last_lineno() const { return last_lineno_; }

    /// Share of the first text's characters kept in the second, 0 … 1: equal rows count 1,
    /// changed rows the share of their unchanged characters, deleted rows 0 (the information
    /// overview's similarity).
    double similarity1() const { return similarity(true); }
    /// The same for the second text, with inserted rows counting 0.
    double similarity2() const { return similarity(false); }

  private:
    void parse(const std::vector<std::string>& output);
    double similarity(bool first) const;

    std::vector<DifflibItem> rows_;
    std::size_t count_equal_ = 0;
    std::size_t count_insert_ = 0;
    std::size_t count_delete_ = 0;
    std::size_t count_changed_ = 0;
    std::size_t last_lineno_ = 0;
};

/// A row's similarity in percent (the status bar's "LineDiff"): 100 for EQUAL, 0 for INSERT and
/// DELETE; for CHANGED 100 − (r1 + r2) / 2 with r1 = 100 · changes1 / characters of line1 (0 for
/// an empty line1) and r2 likewise.
double row_similarity(const DifflibItem& row);

}  // namespace velmora
