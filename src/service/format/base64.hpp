#pragma once
// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks) and a
// lenient decoder that skips every character outside the alphabet and never fails.

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

/// The base64 text of raw bytes.
std::string encode_base64(std::string_view bytes);
/// The same text delivered in pieces of at most 64 KiB through a reused buffer, so that a large
/// file can be written out without holding its whole encoding in memory.
void encode_base64_chunks(std::string_view bytes,
                          const std::function<void(std::string_view)>& sink);
/// The base64 text of a text encoded with `file_encoding` first; characters that the encoding
/// cannot represent are dropped.
std::string encode_base64_text(std::string_view text, std::string_view file_encoding = "utf-8");

/// The bytes of a base64 text: characters outside the alphabet (padding, white space, "-", "_",
/// anything else) are skipped, and trailing bits that do not fill a byte are dropped.
std::string decode_base64(std::string_view text);
/// decode_base64, then decoded with `file_encoding`; undecodable bytes are dropped.
std::string decode_base64_text(std::string_view text, std::string_view file_encoding = "utf-8");

}  // namespace velmora
