// Base64 on arbitrary bytes: encoding round-trips, the chunked encoder equals the whole one,
// and the lenient decoder never fails on any text and gives at most 3 bytes per 4 characters.
// Input: one byte choosing the text encoding of the *_text forms, then the bytes.

#include "fuzz_input.hpp"
#include "persistence/ini_file.hpp"
#include "service/format/base64.hpp"
#include "service/text/encoding.hpp"

namespace {
constexpr std::string_view ENCODINGS[] = {"utf-8", "latin-1", "utf-16", "cp1252", "ascii"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;
    fuzz::ByteReader in(fuzz::as_text(data, size));
    std::string_view encoding = ENCODINGS[in.byte() % std::size(ENCODINGS)];
    std::string_view bytes = in.rest();

    std::string encoded = encode_base64(bytes);
    fuzz::require(encoded.size() == (bytes.size() + 2) / 3 * 4, "encoded length");
    fuzz::require(decode_base64(encoded) == bytes, "bytes round trip");
    std::string chunked;
    encode_base64_chunks(bytes, [&](std::string_view piece) { chunked.append(piece); });
    fuzz::require(chunked == encoded, "chunked encoding equals the whole one");

    // The bytes read as base64 text: whatever they hold, decoding succeeds.
    std::string decoded = decode_base64(bytes);
    fuzz::require(decoded.size() <= bytes.size() / 4 * 3 + 2, "at most 3 bytes per 4 characters");
    fuzz::require(decode_base64(encode_base64(decoded)) == decoded, "decoded bytes round trip");

    std::string text = decode_base64_text(bytes, encoding);
    fuzz::require(is_valid_utf8(text), "decoded text is UTF-8");
    std::string again = decode_base64_text(encode_base64_text(text, encoding), encoding);
    // Characters the encoding cannot hold are dropped on the way out; what remains survives.
    fuzz::require(again.size() <= text.size(), "text round trip only drops characters");
    return 0;
}
