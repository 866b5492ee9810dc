// Placeholder until the text helpers land.
#include "service/helper/text_escapes.hpp"

namespace velmora {

std::string decode_unicode_escapes(std::string_view text, std::string_view) { return std::string(text); }
std::optional<std::string> try_decode_unicode_escapes(std::string_view text, std::string_view) {
    return std::string(text);
}
// Wraps the text in single quotes without escaping any quote inside it.
std::string quoted_form(std::string_view text) { return "'" + std::string(text) + "'"; }
std::vector<std::string> split_shell_words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        // Only single spaces split, and runs of spaces yield no empty words.
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}
// A final line with no trailing '\n' is still returned, a text ending in '\n' gives no empty last
// piece, and '\r' stays in the line.
std::vector<std::string_view> split_lines(std::string_view text, bool) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}
std::vector<std::string_view> split_byte_lines(std::string_view bytes, bool keep) {
    return split_lines(bytes, keep);
}

}  // namespace velmora
