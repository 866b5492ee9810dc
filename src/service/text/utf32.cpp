#include "service/text/utf32.hpp"

#include "service/text/utf8.hpp"

namespace velmora {

std::u32string to_u32(std::string_view utf8) {
    std::u32string out;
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
            utf8::append(out, c);
        }
    }
    return out;
}

}  // namespace velmora
