#pragma once
// Extraction of printable ASCII sequences (`--strings`), like the strings tool: the maximal runs
// of characters 32..126 of each line that are long enough, joined by a delimiter.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "domain/content_buffer.hpp"

namespace velmora {

/// For each line: its runs of at least `min_seq_len` printable characters joined by `delim`,
/// split into lines at every line break the delimiter holds. Lines that are raw bytes need no
/// decoding first: every byte of a multi-byte character (or of an invalid sequence) is outside
/// 32..126, so it ends a run just as its decoded character would.
ContentBuffer get_strings(const ContentBuffer& content, std::size_t min_seq_len,
                          std::string_view delim);

/// The output lines of one text, handed to `sink` one at a time without building rows (for
/// output paths that need no further line actions).
void for_each_string_line(std::string_view text, std::size_t min_seq_len, std::string_view delim,
                          const std::function<void(std::string_view)>& sink);

/// for_each_string_line for many texts with one minimum length and delimiter.
class StringLines {
  public:
    StringLines(std::size_t min_seq_len, std::string_view delim);
    void each(std::string_view text, const std::function<void(std::string_view)>& sink);
    /// Whether each run is an output line of its own (the delimiter is one line break), so that
    /// a text of many lines gives the same output as its lines one at a time.
    bool rows_are_runs() const {
        return pieces_.size() == 2 && pieces_[0].empty() && pieces_[1].empty();
    }

  private:
    std::vector<std::string> pieces_;
    std::size_t min_len_;
    std::string current_;
};

/// The same over one text, appending to `out`.
void append_strings(std::string_view text, std::size_t min_seq_len, std::string_view delim,
                    ContentBuffer& out);

}  // namespace velmora
