#pragma once
// Raw bytes (-B) go out as they are, or as their base64 text, a read at a time, from a file or
// from standard input.

#include <cstddef>
#include <memory>

namespace velmora {

/// Writes raw bytes as they are, or their base64 text, a read at a time. For base64 the bytes
/// that do not fill a group of three wait for the next read, so that no padding falls inside.
class RawWriter {
  public:
    explicit RawWriter(bool base64);
    /// Where the next read goes, and how much it may take.
    char* room() { return buffer_.get() + held_; }
    std::size_t room_size() const;
    /// Writes what the last read put into room().
    void wrote(std::size_t bytes);
    /// Writes the last bytes (base64: with their padding and a line end).
    void finish();

  private:
    bool base64_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t held_ = 0;
};

}  // namespace velmora
