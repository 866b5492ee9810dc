#include "service/bytes/strings_extractor.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velmora {

namespace {

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

// The pieces of the delimiter between its line breaks (LF, CR, CR LF, VT, FF, FS, GS, RS, NEL,
// LS, PS): one piece means the delimiter holds no break.
std::vector<std::string> delimiter_pieces(std::string_view delim) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < delim.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(delim[i]);
        std::size_t skip = 0;
        if (c == '\r') {
            skip = (i + 1 < delim.size() && delim[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\n' || c == '\v' || c == '\f' || c == 0x1c || c == 0x1d || c == 0x1e) {
            skip = 1;
        } else if (c == 0xC2 && i + 1 < delim.size() &&
                   static_cast<unsigned char>(delim[i + 1]) == 0x85) {
            skip = 2;
        } else if (c == 0xE2 && i + 2 < delim.size() &&
                   static_cast<unsigned char>(delim[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(delim[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(delim[i + 2]) == 0xA9)) {
            skip = 3;
        }
        if (skip == 0) {
            pieces.back() += delim[i];
        } else {
            pieces.emplace_back();
            i += skip - 1;
        }
    }
    return pieces;
}

}  // namespace

StringLines::StringLines(std::size_t min_seq_len, std::string_view delim)
    : pieces_(delimiter_pieces(delim)),
      min_len_(min_seq_len == 0 ? 1 : min_seq_len) {}  // runs are never empty

void StringLines::each(std::string_view text, const std::function<void(std::string_view)>& sink) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // the usual delimiter, one line break: each run is a line of its own, handed over in place
    const bool own_lines = rows_are_runs();
    current_.clear();
    bool any = false;
    std::size_t i = 0;
    while (i < n) {
        while (i < n && !printable(s[i])) ++i;
        std::size_t start = i;
        while (i < n && printable(s[i])) ++i;
        if (i - start < min_len_) continue;
        if (own_lines) {
            sink(text.substr(start, i - start));
            continue;
        }
        if (any) {
            current_ += pieces_[0];
            for (std::size_t p = 1; p < pieces_.size(); ++p) {
                sink(current_);
                current_ = pieces_[p];
            }
        }
        current_.append(text.substr(start, i - start));
        any = true;
    }
    if (any) sink(current_);
}

void for_each_string_line(std::string_view text, std::size_t min_seq_len, std::string_view delim,
                          const std::function<void(std::string_view)>& sink) {
    StringLines(min_seq_len, delim).each(text, sink);
}

void append_strings(std::string_view text, std::size_t min_seq_len, std::string_view delim,
                    ContentBuffer& out) {
    // Count the kept runs first so that the rows are allocated once: a binary file yields
    // millions of short rows.
    const std::size_t min_len = min_seq_len == 0 ? 1 : min_seq_len;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && !printable(s[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && printable(s[i])) ++i;
        if (i - start >= min_len) ++kept;
    }
    if (kept == 0) return;
    const std::size_t rows = out.size() + 1 + (kept - 1) * (delimiter_pieces(delim).size() - 1);
    // grow geometrically: this runs once per line of the content, and an exact reserve each time
    // would move every row again for each line
    if (rows > out.lines.capacity()) {
        const std::size_t capacity = std::max(rows, 2 * out.lines.capacity());
        out.lines.reserve(capacity);
        out.prefixes.reserve(capacity);
        out.suffixes.reserve(capacity);
    }
    for_each_string_line(text, min_seq_len, delim,
                         [&out](std::string_view line) { out.append(std::string(line)); });
}

ContentBuffer get_strings(const ContentBuffer& content, std::size_t min_seq_len,
                          std::string_view delim) {
    ContentBuffer out;
    for (const std::string& line : content.lines) append_strings(line, min_seq_len, delim, out);
    return out;
}

}  // namespace velmora
