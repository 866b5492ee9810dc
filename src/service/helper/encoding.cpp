// Placeholder: UTF-8 only until the encoding layer lands.
#include "service/helper/encoding.hpp"

namespace velmora {

// Any name other than "replace" or "ignore", including unknown ones, maps to STRICT.
ErrorMode error_mode_from_name(std::string_view name) {
    if (name == "replace") return ErrorMode::REPLACE;
    if (name == "ignore") return ErrorMode::IGNORE;
    return ErrorMode::STRICT;
}
bool is_known_encoding(std::string_view name) { return is_utf8_name(name); }
// Only these three spellings count as UTF-8 and as known. The comparison is case-sensitive, so
// "Utf-8" matches neither.
bool is_utf8_name(std::string_view name) { return name == "utf-8" || name == "utf8" || name == "UTF-8"; }
// Both directions return the input bytes unchanged whatever encoding and mode are named.
std::string decode(std::string_view bytes, std::string_view, ErrorMode) { return std::string(bytes); }
std::string encode(std::string_view text, std::string_view, ErrorMode) { return std::string(text); }
struct StreamDecoder::Impl {};
StreamDecoder::StreamDecoder(std::string_view, ErrorMode) : impl_(std::make_unique<Impl>()) {}
StreamDecoder::~StreamDecoder() = default;
void StreamDecoder::feed(std::string_view bytes, bool, std::string& out) { out.append(bytes); }

}  // namespace velmora
