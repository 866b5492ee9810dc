// decode_unicode_escapes on arbitrary text in each encoding the program is run with: decoded text
// or a VelmoraError, and try_decode_unicode_escapes agreeing with it.

#include "fuzz_input.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/unicode_escapes.hpp"

namespace {
constexpr std::string_view ENCODINGS[] = {"utf-8", "latin-1", "utf-16", "cp1252", "ascii", "no-such-encoding"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    fuzz::ByteReader in(fuzz::as_text(data, size));
    std::string_view encoding = ENCODINGS[in.byte() % std::size(ENCODINGS)];
    std::string_view text = in.rest();
    std::optional<std::string> decoded;
    try {
        decoded = decode_unicode_escapes(text, encoding);
    } catch (const VelmoraError&) {
    }
    fuzz::require(try_decode_unicode_escapes(text, encoding) == decoded, "try_ form agrees");
    return 0;
}
