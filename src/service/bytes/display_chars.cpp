/*
 * Builds one display string for each of the 256 byte values: printable ASCII shows as itself, the
 * codes in SPECIAL_CHARS show as their symbols, and every other byte shows as a placeholder. When
 * the file encoding cannot hold the symbols, the symbols and the placeholder all fall back to ".".
 * Lookups go either by numeric value or by a number typed as text in base_, which is parsed and
 * then looked up by value.
 */
#include "service/bytes/display_chars.hpp"

#include "service/text/encoding.hpp"

namespace velmora {

const std::array<SpecialChar, 11> SPECIAL_CHARS = {{
    {0, "NUL", "\u2400", true},
    {4, "EOT", "\u2404", true},
    {7, "BEL", "\u2407", true},
    {8, "BS", "\u2408", true},
    {9, "TAB", "\u2409", true},
    {10, "LF", "\u2424", false},
    {11, "VT", "\u240b", false},
    {12, "FF", "\u240c", false},
    {13, "CR", "\u240d", false},
    {26, "SUB", "\u241a", true},
    {27, "Esc", "\u241b", false},
}};

namespace {

bool symbols_fit(std::string_view file_encoding) {
    try {
        // The NUL symbol is three bytes in UTF-8; an encoding that cannot encode it raises
        // VelmoraError and counts as not fitting.
        return encode(SPECIAL_CHARS[0].symbol, file_encoding, ErrorMode::STRICT).size() == 3;
    } catch (const VelmoraError&) {
        return false;
    }
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

DisplayChars::DisplayChars(std::string_view file_encoding, int base) : base_(base) {
    const bool fit = symbols_fit(file_encoding);
    placeholder_ = fit ? std::string(DISPLAY_PLACEHOLDER) : ".";
    for (int v = 0; v < 256; ++v) {
        if (v >= 32 && v <= 126) {
            table_[v] = std::string(1, static_cast<char>(v));
        } else {
            table_[v] = placeholder_;
        }
    }
    // Applied after the fill, so these codes override the placeholder.
    for (const SpecialChar& s : SPECIAL_CHARS) table_[s.code] = fit ? std::string(s.symbol) : ".";
}

const std::string& DisplayChars::operator()(long long value) const {
    if (value < 0 || value > 255) return placeholder_;
    return table_[static_cast<std::size_t>(value)];
}

const std::string& DisplayChars::operator()(std::string_view text) const {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    // Text longer than 16 characters after trimming is rejected without parsing.
    if (text.empty() || text.size() > 16) return placeholder_;
    long long value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'z') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'Z') {
            d = c - 'A' + 10;
        } else {
            return placeholder_;
        }
        if (d >= base_) return placeholder_;
        // For example, with base 16, "7e" gives 7*16+14 = 126, which shows as "~". Stopping as
        // soon as the value passes 255 keeps it small.
        value = value * base_ + d;
        if (value > 255) return placeholder_;
    }
    return (*this)(value);
}

DisplayChars get_display_char_gen(std::string_view file_encoding, int base) {
    return DisplayChars(file_encoding, base);
}

}  // namespace velmora
