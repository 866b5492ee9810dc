/*
 * Converts bytes to and from base64 text. Encoding goes through encode_into, which fills a buffer
 * its callers have already sized: each whole three-byte group takes two look-ups in a table of
 * character pairs, and a one- or two-byte tail gets "=" padding. Decoding keeps a running bit
 * buffer and skips any character whose table entry is SKIP. The text variants first encode the
 * text into `file_encoding` before base64, or decode the bytes with it afterwards.
 */
#include "service/format/base64.hpp"

#include <array>
#include <cstdint>

#include "service/text/encoding.hpp"

namespace velmora {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t SKIP = 0xFF;

// Two output characters per 12 input bits: one table look-up instead of two.
struct PairTable {
    // Entries 2*i and 2*i+1 are the characters for the high and low six bits of the 12-bit value
    // i, so 4096 pairs cover every 12-bit half of a group.
    std::array<char, 2 * 4096> chars{};
    constexpr PairTable() {
        for (int i = 0; i < 4096; ++i) {
            chars[2 * i] = ALPHABET[i >> 6];
            chars[2 * i + 1] = ALPHABET[i & 63];
        }
    }
};
constexpr PairTable PAIRS;

struct DecodeTable {
    std::array<std::uint8_t, 256> values{};
    constexpr DecodeTable() {
        // Every byte starts as SKIP and only the 64 alphabet characters get their six-bit value,
        // so "=", white space and all other bytes stay SKIP.
        for (auto& v : values) v = SKIP;
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
    }
};
constexpr DecodeTable DECODE;

}  // namespace

namespace {

// Encodes into `o`, which holds (n + 2) / 3 * 4 characters.
void encode_into(std::string_view bytes, char* o) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Example: "Man" gives v = 0x4D616E; v >> 12 = 1238 picks pair "TW" and v & 0xFFF = 366 picks
    // pair "Fu", so the output is "TWFu".
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v =
            (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        const char* hi = &PAIRS.chars[2 * (v >> 12)];
        const char* lo = &PAIRS.chars[2 * (v & 0xFFF)];
        o[0] = hi[0];
        o[1] = hi[1];
        o[2] = lo[0];
        o[3] = lo[1];
        o += 4;
    }
    // A one-byte tail writes two characters here and its two "=" in the next test; a two-byte tail
    // writes three characters and one "=".
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        o[0] = ALPHABET[v >> 18];
        o[1] = ALPHABET[(v >> 12) & 63];
    } else if (n - i == 2) {
        std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
        o[0] = ALPHABET[v >> 18];
        o[1] = ALPHABET[(v >> 12) & 63];
        o[2] = ALPHABET[(v >> 6) & 63];
        o[3] = '=';
    }
    if (n - i == 1) {
        o[2] = '=';
        o[3] = '=';
    }
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
    // Sized to whole groups of four; encode_into writes every character. Empty input gives an
    // empty string.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    encode_into(bytes, out.data());
    return out;
}

void encode_base64_chunks(std::string_view bytes,
                          const std::function<void(std::string_view)>& sink) {
    // BLOCK is a multiple of three, so every piece but the last ends on a group boundary and
    // carries no padding, and the pieces joined equal encode_base64 of the whole. Empty input
    // never calls `sink`.
    constexpr std::size_t BLOCK = 3 * 16384;  // 48 KiB in, 64 KiB out
    std::string buffer(BLOCK / 3 * 4, '=');
    for (std::size_t at = 0; at < bytes.size(); at += BLOCK) {
        std::string_view piece = bytes.substr(at, BLOCK);
        encode_into(piece, buffer.data());
        sink(std::string_view(buffer.data(), (piece.size() + 2) / 3 * 4));
    }
}

std::string encode_base64_text(std::string_view text, std::string_view file_encoding) {
    if (is_utf8_name(file_encoding)) return encode_base64(text);
    return encode_base64(encode(text, file_encoding, ErrorMode::IGNORE));
}

std::string decode_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Fast path over clean groups of four characters.
    while (i < n) {
        // Tried only while no partial bits are pending (count is 0), so the four characters form
        // one aligned 24-bit group. After a skipped character the slow path runs until four
        // alphabet characters bring count back to zero.
        if (count == 0 && i + 4 <= n) {
            std::uint8_t a = DECODE.values[in[i]], b = DECODE.values[in[i + 1]],
                         c = DECODE.values[in[i + 2]], d = DECODE.values[in[i + 3]];
            if ((a | b | c | d) < 64) {  // no character to skip
                std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) |
                                  (std::uint32_t{c} << 6) | d;
                out.push_back(static_cast<char>(v >> 16));
                out.push_back(static_cast<char>((v >> 8) & 0xFF));
                out.push_back(static_cast<char>(v & 0xFF));
                i += 4;
                continue;
            }
        }
        // Example: "TQ==" fails the fast check because of "=". T (19) and Q (16) make bits 1232
        // with count 12, so one byte (1232 >> 4) & 0xFF = 77 ("M") is written. The "=" are
        // skipped, and the 4 bits left over are dropped.
        std::uint8_t v = DECODE.values[in[i++]];
        if (v == SKIP) continue;
        bits = (bits << 6) | v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string decode_base64_text(std::string_view text, std::string_view file_encoding) {
    return decode(decode_base64(text), file_encoding, ErrorMode::IGNORE);
}

}  // namespace velmora
