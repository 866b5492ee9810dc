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
    /// Throws IoError when the file cannot be opened.
    LineReader(const std::string& path, std::string_view encoding, ErrorMode errors);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    /// The next line, or nullopt after the last one.
    std::optional<std::string> next();

private:
    bool fill();

    int fd_ = -1;
    StreamDecoder decoder_;
    std::string text_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool done_ = false;
    bool last_ended_with_lf_ = false;
};

}  // namespace velmora
