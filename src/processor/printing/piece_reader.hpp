#pragma once
// Files are read a piece at a time into one reusable buffer, and handed on in pieces that end
// after a line end, so that no line end and no character is cut between two pieces.

#include <cstddef>
#include <memory>
#include <string_view>

#include "service/io/interrupt.hpp"

namespace velmora {

/// The sizes the printing path cuts its input by. The program keeps the defaults; tests and the
/// routes' differential fuzzer make them small, so that small inputs cross many borders.
struct PieceSizes {
    std::size_t piece = 128u << 10;     ///< one read of a file
    std::size_t backward = 256u << 10;  ///< one read of a file read from its end
    std::size_t long_line = 1u << 20;   ///< a line this long without its end may go in parts
};
PieceSizes& piece_sizes();

/// Reads a file piece by piece into one reusable buffer; what the caller leaves unconsumed is
/// kept in front of the next piece.
class PieceReader {
  public:
    explicit PieceReader(int fd) : fd_(fd) {}
    /// Reads up to one more piece; false at end of file (or on a read error). Throws on Ctrl+C.
    bool read_more();
    /// Where in the file the unconsumed bytes start.
    long long unconsumed_offset() const { return static_cast<long long>(read_ - (size_ - start_)); }
    std::string_view unconsumed() const { return {data_.get() + start_, size_ - start_}; }
    void consume(std::size_t bytes) {
        start_ += bytes;
        searched_ = 0;
    }
    /// The size of the unconsumed bytes up to and with their last LF (0: none yet). Only what
    /// was read since the last look is searched, so that a line of any length costs one pass.
    std::size_t whole_lines_size();
    /// The next piece to work on: whole lines, or all that is left once the file ended.
    std::string_view next_piece(bool at_end) {
        return unconsumed().substr(0, at_end ? unconsumed().size() : whole_lines_size());
    }

  private:
    void grow(std::size_t needed);

    int fd_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t start_ = 0;
    std::size_t searched_ = 0;
    std::size_t read_ = 0;  // bytes read from the file so far
};

/// Reads the whole file through `reader` and calls `fn` with each piece of whole lines (the last
/// piece: what is left). `fn` returns false to stop; the result tells whether it ran to the end.
/// A line longer than piece_sizes().long_line is offered to `part` while it grows; `part` returns
/// how many of the bytes it took (0: the line waits for its end).
template <typename Fn, typename Part>
bool for_each_line_piece(PieceReader& reader, Fn&& fn, Part&& part) {
    bool more = true;
    while (more) {
        check_interrupt();
        more = reader.read_more();
        // a piece ends after its last LF, so that no line end and no character is cut
        const std::string_view piece = reader.next_piece(!more);
        if (piece.empty()) {
            if (more && reader.unconsumed().size() >= piece_sizes().long_line) {
                // consuming nothing would start the search for the line end over
                const std::size_t taken = part(reader.unconsumed());
                if (taken > 0) reader.consume(taken);
            }
            continue;
        }
        if (!fn(piece)) return false;
        reader.consume(piece.size());
    }
    return true;
}

template <typename Fn>
bool for_each_line_piece(PieceReader& reader, Fn&& fn) {
    return for_each_line_piece(reader, fn, [](std::string_view) { return std::size_t{0}; });
}

/// Whether the rest of the file (from the descriptor's offset) is valid UTF-8.
bool file_is_valid_utf8(int fd);

/// The size of the bytes without a character cut at their end (valid UTF-8 stays whole).
std::size_t whole_characters_size(std::string_view bytes);

}  // namespace velmora
