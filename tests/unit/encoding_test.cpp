/*
 * Exercises the text codec layer: encoding-name lookup, one-shot decode and encode in their three
 * error modes, in-place decoding, the UTF-8 valid-prefix scan, and the chunked StreamDecoder. Most
 * decode cases run twice, through decode() and through decode_inplace(), so both paths must agree
 * on the text and on the failure message. Failure messages are compared word for word against the
 * wording Python's codecs produce. A final differential test sends random byte strings to python3
 * and compares all three error modes for each input in one string.
 */
#include "service/text/encoding.hpp"

#include <gtest/gtest.h>

#include <random>

#include "python_oracle.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora {
namespace {

using test::from_hex;
using test::to_hex;

// Each spelling must be accepted even though they differ in case and separator. The rejected list
// includes the empty name and a name containing a space.
TEST(EncodingNames, NamesUsersTypeAreKnown) {
    for (const char* name : {"utf-8", "utf8", "UTF-8", "utf_8", "U8", "latin-1", "latin1",
                             "iso-8859-1", "ISO8859-1", "cp1252", "ascii", "utf-16", "utf-16-le",
                             "utf-16-be", "utf-32", "utf-8-sig", "koi8-r", "shift_jis"}) {
        EXPECT_TRUE(is_known_encoding(name)) << name;
    }
    for (const char* name : {"", "foo", "utf-9", "no such"}) {
        EXPECT_FALSE(is_known_encoding(name)) << name;
    }
    EXPECT_TRUE(is_utf8_name("UTF8"));
    EXPECT_FALSE(is_utf8_name("utf-16"));
}

// The exception must carry both a kind string and an exact message naming the bad encoding. encode
// and the StreamDecoder constructor must raise the same type, so a bad name fails before any bytes
// are fed.
TEST(EncodingNames, UnknownNameIsLookupError) {
    try {
        decode("a", "foo");
        FAIL() << "no failure";
    } catch (const LookupError& e) {
        EXPECT_EQ(e.kind(), "LookupError");
        EXPECT_STREQ(e.what(), "unknown encoding: foo");
    }
    EXPECT_THROW(encode("a", "klingon"), LookupError);
    EXPECT_THROW(StreamDecoder("nope", ErrorMode::STRICT), LookupError);
}

// Modes convert in both directions through their lowercase names.
TEST(EncodingNames, ErrorModeNames) {
    EXPECT_EQ(error_mode_from_name("replace"), ErrorMode::REPLACE);
    EXPECT_EQ(error_mode_from_name("ignore"), ErrorMode::IGNORE);
    EXPECT_EQ(error_mode_from_name("strict"), ErrorMode::STRICT);
    EXPECT_EQ(error_mode_name(ErrorMode::IGNORE), "ignore");
}

// One row of the decode table. When fails is true, the bytes must raise UnicodeDecodeError and
// expected holds its exact what() text; otherwise expected is the decoded UTF-8 result.
struct DecodeCase {
    std::string bytes;
    std::string encoding;
    ErrorMode mode;
    std::string expected;  // the text, or the failure message when `fails`
    bool fails;
};

// Strings with embedded NUL bytes are built with an explicit length, so they are not cut at the
// first zero. A utf-16 input without a BOM is read as little endian, which is why its truncation
// error names the 'utf-16-le' codec.
TEST(Decode, ErrorModesAndMessages) {
    const DecodeCase cases[] = {
        {"abc\xff", "utf-8", ErrorMode::STRICT,
         "'utf-8' codec can't decode byte 0xff in position 3: invalid start byte", true},
        {"\xe2\x82\x28", "utf-8", ErrorMode::STRICT,
         "'utf-8' codec can't decode bytes in position 0-1: invalid continuation byte", true},
        {"a\xe2\x82", "utf-8", ErrorMode::STRICT,
         "'utf-8' codec can't decode bytes in position 1-2: unexpected end of data", true},
        {"\xc3", "utf-8", ErrorMode::STRICT,
         "'utf-8' codec can't decode byte 0xc3 in position 0: unexpected end of data", true},
        {"abc\xff", "utf-8", ErrorMode::REPLACE, "abc\uFFFD", false},
        {"abc\xff", "utf-8", ErrorMode::IGNORE, "abc", false},
        // One U+FFFD per maximal invalid subpart.
        {"\xe0\x80", "utf-8", ErrorMode::REPLACE, "\uFFFD\uFFFD", false},
        {"\xf0\x9f\x98x", "utf-8", ErrorMode::REPLACE, "\uFFFDx", false},
        {"\xed\xa0\x80", "utf-8", ErrorMode::REPLACE, "\uFFFD\uFFFD\uFFFD", false},
        {"\xf4\x90\x80\x80", "utf-8", ErrorMode::REPLACE, "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\xc0\xaf", "utf-8", ErrorMode::IGNORE, "", false},
        {"\xef\xbb\xbfx", "utf-8", ErrorMode::STRICT, "\uFEFFx", false},
        {"\xef\xbb\xbfx", "utf-8-sig", ErrorMode::STRICT, "x", false},
        {"\x80", "ascii", ErrorMode::STRICT,
         "'ascii' codec can't decode byte 0x80 in position 0: ordinal not in range(128)", true},
        {"a\x80z", "ascii", ErrorMode::REPLACE, "a\uFFFDz", false},
        {"a\x80z", "ascii", ErrorMode::IGNORE, "az", false},
        {"\xe4\xff", "latin-1", ErrorMode::STRICT, "\u00e4\u00ff", false},
        {"\x80", "cp1252", ErrorMode::STRICT, "\u20ac", false},
        {std::string("\xff\xfe"
                     "a\0",
                     4),
         "utf-16", ErrorMode::STRICT, "a", false},
        {std::string("\xfe\xff\0a", 4), "utf-16", ErrorMode::STRICT, "a", false},
        {std::string("a\0", 2), "utf-16", ErrorMode::STRICT, "a", false},  // little endian
        {std::string("\0a", 2), "utf-16-be", ErrorMode::STRICT, "a", false},
        {std::string("=\xd8\0\xde", 4), "utf-16-le", ErrorMode::STRICT, "\U0001F600", false},
        {std::string("a\0b", 3), "utf-16-le", ErrorMode::REPLACE, "a\uFFFD", false},
        {std::string("\0\xd8"
                     "a\0",
                     4),
         "utf-16-le", ErrorMode::REPLACE, "\uFFFDa", false},
        {std::string("\0\xd8"
                     "a\0",
                     4),
         "utf-16-le", ErrorMode::STRICT,
         "'utf-16-le' codec can't decode bytes in position 0-1: illegal UTF-16 surrogate", true},
        {std::string("a\0\0", 3), "utf-16", ErrorMode::STRICT,
         "'utf-16-le' codec can't decode byte 0x00 in position 2: truncated data", true},
        {std::string("a\0\0\xd8", 4), "utf-16-le", ErrorMode::STRICT,
         "'utf-16-le' codec can't decode bytes in position 2-3: unexpected end of data", true},
        {std::string("\0\0\x11\0", 4), "utf-32-le", ErrorMode::STRICT,
         "'utf-32-le' codec can't decode bytes in position 0-3: code point not in range(0x110000)",
         true},
        {"\x81\x40\x82", "shift_jis", ErrorMode::STRICT,
         "'shift_jis' codec can't decode byte 0x82 in position 2: incomplete multibyte sequence",
         true},
        {std::string("\xff\xfe\0\0"
                     "a\0\0\0",
                     8),
         "utf-32", ErrorMode::STRICT, "a", false},
    };
    // Every case goes through both the copying and the in-place entry point, so the two cannot
    // drift apart.
    for (const DecodeCase& c : cases) {
        // The trace shows the input as hex plus the encoding name, because raw NULs or invalid
        // bytes would garble the test output.
        SCOPED_TRACE(to_hex(c.bytes) + " " + c.encoding);
        if (c.fails) {
            try {
                decode(c.bytes, c.encoding, c.mode);
                ADD_FAILURE() << "no failure";
            } catch (const UnicodeDecodeError& e) {
                EXPECT_EQ(e.kind(), "UnicodeDecodeError");
                EXPECT_EQ(std::string(e.what()), c.expected);
            }
            // A failed in-place decode must leave the buffer byte for byte as it was, so the
            // original bytes are still there after the exception.
            std::string data = c.bytes;
            EXPECT_THROW(decode_inplace(data, c.encoding, c.mode), UnicodeDecodeError);
            EXPECT_EQ(data, c.bytes) << "a failed decode leaves the data alone";
        } else {
            EXPECT_EQ(decode(c.bytes, c.encoding, c.mode), c.expected);
            std::string data = c.bytes;
            decode_inplace(data, c.encoding, c.mode);
            EXPECT_EQ(data, c.expected);
        }
    }
}

// A 1 MiB ASCII run followed by multibyte characters is already valid UTF-8. The data pointer must
// be unchanged afterwards, meaning a strict UTF-8 decode_inplace does not move the buffer.
TEST(Decode, ValidUtf8InPlaceIsNotCopied) {
    std::string data(1 << 20, 'a');
    data += "\u00e4\u20ac\U0001F600 end";
    const char* before = data.data();
    decode_inplace(data, "utf-8", ErrorMode::STRICT);
    EXPECT_EQ(data.data(), before);
}

TEST(Decode, ValidPrefixFindsTheFirstFaultAtEveryOffset) {
    // The bulk scan works in words; a fault must be found wherever it sits in a word.
    for (std::size_t len = 0; len < 80; ++len) {
        // For every length below 80 and every position, a single 0x80 byte placed in a run of 'x'
        // must be reported exactly at its own offset.
        for (std::size_t bad = 0; bad < len; ++bad) {
            std::string s(len, 'x');
            s[bad] = '\x80';
            ASSERT_EQ(utf8::valid_prefix_length(s), bad) << len << " " << bad;
        }
        // A multibyte sequence cut short at the end is not part of the valid prefix, so the result
        // is len, not len + 2. The case len 0 checks a string made only of the cut sequence.
        std::string s(len, 'y');
        s += "\xe2\x82";  // cut sequence at the end
        EXPECT_EQ(utf8::valid_prefix_length(s), len);
    }
}

// The plain utf-16 and utf-32 encoders write a little-endian BOM first, the -be variant writes
// none, and utf-8-sig writes the UTF-8 BOM. In REPLACE mode an unencodable character becomes '?'
// rather than U+FFFD. Strict errors quote the character in Python's escape form.
TEST(Encode, ModesAndByteOrderMarks) {
    EXPECT_EQ(encode("a\u00e4", "utf-16"), std::string("\xff\xfe"
                                                       "a\0\xe4\0",
                                                       6));
    EXPECT_EQ(encode("a", "utf-16-be"), std::string("\0a", 2));
    EXPECT_EQ(encode("a", "utf-32"), std::string("\xff\xfe\0\0"
                                                 "a\0\0\0",
                                                 8));
    EXPECT_EQ(encode("x", "utf-8-sig"), "\xef\xbb\xbfx");
    EXPECT_EQ(encode("\u00e4", "latin-1"), "\xe4");
    EXPECT_EQ(encode("\u20ac", "cp1252"), "\x80");
    EXPECT_EQ(encode("a\u00e4b", "ascii", ErrorMode::REPLACE), "a?b");
    EXPECT_EQ(encode("a\u00e4b", "ascii", ErrorMode::IGNORE), "ab");
    try {
        encode("ab\u00e4", "ascii");
        FAIL() << "no failure";
    } catch (const UnicodeEncodeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'ascii' codec can't encode character '\\xe4' in position 2: ordinal not in "
                  "range(128)");
    }
    try {
        encode("\u20ac", "latin-1");
        FAIL() << "no failure";
    } catch (const UnicodeEncodeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'latin-1' codec can't encode character '\\u20ac' in position 0: ordinal not in "
                  "range(256)");
    }
}

// Decoding all 256 bytes as latin-1 yields the first 256 code points. Each listed encoding must
// round-trip that text, and latin-1 must also give back the exact original bytes.
TEST(Encode, RoundTripsEveryLatin1Byte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const char* name : {"latin-1", "utf-16", "utf-32", "utf-16-be"}) {
        std::string text = decode(all, "latin-1");
        EXPECT_EQ(decode(encode(text, name), name), text) << name;
    }
    EXPECT_EQ(encode(decode(all, "latin-1"), "latin-1"), all);
}

// Every split of the input into two pieces decodes like the whole.
TEST(StreamDecoderTest, SplitAnywhereGivesTheWholeResult) {
    // Some inputs hold invalid or cut sequences and end on a lone lead byte, so the decoder must
    // carry partial sequences across feeds in every error mode.
    struct Case {
        std::string bytes, encoding;
        ErrorMode mode;
    } cases[] = {
        {"a\u00e4\u20ac\U0001F600z", "utf-8", ErrorMode::STRICT},
        {"a\xe2\x82\xff\xf0\x9f\x98\u00e4\xc3", "utf-8", ErrorMode::REPLACE},
        {"a\xe2\x82\xff\xf0\x9f\x98\u00e4\xc3", "utf-8", ErrorMode::IGNORE},
        {"\xef\xbb\xbf\u00e4b", "utf-8-sig", ErrorMode::STRICT},
        {encode("a\u00e4\U0001F600b", "utf-16"), "utf-16", ErrorMode::STRICT},
        {encode("a\u00e4\U0001F600b", "utf-16-be"), "utf-16-be", ErrorMode::STRICT},
        {encode("a\u00e4\U0001F600b", "utf-32"), "utf-32", ErrorMode::STRICT},
        {encode("x\u3042\u3044y", "shift_jis"), "shift_jis", ErrorMode::STRICT},
    };
    // Each pair of cut points splits the bytes into three pieces, empty ones included. Only the
    // last feed passes true as its final flag, and the joined output must equal the one-shot
    // decode.
    for (const Case& c : cases) {
        std::string whole = decode(c.bytes, c.encoding, c.mode);
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            for (std::size_t cut2 = cut; cut2 <= c.bytes.size(); ++cut2) {
                StreamDecoder decoder(c.encoding, c.mode);
                std::string out;
                std::string_view b(c.bytes);
                decoder.feed(b.substr(0, cut), false, out);
                decoder.feed(b.substr(cut, cut2 - cut), false, out);
                decoder.feed(b.substr(cut2), true, out);
                ASSERT_EQ(out, whole)
                    << c.encoding << " " << to_hex(c.bytes) << " cut " << cut << "," << cut2;
            }
        }
    }
}

// Error positions count over everything fed so far. The lead byte at offset 3 of the first piece
// and the bad byte at offset 0 of the second are therefore reported as 3-4.
TEST(StreamDecoderTest, StrictFailurePositionCountsFromTheFirstPiece) {
    StreamDecoder decoder("utf-8", ErrorMode::STRICT);
    std::string out;
    decoder.feed("abc\xe2", false, out);
    try {
        decoder.feed("\x82x", true, out);
        FAIL() << "no failure";
    } catch (const UnicodeDecodeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'utf-8' codec can't decode bytes in position 3-4: invalid continuation byte");
    }
    // An incomplete sequence held back by a non-final feed produces no output yet. The final feed
    // then raises in strict mode even when its own piece is empty.
    StreamDecoder cut("utf-8", ErrorMode::STRICT);
    out.clear();
    cut.feed("ab\xf0\x9f", false, out);
    EXPECT_EQ(out, "ab");
    EXPECT_THROW(cut.feed("", true, out), UnicodeDecodeError);
}

// Python's codec is the reference for UTF-8 decoding in every error mode.
TEST(Decode, MatchesPythonOnRandomBytes) {
    // When python3 cannot be run the test is skipped rather than failed.
    if (!test::python3_available()) GTEST_SKIP() << "python3 is missing";
    // A fixed seed keeps the generated inputs the same on every run.
    std::mt19937 rng(20261216);
    const std::vector<std::string> pool = {
        "a",
        "Z",
        "\n",
        "\x80",
        "\xbf",
        "\xc2",
        "\xc3\xa4",
        "\xdf",
        "\xe0",
        "\xe0\xa0",
        "\xe2\x82",
        "\xe2\x82\xac",
        "\xed",
        "\xed\x9f\xbf",
        "\xed\xa0",
        "\xef\xbf\xbd",
        "\xf0",
        "\xf0\x90",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        "\xf4\x90",
        "\xf5",
        "\xff",
        "\xc0\x80",
        "\xc1",
    };
    std::vector<std::string> inputs;
    for (int k = 0; k < 3000; ++k) inputs.push_back(test::random_text(rng, pool, 8));
    // longer inputs, where a fault follows a valid run of any length, near and past 64 bytes
    const std::vector<std::string> ascii = {"a", "Z", "\n", "\xc3\xa4"};
    // Each long input joins a valid run, a few pool fragments, another valid run and a longer
    // fragment tail. The first fault can therefore sit at many distances from the start.
    for (int k = 0; k < 300; ++k) {
        inputs.push_back(test::random_text(rng, ascii, 70) + test::random_text(rng, pool, 4) +
                         test::random_text(rng, ascii, 70) + test::random_text(rng, pool, 60));
    }
    // The script prints one line per input, with the three mode results joined by '|'. Decoded
    // text and error messages are hex-encoded, so no byte can break the line format.
    const char* script =
        "for b in cases:\n"
        "    out = []\n"
        "    for mode in ('strict', 'replace', 'ignore'):\n"
        "        try:\n"
        "            out.append('OK ' + h(b.decode('utf-8', mode)))\n"
        "        except UnicodeDecodeError as e:\n"
        "            out.append('ERR ' + str(e).encode().hex())\n"
        "    print('|'.join(out))\n";
    auto lines = test::run_python(script, inputs);
    // Exactly one output line per input is required; otherwise the comparison below would pair
    // inputs with the wrong results.
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), inputs.size());
    const ErrorMode modes[] = {ErrorMode::STRICT, ErrorMode::REPLACE, ErrorMode::IGNORE};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string ours;
        // The C++ side builds the same 'OK hex' or 'ERR hex' pieces in the same mode order, so one
        // string comparison checks all three modes at once.
        for (int m = 0; m < 3; ++m) {
            if (m > 0) ours += "|";
            try {
                ours += "OK " + to_hex(decode(inputs[k], "utf-8", modes[m]));
            } catch (const UnicodeDecodeError& e) {
                ours += "ERR " + to_hex(e.what());
            }
        }
        ASSERT_EQ(ours, (*lines)[k]) << "input " << to_hex(inputs[k])
                                     << "\n python: " << from_hex((*lines)[k].substr(4, 200));
    }
}

}  // namespace
}  // namespace velmora
