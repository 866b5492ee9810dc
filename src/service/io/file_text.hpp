#pragma once
// A whole file in one buffer, for the work that needs all of it at once.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

/// The whole content of a file, read without first clearing the memory it goes into.
class FileText {
  public:
    /// False when the file cannot be read or is no regular file. Throws on Ctrl+C.
    bool read(const std::string& path);
    std::string_view view() const { return {data_.get(), size_}; }

  private:
    void grow(std::size_t capacity);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

}  // namespace velmora
