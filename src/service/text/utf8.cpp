/*
 * Counts and converts positions in UTF-8 by looking only at whether each byte is a continuation
 * byte, and decodes single code points with checks against overlong, surrogate and out-of-range
 * forms. PositionCursor keeps the byte and character pair of its last answer, so that successive
 * conversions walk only the distance between calls.
 */
#include "service/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace velmora::utf8 {

bool is_ascii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t acc = 0;
    while (n >= 8) {
        std::uint64_t word;
        // memcpy reads eight bytes at any alignment; OR-ing the words keeps every high bit any
        // byte had.
        std::memcpy(&word, p, 8);
        acc |= word;
        p += 8;
        n -= 8;
    }
    while (n > 0) {
        acc |= static_cast<unsigned char>(*p++);
        --n;
    }
    return (acc & 0x8080808080808080ULL) == 0;
}

std::size_t char_count(std::string_view text) {
    // Every byte that is not a continuation byte starts a character. Written as a branch-free
    // sum so that the compiler vectorizes it.
    std::size_t count = 0;
    // As signed chars, continuation bytes 0x80..0xBF are -128..-65, so exactly those are left out
    // of the sum.
    for (char c : text) count += static_cast<signed char>(c) > -65;
    return count;
}

std::string ljust(std::string_view text, std::size_t width) {
    std::string out(text);
    std::size_t n = char_count(text);
    // Width counts code points, not screen columns.
    if (n < width) out.append(width - n, ' ');
    return out;
}

std::string rjust(std::string_view text, std::size_t width) {
    std::size_t n = char_count(text);
    std::string out = n < width ? std::string(width - n, ' ') : std::string();
    return out.append(text);
}

std::size_t byte_offset(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_continuation(static_cast<unsigned char>(text[i]))) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return text.size();
}

std::size_t char_length_at(std::string_view text, std::size_t pos) {
    // No validation: the lead byte plus whatever continuation bytes follow, up to the end.
    std::size_t end = pos + 1;
    while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
    return end - pos;
}

char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    length = 1;
    if (b0 < 0x80) return b0;
    std::size_t need;
    char32_t cp;
    char32_t min;
    // Lead bytes C0, C1, F5..FF and stray continuation bytes fall to the else branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (pos + k >= text.size() || !is_continuation(byte(pos + k))) return 0xFFFD;
        cp = (cp << 6) | (byte(pos + k) & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 assembles to 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    length = need + 1;
    return cp;
}

PositionCursor::PositionCursor(std::string_view text) : text_(text), ascii_(is_ascii(text)) {}

std::size_t PositionCursor::to_char(std::size_t byte) {
    if (byte > text_.size()) byte = text_.size();
    if (ascii_) return byte;
    // Counts the characters between the remembered offset and the new one, in whichever direction,
    // then remembers the new offset.
    if (byte >= byte_) {
        char_ += char_count(text_.substr(byte_, byte - byte_));
    } else {
        char_ -= char_count(text_.substr(byte, byte_ - byte));
    }
    byte_ = byte;
    return char_;
}

std::size_t PositionCursor::to_byte(std::size_t chr) {
    if (ascii_) return chr < text_.size() ? chr : text_.size();
    std::size_t p = byte_;
    std::size_t c = char_;
    // Stops on the lead byte of character chr; past the end p becomes the size and c the total
    // count.
    if (chr >= c) {
        for (; p < text_.size(); ++p) {
            if (!is_continuation(static_cast<unsigned char>(text_[p]))) {
                if (c == chr) break;
                ++c;
            }
        }
    } else {
        // Decrements c at each lead byte until it equals chr.
        while (p > 0) {
            --p;
            if (!is_continuation(static_cast<unsigned char>(text_[p]))) {
                --c;
                if (c == chr) break;
            }
        }
    }
    byte_ = p;
    char_ = c;
    return p;
}

}  // namespace velmora::utf8
