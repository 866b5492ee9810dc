#pragma once
// Backslash escapes in text the user typed (\n, \x41, \u00e4, \N{name} ...), resolved against
// the bytes of the text's encoding.

#include <optional>
#include <string>
#include <string_view>

#include "domain/errors.hpp"

namespace velmora {

/// Decodes backslash escapes; `encoding` stands for the text's bytes. Throws VelmoraError when
/// the text cannot be decoded: kind "UnicodeDecodeError" (bad escape, invalid bytes of the
/// encoding), "UnicodeEncodeError" (an escape above 0xFF, text not encodable) or "LookupError".
std::string decode_unicode_escapes(std::string_view text, std::string_view encoding = "utf-8");
/// The decoded text, or nullopt when decoding fails.
std::optional<std::string> try_decode_unicode_escapes(std::string_view text,
                                                      std::string_view encoding = "utf-8");

}  // namespace velmora
