#include "docs/roff.hpp"

#include <cstdio>

#include "service/text/utf8.hpp"

namespace velmora::roff {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // A control character (".", "'") only counts at the start of an input line; the text may be
    // put at the start of one, so it is guarded wherever it starts.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out += "\\&";
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    out += "\\e";
                    break;
                case '-':
                    out += "\\-";
                    break;
                case '\n':
                    out += ' ';
                    break;
                case '\t':
                    out += ' ';
                    break;
                default:
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t length = 1;
        char32_t cp = utf8::decode_at(text, i, length);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\[u%04X]", static_cast<unsigned>(cp));
        out += buffer;
        i += length;
    }
    return out;
}

std::string bold(std::string_view text) { return "\\fB" + escape(text) + "\\fR"; }

std::string italic(std::string_view text) { return "\\fI" + escape(text) + "\\fR"; }

}  // namespace velmora::roff
