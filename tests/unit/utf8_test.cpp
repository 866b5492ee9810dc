/*
 * Checks the UTF-8 helpers against small hand-made tables: character counts, the ASCII test, byte
 * offsets for character positions, single-sequence decoding with malformed input replaced, and
 * encoding. It also checks PositionCursor, which maps character and byte positions in either
 * direction.
 */
#include "service/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(Utf8, CountsAndOffsets) {
    struct Case {
        std::string text;
        std::size_t chars;
        bool ascii;
    } cases[] = {
        {"", 0, true},
        {"abc", 3, true},
        {"h\xc3\xa9llo", 5, false},                  // é
        {"\xe2\x82\xac\xf0\x9f\x98\x80", 2, false},  // € and an emoji
        {"a\x80"
         "b",
         2, false},                                      // a stray continuation byte belongs to 'a'
        {std::string(40, 'x') + "\xc3\xbc", 41, false},  // the word-wise ASCII test sees the tail
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::char_count(c.text), c.chars) << c.text;
        EXPECT_EQ(utf8::is_ascii(c.text), c.ascii) << c.text;
        EXPECT_EQ(utf8::byte_offset(c.text, c.chars), c.text.size()) << c.text;
        // Character positions past the end clamp to the byte size instead of failing, here 7 past
        // the last character.
        EXPECT_EQ(utf8::byte_offset(c.text, c.chars + 7), c.text.size()) << c.text;
    }
    // Two characters, h (1 byte) and é (2 bytes), end at byte 3.
    EXPECT_EQ(utf8::byte_offset("h\xc3\xa9llo", 2), 3u);
    EXPECT_EQ(utf8::byte_offset("\xe2\x82\xac\xf0\x9f\x98\x80", 1), 3u);
}

TEST(Utf8, DecodeRejectsMalformedSequences) {
    struct Case {
        std::string text;
        char32_t cp;
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xc3\xa9", U'\u00e9', 2},
        {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
        {"\xc0\xaf", 0xFFFD, 1},      // overlong
        {"\xed\xa0\x80", 0xFFFD, 1},  // surrogate
        {"\xe2\x82", 0xFFFD, 1},      // cut short
        {"\x80", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        std::size_t length = 0;
        // Each malformed case gives U+FFFD with length 1, so a caller steps past one byte and
        // tries again.
        EXPECT_EQ(utf8::decode_at(c.text, 0, length), c.cp) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    std::string s;
    utf8::append(s, U'\U0001F600');
    // The surrogate 0xD800 is not encodable, so append writes the three bytes of U+FFFD after the
    // emoji.
    utf8::append(s, 0xD800);
    EXPECT_EQ(s, "\xf0\x9f\x98\x80\xef\xbf\xbd");
}

TEST(Utf8, CursorMovesBothWays) {
    const std::string text =
        "a\xc3\xa9"
        "b\xe2\x82\xac"
        "c";  // a é b € c
    utf8::PositionCursor cursor(text);
    EXPECT_FALSE(cursor.ascii());
    struct Step {
        bool to_byte;
        std::size_t in;
        std::size_t out;
    } steps[] = {
        {true, 4, 7},  {true, 1, 1}, {false, 3, 2}, {false, 8, 5}, {true, 2, 3},
        {false, 0, 0}, {true, 9, 8}, {false, 4, 3}, {true, 0, 0},  {false, 2, 2},  // 2 is inside é
    };
    for (const Step& s : steps) {
        std::size_t got = s.to_byte ? cursor.to_byte(s.in) : cursor.to_char(s.in);
        EXPECT_EQ(got, s.out) << (s.to_byte ? "to_byte " : "to_char ") << s.in;
    }
    utf8::PositionCursor ascii("hello");
    EXPECT_EQ(ascii.to_byte(3), 3u);
    // On ASCII text, positions map one to one and clamp at the size, 5.
    EXPECT_EQ(ascii.to_byte(30), 5u);
    EXPECT_EQ(ascii.to_char(4), 4u);
}

}  // namespace
}  // namespace velmora
