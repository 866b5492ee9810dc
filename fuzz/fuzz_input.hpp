#pragma once
// Small helpers the fuzz targets share: the input as text, cut into fields, and the check that
// turns a broken property into a crash libFuzzer records.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

/// Cuts the text at every `separator` byte (n separators give n + 1 fields).
inline std::vector<std::string> split_fields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) break;
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    fields.emplace_back(text.substr(start));
    return fields;
}

/// Reads fixed-size numbers from the front of the input; zero once it is used up.
class ByteReader {
  public:
    explicit ByteReader(std::string_view text) : text_(text) {}
    std::uint8_t byte() {
        if (text_.empty()) return 0;
        auto b = static_cast<std::uint8_t>(text_.front());
        text_.remove_prefix(1);
        return b;
    }
    /// A signed number of `bytes` bytes (little-endian, two's complement).
    long long number(int bytes) {
        unsigned long long v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<unsigned long long>(byte()) << (8 * i);
        int shift = 64 - 8 * bytes;
        return shift > 0 ? static_cast<long long>(v << shift) >> shift : static_cast<long long>(v);
    }
    std::string_view rest() const { return text_; }

  private:
    std::string_view text_;
};

/// A property that must hold for every input: a failure aborts, which libFuzzer records as a
/// crash with the input that caused it.
inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz property failed: %s\n", what);
        std::abort();
    }
}

}  // namespace velmora::fuzz
