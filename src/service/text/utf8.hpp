#pragma once
// Conversions between byte offsets and character (code point) positions in UTF-8 text. Text in
// the program is UTF-8 and positions shown to the user count characters; this is the one place
// that converts between the two. ASCII text takes a fast path (byte offset = position).
//
// Malformed input never breaks the arithmetic: every byte that is not a continuation byte
// (10xxxxxx) starts a character, so a stray continuation byte belongs to the character before it.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::utf8 {

inline bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// Whether every byte is below 0x80.
bool is_ascii(std::string_view text);

/// Number of characters (code points).
std::size_t char_count(std::string_view text);

/// The text padded with blanks on the right to `width` characters; a longer text stays as it is.
std::string ljust(std::string_view text, std::size_t width);
/// The text padded with blanks on the left to `width` characters.
std::string rjust(std::string_view text, std::size_t width);

/// Byte offset of the character at position `n`; the text's size when `n` is at or past the end.
std::size_t byte_offset(std::string_view text, std::size_t n);

/// Byte length of the character starting at byte offset `pos` (at least 1, at most the rest).
std::size_t char_length_at(std::string_view text, std::size_t pos);

/// Decodes the code point at byte offset `pos` and stores its byte length in `length`.
/// Malformed sequences decode as U+FFFD with length 1.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length);

/// Appends the UTF-8 form of a code point (U+FFFD for values that are no scalar value).
template <typename String>
void append(String& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

/// Converts positions that mostly move forward, without rescanning from the start each time:
/// it remembers the last (byte, character) pair and walks from there. Moving backwards walks
/// back from the remembered pair. ASCII text converts in O(1).
class PositionCursor {
  public:
    explicit PositionCursor(std::string_view text);
    PositionCursor(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

    /// Character position of a byte offset (which should start a character; an offset inside a
    /// character counts that character as before it).
    std::size_t to_char(std::size_t byte);
    /// Byte offset of a character position (clamped to the text's size).
    std::size_t to_byte(std::size_t chr);
    bool ascii() const { return ascii_; }

  private:
    std::string_view text_;
    bool ascii_;
    std::size_t byte_ = 0;
    std::size_t char_ = 0;
};

}  // namespace velmora::utf8
