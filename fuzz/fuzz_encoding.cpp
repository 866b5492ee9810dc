// The encoding layer on arbitrary bytes: each encoding in every error mode, whole and as a
// stream cut at a fuzzed point, and the decoded text encoded back in every mode.
// Input: one byte choosing the encoding, one byte for the cut, then the bytes.

#include <optional>

#include "fuzz_input.hpp"
#include "persistence/ini_file.hpp"
#include "service/text/encoding.hpp"

namespace {
constexpr std::string_view ENCODINGS[] = {"utf-8", "latin-1", "utf-16", "cp1252", "ascii"};
constexpr velmora::ErrorMode MODES[] = {velmora::ErrorMode::STRICT, velmora::ErrorMode::REPLACE,
                                        velmora::ErrorMode::IGNORE};

std::optional<std::string> stream_decode(std::string_view bytes, std::size_t cut, std::string_view encoding,
                                         velmora::ErrorMode mode) {
    std::string out;
    try {
        velmora::StreamDecoder decoder(encoding, mode);
        decoder.feed(bytes.substr(0, cut), false, out);
        decoder.feed(bytes.substr(cut), true, out);
    } catch (const velmora::UnicodeDecodeError&) {
        return std::nullopt;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 16384) return 0;
    fuzz::ByteReader in(fuzz::as_text(data, size));
    std::string_view encoding = ENCODINGS[in.byte() % std::size(ENCODINGS)];
    std::uint8_t cut_byte = in.byte();
    std::string_view bytes = in.rest();
    std::size_t cut = bytes.empty() ? 0 : cut_byte % (bytes.size() + 1);

    for (ErrorMode mode : MODES) {
        std::optional<std::string> text;
        try {
            text = decode(bytes, encoding, mode);
        } catch (const UnicodeDecodeError&) {
            fuzz::require(mode == ErrorMode::STRICT, "only strict decoding fails");
        }
        if (text) fuzz::require(is_valid_utf8(*text), "decoded text is UTF-8");

        std::string in_place(bytes);
        try {
            decode_inplace(in_place, encoding, mode);
            fuzz::require(text && in_place == *text, "in-place decoding equals decoding");
        } catch (const UnicodeDecodeError&) {
            fuzz::require(!text && in_place == bytes, "in-place failure leaves the bytes");
        }
        fuzz::require(stream_decode(bytes, cut, encoding, mode) == text, "a cut stream decodes the same");

        if (!text) continue;
        for (ErrorMode back : MODES) {
            try {
                std::string encoded = encode(*text, encoding, back);
                // Bytes that decoded strictly come back unchanged (UTF-16 aside: its BOM is
                // taken on reading and always written).
                if (mode == ErrorMode::STRICT && back == ErrorMode::STRICT && encoding != "utf-16") {
                    fuzz::require(encoded == bytes, "strict round trip");
                }
            } catch (const UnicodeEncodeError&) {
                fuzz::require(back == ErrorMode::STRICT, "only strict encoding fails");
            }
        }
    }
    return 0;
}
