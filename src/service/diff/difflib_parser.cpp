/*
 * Turns the line comparison output of `CustomDiffer` into `DifflibItem` rows. The output uses
 * two-character prefixes: "+ " for inserted, "- " for deleted, "? " for marker lines, and the rest
 * for equal lines. A "- " line together with its "+ " partner and its marker lines becomes one
 * changed row that holds the marked character positions of both sides. `parse` also counts each
 * kind of row and gives every row that has a left-side line a right-aligned number. The similarity
 * functions then score the rows as a fraction per side or as a percentage per row.
 */
#include "service/diff/difflib_parser.hpp"

#include <algorithm>

#include "service/diff/line_differ.hpp"
#include "service/text/character_cells.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// A line shorter than two bytes gives a shorter code, which matches no prefix and falls through to
// the last branch of `parse`.
std::string_view code_of(std::string_view line) { return line.substr(0, 2); }
std::string_view text_of(std::string_view line) {
    return line.substr(std::min<std::size_t>(2, line.size()));
}

// Character positions of the marker characters `first` and `second` in a marker line's text.
std::vector<int> marker_positions(std::string_view tags, char first, char second) {
    // Positions are counted in characters, not bytes, so they line up with the characters of the
    // normalized line; for ASCII text the two are the same. Example: text "  ^ -" with '-' and '^'
    // gives {2, 4}.
    std::vector<int> positions;
    if (utf8::is_ascii(tags)) {
        for (std::size_t k = 0; k < tags.size(); ++k) {
            if (tags[k] == first || tags[k] == second) positions.push_back(static_cast<int>(k));
        }
        return positions;
    }
    std::u32string chars = to_u32(tags);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        if (chars[k] == static_cast<char32_t>(first) || chars[k] == static_cast<char32_t>(second)) {
            positions.push_back(static_cast<int>(k));
        }
    }
    return positions;
}

// The views point into `lines`, which outlive them for the length of the delegating constructor
// call.
std::vector<std::string_view> views_of(const std::vector<std::string>& lines) {
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

}  // namespace

// Each replacement is one character for one, a tab to a space and a special character to U+FFFD,
// so the character count does not change and marker positions still match the line.
std::string normalize_diff_text(std::string_view line) {
    // Printable ASCII (and tab) is the common case and never special: no cache look-ups.
    bool plain = std::all_of(line.begin(), line.end(),
                             [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
    if (plain) {
        std::string out(line);
        std::replace(out.begin(), out.end(), '\t', ' ');
        return out;
    }
    std::u32string chars = to_u32(line);
    for (char32_t& c : chars) {
        if (c == U'\t') {
            c = U' ';
        } else if (c >= 0x20 && c < 0x7F) {
            continue;
        } else if (is_special_character(c)) {
            c = REPLACEMENT;
        }
    }
    return to_utf8(chars);
}

DifflibParser::DifflibParser(std::span<const std::string_view> text1,
                             std::span<const std::string_view> text2, double best_ratio,
                             double cutoff) {
    parse(CustomDiffer(best_ratio, cutoff).compare(text1, text2));
}

DifflibParser::DifflibParser(const std::vector<std::string>& text1,
                             const std::vector<std::string>& text2, double best_ratio,
                             double cutoff)
    : DifflibParser(views_of(text1), views_of(text2), best_ratio, cutoff) {}

void DifflibParser::parse(const std::vector<std::string>& output) {
    const std::size_t n = output.size();
    rows_.reserve(n);
    for (std::size_t pos = 0; pos < n; ++pos) {
        std::string_view code = code_of(output[pos]);
        std::string_view text = text_of(output[pos]);
        DifflibItem row;
        if (code == "+ ") {
            row.code = DifflibID::INSERT;
            row.line2 = normalize_diff_text(text);
            ++count_insert_;
        } else if (code == "- ") {
            row.line1 = normalize_diff_text(text);
            // A changed pair is the "- " line followed by its "+ " partner and at least one
            // marker line: "- ", "? ", "+ ", "? " or "- ", "+ ", "? " or "- ", "? ", "+ ".
            std::string_view codes[4];
            // Codes past the end of the output stay empty views and match no pattern, so a "- "
            // near the end is read as a deletion.
            for (std::size_t k = 0; k < 4 && pos + k < n; ++k) codes[k] = code_of(output[pos + k]);
            std::size_t consumed = 0;
            // Example: "- abc", "? ^", "+ xbc", "? ^" give one changed row with `changes1` and
            // `changes2` both {0}, and `pos` skips the three lines used.
            if (codes[1] == "? " && codes[2] == "+ " && codes[3] == "? ") {
                row.line2 = normalize_diff_text(text_of(output[pos + 2]));
                row.changes1 = marker_positions(text_of(output[pos + 1]), '-', '^');
                row.changes2 = marker_positions(text_of(output[pos + 3]), '+', '^');
                consumed = 3;
            } else if (codes[1] == "+ " && codes[2] == "? ") {
                row.line2 = normalize_diff_text(text_of(output[pos + 1]));
                // The side with no marker line gets an empty list rather than none, so a changed
                // row always holds both lists and `similarity` can read them.
                row.changes1.emplace();
                row.changes2 = marker_positions(text_of(output[pos + 2]), '+', '^');
                consumed = 2;
            } else if (codes[1] == "? " && codes[2] == "+ ") {
                row.line2 = normalize_diff_text(text_of(output[pos + 2]));
                row.changes1 = marker_positions(text_of(output[pos + 1]), '-', '^');
                row.changes2.emplace();
                consumed = 2;
            }
            if (consumed == 0) {
                row.code = DifflibID::DELETE;
                ++count_delete_;
            } else {
                row.code = DifflibID::CHANGED;
                pos += consumed;
                ++count_changed_;
            }
        } else {
            row.line1 = normalize_diff_text(text);
            row.line2 = row.line1;
        }
        rows_.push_back(std::move(row));
    }

    count_equal_ = rows_.size() - count_insert_ - count_delete_ - count_changed_;
    last_lineno_ = rows_.size() - count_insert_;
    const std::size_t width = std::to_string(last_lineno_).size();
    std::size_t number = 0;
    for (DifflibItem& row : rows_) {
        std::string digits = row.code == DifflibID::INSERT ? "" : std::to_string(++number);
        row.lineno.assign(width - digits.size(), ' ');
        row.lineno += digits;
    }
}

// Gives a fraction from 0 to 1 for one side. Equal rows count 1, changed rows their share of
// unmarked characters, and the side's own insertions or deletions count 0. Example, first side: 3
// equal rows, one 10-character changed line with 2 marks and 1 deletion give (3 + 0.8) / 5 = 0.76.
// An empty input divides by 1.
double DifflibParser::similarity(bool first) const {
    double kept = 0.0;
    for (const DifflibItem& row : rows_) {
        if (row.code != DifflibID::CHANGED) continue;
        const std::string& line = first ? row.line1 : row.line2;
        const std::optional<std::vector<int>>& changes = first ? row.changes1 : row.changes2;
        // An empty changed line adds nothing here, but it still counts in the divisor below.
        if (line.empty()) continue;
        double length = static_cast<double>(utf8::char_count(line));
        kept += (length - static_cast<double>(changes->size())) / length;
    }
    std::size_t lines = count_equal_ + count_changed_ + (first ? count_delete_ : count_insert_);
    kept = static_cast<double>(count_equal_) + kept;
    return kept / static_cast<double>(std::max<std::size_t>(1, lines));
}

// Gives a percentage. For a changed row, 100 minus the average marked share of both sides;
// example: 2 marks in 10 characters (20) and 4 in 8 (50) give 100 - 35 = 65.
double row_similarity(const DifflibItem& row) {
    switch (row.code) {
        case DifflibID::EQUAL:
            return 100.0;
        case DifflibID::INSERT:
        case DifflibID::DELETE:
            return 0.0;
        case DifflibID::CHANGED:
            break;
    }
    auto share = [](const std::string& line, const std::optional<std::vector<int>>& changes) {
        if (line.empty() || !changes) return 0.0;
        return 100.0 * static_cast<double>(changes->size()) /
               static_cast<double>(utf8::char_count(line));
    };
    double r1 = share(row.line1, row.changes1);
    double r2 = share(row.line2, row.changes2);
    return 100.0 - (r1 + r2) / 2.0;
}

}  // namespace velmora
