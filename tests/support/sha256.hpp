#pragma once
// SHA-256 through libcrypto directly: an oracle independent of the program's own checksums.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::test {

/// The SHA-256, in lower-case hexadecimal, of `unit` repeated until `size` bytes (the last copy
/// cut short); of `unit` once when `size` is left out.
std::string sha256_hex(std::string_view unit, std::size_t size = std::string_view::npos);

}  // namespace velmora::test
