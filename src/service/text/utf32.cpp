/*
 * Converts whole texts between UTF-8 and UTF-32 and joins UTF-16 surrogate pairs, taking ASCII per
 * character directly and using utf8::decode_at and utf8::append for the rest.
 */
#include "service/text/utf32.hpp"

#include "service/text/utf8.hpp"

namespace velmora {

std::u32string to_u32(std::string_view utf8) {
    std::u32string out;
    // A text never has more code points than bytes, so this reserve suffices.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        std::size_t length = 1;
        // decode_at reports length 1 for malformed bytes, so each bad byte becomes one U+FFFD.
        out.push_back(utf8::decode_at(utf8, i, length));
        i += length;
    }
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // utf8::append writes U+FFFD for surrogates and out-of-range values, where append_utf8
            // returns false instead.
            utf8::append(out, c);
        }
    }
    return out;
}

std::u32string join_surrogates(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool append_utf8(std::string& out, std::u32string_view text) {
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        utf8::append(out, c);
    }
    return true;
}

}  // namespace velmora
