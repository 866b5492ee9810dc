/*
 * Reads a file into one buffer that grows by at least doubling and is compacted before each read.
 * Unconsumed bytes therefore stay in front of the next piece. whole_lines_size searches only bytes
 * it has not searched before. file_is_valid_utf8 and whole_characters_size handle a character cut
 * at a piece end.
 */
#include "processor/printing/piece_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "service/text/utf8_codec.hpp"

namespace velmora {

PieceSizes& piece_sizes() {
    static PieceSizes sizes;
    return sizes;
}

bool PieceReader::read_more() {
    // Moving unconsumed bytes to the front means the buffer grows only when a piece does not fit
    // after them.
    if (start_ > 0) {
        std::memmove(data_.get(), data_.get() + start_, size_ - start_);
        size_ -= start_;
        start_ = 0;
    }
    const std::size_t piece = piece_sizes().piece;
    if (capacity_ - size_ < piece) grow(size_ + piece);
    ssize_t n;
    // An interrupted read is retried after check_interrupt has had the chance to end the run.
    do {
        n = ::read(fd_, data_.get() + size_, piece);
        if (n < 0 && errno == EINTR) check_interrupt();
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    size_ += static_cast<std::size_t>(n);
    read_ += static_cast<std::size_t>(n);
    return true;
}

std::size_t PieceReader::whole_lines_size() {
    std::string_view rest = unconsumed();
    const void* lf = ::memrchr(rest.data() + searched_, '\n', rest.size() - searched_);
    if (lf == nullptr) {
        // No LF yet, so the next call starts after these bytes.
        searched_ = rest.size();
        return 0;
    }
    return static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data()) + 1;
}

void PieceReader::grow(std::size_t needed) {
    std::size_t capacity = std::max(needed, capacity_ * 2);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
}

bool file_is_valid_utf8(int fd) {
    PieceReader reader(fd);
    while (reader.read_more()) {
        std::string_view data = reader.unconsumed();
        std::size_t valid = utf8::valid_prefix_length(data);
        // up to three bytes at the end may be a character cut by the piece boundary
        if (data.size() - valid > 3) return false;
        reader.consume(valid);
    }
    // Bytes left at the end of the file are a cut or bad character.
    return reader.unconsumed().empty();
}

std::size_t whole_characters_size(std::string_view bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // For bytes ending in E2 82, back 2 finds a lead byte of length 3, so the last 2 bytes are
        // dropped.
        return length > back ? n - back : n;
    }
    return n;
}

}  // namespace velmora
