/*
 * Writes raw bytes from the buffer unchanged or, with base64, encodes only whole groups of three
 * and moves the leftover bytes to the buffer's front for the next read.
 */
#include "processor/printing/raw_writer.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "processor/printing/piece_reader.hpp"
#include "service/format/base64.hpp"
#include "service/io/output.hpp"

namespace velmora {

namespace {

void write_text(std::string_view text) { out().write(text); }

}  // namespace

// room for a group of three bytes at least, or base64 could never write the bytes it holds
RawWriter::RawWriter(bool base64)
    : base64_(base64),
      capacity_(std::max<std::size_t>(piece_sizes().piece, 3)),
      buffer_(new char[capacity_]) {}

std::size_t RawWriter::room_size() const { return capacity_ - held_; }

void RawWriter::wrote(std::size_t bytes) {
    const std::size_t size = held_ + bytes;
    if (!base64_) {
        out().write({buffer_.get(), size});
        return;
    }
    // With 1 byte held and 10 read, 9 are encoded and 2 stay held.
    const std::size_t whole = size - size % 3;
    encode_base64_chunks({buffer_.get(), whole}, write_text);
    held_ = size - whole;
    std::memmove(buffer_.get(), buffer_.get() + whole, held_);
}

void RawWriter::finish() {
    if (!base64_) return;
    encode_base64_chunks({buffer_.get(), held_}, write_text);
    held_ = 0;
    out().put('\n');
}

}  // namespace velmora
