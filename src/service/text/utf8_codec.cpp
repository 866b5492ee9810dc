/*
 * Validates and steps through UTF-8 with a compile-time table that gives each lead byte its
 * sequence length and the allowed range of its second byte. step_at classifies one sequence so
 * that failures cover Python's maximal invalid subparts; valid_prefix_length finds the first fault
 * after vector and 64-bit ASCII shortcuts. escaped_code_points and scan_text build on these.
 */
#include "service/text/utf8_codec.hpp"

#include <array>
#include <cstring>

#include "service/text/utf8_simd.hpp"

namespace velmora::utf8 {

namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

inline std::uint64_t load64(const unsigned char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Second-byte bounds of a multi-byte lead byte; the later bytes are always 0x80..0xBF. These
// bounds exclude overlong forms, surrogates and code points above U+10FFFF.
struct Lead {
    unsigned char length;  // 0: not a lead byte
    unsigned char lo, hi;
};

constexpr Lead lead_of(unsigned char b) noexcept {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    // E0 from A0 excludes overlong forms, ED up to 9F excludes surrogates, F0 from 90 excludes
    // overlong four-byte forms, F4 up to 8F stays below U+110000.
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

constexpr std::array<Lead, 256> make_lead_table() {
    std::array<Lead, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = lead_of(static_cast<unsigned char>(b));
    return table;
}
constexpr std::array<Lead, 256> LEADS = make_lead_table();

}  // namespace

Step step_at(std::string_view bytes, std::size_t pos) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    unsigned char b0 = p[pos];
    if (b0 < 0x80) return {Step::VALID, 1, b0};
    Lead lead = LEADS[b0];
    if (lead.length == 0) return {Step::INVALID_START, 1, 0};
    // Payload bits of the lead byte: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = b0 & (0x7F >> lead.length);
    for (std::size_t k = 1; k < lead.length; ++k) {
        // k counts the bytes before the missing or bad one, the maximal invalid subpart: E2 82 at
        // the end gives TRUNCATED with 2, E0 80 gives INVALID_CONTINUATION with 1.
        if (pos + k >= n) return {Step::TRUNCATED, k, 0};
        unsigned char b = p[pos + k];
        unsigned char lo = k == 1 ? lead.lo : 0x80;
        unsigned char hi = k == 1 ? lead.hi : 0xBF;
        if (b < lo || b > hi) return {Step::INVALID_CONTINUATION, k, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Step::VALID, lead.length, cp};
}

std::size_t valid_prefix_length(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // long inputs are checked with vector instructions up to a character boundary near the end
    // (or near the first fault); the loop below finishes the rest and finds the exact fault
    std::size_t i = n >= 128 ? vector_valid_prefix(bytes) : 0;
    while (i < n) {
        // ASCII runs are the common case: 32 bytes per round while no high bit is set.
        while (i + 32 <= n) {
            std::uint64_t any =
                load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24);
            if (any & HIGH_BITS) break;
            i += 32;
        }
        while (i + 8 <= n && !(load64(p + i) & HIGH_BITS)) i += 8;
        if (i >= n) break;
        unsigned char b0 = p[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        const Lead& lead = LEADS[b0];
        // A sequence cut off by the end of the input ends the valid prefix at its lead byte.
        if (lead.length == 0 || i + lead.length > n) return i;
        unsigned char b1 = p[i + 1];
        if (b1 < lead.lo || b1 > lead.hi) return i;
        for (std::size_t k = 2; k < lead.length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
        }
        i += lead.length;
    }
    return n;
}

std::u32string escaped_code_points(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Step step = step_at(bytes, i);
        if (step.kind == Step::VALID) {
            out.push_back(step.code_point);
            i += step.length;
        } else {
            // One byte per failure, so each byte of an invalid subpart gets its own value; such
            // bytes are 0x80 or above, giving U+DC80..U+DCFF.
            out.push_back(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return out;
}

TextScan scan_text(std::string_view text) noexcept {
    // When vector_scan_text gives no result, three separate passes answer instead, the last
    // looking for ESC.
    if (std::optional<TextScan> scan = vector_scan_text(text)) return *scan;
    return {valid_prefix_length(text) == text.size(), has_other_line_ends(text),
            std::memchr(text.data(), 0x1B, text.size()) != nullptr};
}

std::string_view reason_text(Step::Kind kind) noexcept {
    switch (kind) {
        case Step::INVALID_START:
            return "invalid start byte";
        case Step::INVALID_CONTINUATION:
            return "invalid continuation byte";
        case Step::TRUNCATED:
            return "unexpected end of data";
        case Step::VALID:
            break;
    }
    // VALID has no reason and yields an empty view.
    return "";
}

}  // namespace velmora::utf8
