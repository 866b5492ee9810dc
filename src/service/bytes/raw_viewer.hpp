#pragma once
// The hexadecimal and base-2 byte view of a file (`--hexview`, `--HEXVIEW`, `--binview`): a
// header, one line per 16 bytes with the offset, the byte values and their display characters,
// and a note when the bytes were cut by the run's truncation slice. Lines are produced one at a
// time; the file is read through a window, a piece at a time.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "const/colorconstants.hpp"
#include "domain/arguments.hpp"
#include "domain/content_buffer.hpp"
#include "service/bytes/display_chars.hpp"

namespace velmora {

class RawViewLines {
  public:
    /// `mode`: 'x' lower-case hexadecimal, 'X' upper-case, 'b' base 2; anything else is 'X'.
    /// C and R are the colors `raw_viewer` and `reset_all`.
    RawViewLines(const std::string& path, char mode, const Slice& truncate,
                 std::string_view file_encoding, const ColorDic& colors);
    ~RawViewLines();
    RawViewLines(const RawViewLines&) = delete;
    RawViewLines& operator=(const RawViewLines&) = delete;

    /// Puts the next line into `line`; false after the last one.
    bool next(std::string& line);

  private:
    struct Source;
    void header(std::string& line) const;
    /// Puts the line of up to `n` bytes from sliced position `first`; returns how many there were.
    std::size_t group(std::string& line, std::size_t first, std::size_t n);

    std::unique_ptr<Source> source_;
    std::string error_;  // non-empty: the file could not be read
    char mode_;
    Slice truncate_;
    bool truncated_;
    SliceSpan range_;
    DisplayChars display_;
    std::string color_;
    std::string reset_;
    // The decoded text column of each byte value with its leading space, in a fixed size when
    // every entry fits, so that the hot loop copies a constant number of bytes.
    struct PackedChar {
        char bytes[8] = {};
        unsigned char size = 0;
    };
    std::array<PackedChar, 256> packed_table_{};
    bool packed_ = false;
    std::size_t longest_char_ = 0;
    enum class Stage { HEADER, GROUPS, NOTE, DONE } stage_ = Stage::HEADER;
    std::size_t position_ = 0;  // index into the sliced bytes
};

}  // namespace velmora
