#pragma once
// Pulls the lines of a text file one at a time, for readers that only go as far as the display
// needs (the lazy pager). A line ends after LF, CR LF, or a CR not followed by LF; the line ends
// are removed, and a file whose last line ended with LF yields one more, empty line. The file
// stays open until the last line has been taken.

#include <optional>
#include <string>

#include "service/text/encoding.hpp"

namespace velmora {

class LineReader {
public:
    /// Throws IoError when the file cannot be opened. `final_cr_ends_line`: a lone CR at the very
    /// end also yields one more, empty line (the editors keep every line end of the file).
    LineReader(const std::string& path, std::string_view encoding, ErrorMode errors,
               bool final_cr_ends_line = false);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    /// The next line, or nullopt after the last one.
    std::optional<std::string> next();
    /// The line end of the first line ("\r\n", "\r" or "\n"); empty until one was met.
    const std::string& first_separator() const { return first_separator_; }

private:
    bool fill();

    int fd_ = -1;
    StreamDecoder decoder_;
    std::string text_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool done_ = false;
    bool last_ended_with_lf_ = false;
    bool final_cr_ends_line_ = false;
    std::string first_separator_;
};

}  // namespace velmora
