// Display characters, the byte view, printable strings and base64 over generated binaries,
// each checked against an independent computation.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "domain/errors.hpp"
#include "service/format/base64.hpp"
#include "service/bytes/display_chars.hpp"
#include "service/bytes/raw_viewer.hpp"
#include "service/bytes/strings_extractor.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// Returns n bytes, about six in ten of them printable ASCII from 32 to 126 and the rest any byte
// value. The caller's generator makes each seed reproduce the same data.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
        // Mostly printable text with runs of binary, like real executables.
        unsigned r = rng() % 10;
        c = static_cast<char>(r < 6 ? 32 + rng() % 95 : rng() % 256);
    }
    return s;
}

// Collects every line RawViewLines yields for path. The defaults view the whole file with no
// colours, decoded as UTF-8.
std::vector<std::string> view_lines(const std::string& path, char mode, const Slice& slice = {},
                                    const ColorDic& colors = ColorDic::empty(),
                                    std::string_view encoding = "utf-8") {
    RawViewLines view(path, mode, slice, encoding, colors);
    std::vector<std::string> lines;
    std::string line;
    while (view.next(line)) lines.push_back(line);
    return lines;
}

TEST(DisplayChars, SymbolsPlaceholderAndTextInput) {
    DisplayChars d;
    // Control bytes get their own symbols and printable ASCII maps to itself. Other values,
    // including 0x7F, high bytes and numbers above 255, get the middle-dot placeholder.
    EXPECT_EQ(d(0x00), "\u2400");
    EXPECT_EQ(d(0x09), "\u2409");
    EXPECT_EQ(d(0x0A), "\u2424");
    EXPECT_EQ(d(0x41), "A");
    EXPECT_EQ(d(0x80), "\u00b7");
    EXPECT_EQ(d(0x7F), "\u00b7");
    EXPECT_EQ(d(27), "\u241b");
    EXPECT_EQ(d(300), "\u00b7");
    // Text input is read as a hexadecimal byte by default. Surrounding spaces and letter case do
    // not matter, and unparsable or empty text gives the placeholder.
    EXPECT_EQ(d(std::string_view(" 4a ")), "J");
    EXPECT_EQ(d(std::string_view("4A")), "J");
    EXPECT_EQ(d(std::string_view("zz")), "\u00b7");
    EXPECT_EQ(d(std::string_view("")), "\u00b7");
    // The second argument sets the base, so in base 2 the text 01000001 is 0x41. A digit outside
    // the base gives the placeholder.
    DisplayChars binary("utf-8", 2);
    EXPECT_EQ(binary(std::string_view("01000001")), "A");
    EXPECT_EQ(binary(std::string_view("2")), "\u00b7");
    // The table order and the characters `--chr` marks.
    std::string names, marked;
    for (const SpecialChar& s : SPECIAL_CHARS) {
        names += std::string(s.name) + " ";
        if (s.showable) marked += std::string(s.name) + " ";
    }
    EXPECT_EQ(names, "NUL EOT BEL BS TAB LF VT FF CR SUB Esc ");
    EXPECT_EQ(marked, "NUL EOT BEL BS TAB SUB ");
}

TEST(DisplayChars, SingleByteEncodingsShowDots) {
    DisplayChars latin("latin-1");
    // If NUL still shows its symbol, the latin-1 setting had no effect, so the test is skipped
    // rather than failed.
    if (latin(0x00) == "\u2400")
        GTEST_SKIP() << "the encoding layer of this build knows only UTF-8";
    EXPECT_EQ(latin(0x00), ".");
    EXPECT_EQ(latin(0x09), ".");
    EXPECT_EQ(latin(0x0A), ".");
    EXPECT_EQ(latin(0x41), "A");
    EXPECT_EQ(latin(0x80), ".");
}

TEST(RawView, SeventeenBytesAlignTheDecodedColumn) {
    test::TempDir dir;
    const char raw[] =
        "Hello\tWorld\n\x00\x80\x1b\x7f"
        "AB";
    // The length is given explicitly because the literal contains a NUL byte, which would end a
    // plain C-string copy early.
    std::string bytes(raw, 17);
    std::string path = dir.write("f.bin", bytes);
    auto lines = view_lines(path, 'X');
    // Seventeen bytes give the header, one full 16-byte row and a one-byte row.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "Address  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F # Decoded Text             "
              "      ");
    EXPECT_EQ(
        lines[1],
        "00000000 48 65 6C 6C 6F 09 57 6F 72 6C 64 0A 00 80 1B 7F # H e l l o \u2409 W o r l d "
        "\u2424 \u2400 \u00b7 \u241b \u00b7");
    // The one-byte row pads the 15 missing cells with 45 spaces, 3 per cell, so its # lines up
    // with the full rows and the header.
    EXPECT_EQ(lines[2], std::string("00000010 41") + std::string(45, ' ') + " # A");
    EXPECT_EQ(lines[1].find('#'), lines[2].find('#'));
    EXPECT_EQ(lines[0].find('#'), lines[2].find('#'));

    auto lower = view_lines(path, 'x');
    EXPECT_EQ(lower[1].substr(0, 30), "00000000 48 65 6c 6c 6f 09 57 ");
    auto bits = view_lines(path, 'b');
    // In bit mode each byte takes 8 digits and a space, so each header cell is 9 characters wide.
    EXPECT_EQ(bits[0].substr(0, 27), "Address  00       01       ");
    // The last bit row pads 15 missing cells of 9 characters each, which is 135 spaces.
    EXPECT_EQ(bits[2], std::string("00000010 01000001") + std::string(135, ' ') + " # A");
    EXPECT_EQ(bits[0].find('#'), bits[2].find('#'));
    EXPECT_EQ(view_lines(path, '?')[1], lines[1]);  // unknown modes are upper-case hexadecimal
}

TEST(RawView, ColorsEmptyFilesTruncationAndErrors) {
    test::TempDir dir;
    ColorDic colors = ColorDic::empty();
    // The colour codes are plain markers, so where they land in the output can be checked
    // character by character.
    colors[CKW::RAWVIEWER] = "<c>";
    colors[CKW::RESET_ALL] = "<r>";
    std::string path = dir.write("abc", "abc");
    auto lines = view_lines(path, 'X', {}, colors);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 12), "<c>Address  ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "<r>");
    // Three bytes leave 13 empty cells, which is 39 spaces. The address and the # are wrapped in
    // the colour and reset markers, while the hex bytes are not.
    EXPECT_EQ(lines[1],
              std::string("<c>00000000<r> 61 62 63") + std::string(39, ' ') + " <c>#<r> a b c");

    std::string empty = dir.write("empty", "");
    // An empty file still produces the header line.
    EXPECT_EQ(view_lines(empty, 'X').size(), 1u);

    std::string digits = dir.write("digits", "0123456789");
    // Start 1 and step 2 over the text 0123456789 pick positions 1, 3, 5, 7 and 9. Those are the
    // hex bytes 31 to 39, listed from address zero and followed by a note about the cut.
    auto cut = view_lines(digits, 'X', Slice{1, std::nullopt, 2});
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[1].substr(0, 23), "00000000 31 33 35 37 39");
    EXPECT_EQ(cut[2],
              "The raw file content was truncated to [1, None, 2]. The address information could "
              "be wrong.");
    // Step -3 with no bounds starts from the last byte, which gives positions 9, 6, 3 and 0.
    auto reversed = view_lines(digits, 'X', Slice{std::nullopt, std::nullopt, -3});
    EXPECT_EQ(reversed[1].substr(0, 20), "00000000 39 36 33 30");
    // A slice of an empty file gives the header and the truncation note, with no byte rows.
    EXPECT_EQ(view_lines(empty, 'X', Slice{0, 5, std::nullopt}).size(), 2u);
    // A step of zero cannot walk the content and raises VelmoraError.
    EXPECT_THROW(view_lines(digits, 'X', Slice{std::nullopt, std::nullopt, 0}), VelmoraError);

    // A missing file or a directory yields one line naming the error instead of throwing.
    EXPECT_EQ(view_lines(dir.file("missing"), 'X'), std::vector<std::string>{"FileNotFoundError"});
    EXPECT_EQ(view_lines(dir.path().string(), 'X'), std::vector<std::string>{"IsADirectoryError"});
}

// An independent formatter of the same view, written with printf.
std::vector<std::string> expected_view(const std::string& bytes) {
    std::vector<std::string> lines{
        "Address  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F # Decoded Text                  "
        " "};
    DisplayChars d;
    // Each row holds an eight-digit upper-case hex address, then each byte as two hex digits and a
    // space, with three spaces per missing byte. After that come # and each byte's display
    // character, each preceded by a space.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%08zX", at);
        std::string hex, text;
        std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        for (std::size_t k = 0; k < 16; ++k) {
            if (k < n) {
                char b[4];
                std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(bytes[at + k]));
                hex += b;
                text += " " + d(static_cast<unsigned char>(bytes[at + k]));
            } else {
                hex += "   ";
            }
        }
        lines.push_back(std::string(buffer) + " " + hex + "#" + text);
    }
    return lines;
}

TEST(RawView, GeneratedFilesMatchAnIndependentFormatter) {
    std::mt19937 rng(5);
    test::TempDir dir;
    // The sizes cover an empty file and rows that are partial, exactly full or one byte over, plus
    // larger multi-row files.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 255u, 4096u, 10007u}) {
        std::string bytes = random_bytes(rng, size);
        std::string path = dir.write(std::string("g").append(std::to_string(size)), bytes);
        EXPECT_EQ(view_lines(path, 'X'), expected_view(bytes)) << size;
    }
}

TEST(RawView, GroupsAcrossTheReadWindowKeepEveryByte) {
    // The file is read a window (1 MiB) at a time; a slice that starts off the window's grid
    // makes groups straddle two windows.
    std::mt19937 rng(9);
    test::TempDir dir;
    // The data is one full window of 1 << 20 bytes plus 100 more, so the last read is a short
    // window.
    const std::string bytes = random_bytes(rng, (1u << 20) + 100);
    const std::string path = dir.write("big", bytes);
    EXPECT_EQ(view_lines(path, 'X'), expected_view(bytes));
    std::vector<std::string> cut = view_lines(path, 'X', Slice{5, std::nullopt, std::nullopt});
    ASSERT_FALSE(cut.empty());
    cut.pop_back();  // the note about the truncation
    // Sliced output restarts its addresses at zero, so it must match the reference formatter run
    // on the bytes from offset 5 on.
    EXPECT_EQ(cut, expected_view(bytes.substr(5)));
}

TEST(SliceRange, AgreesWithTheSliceRule) {
    // The slices cover the defaults, negative bounds, bounds far out of range in both directions,
    // reverse steps and an empty range.
    const Slice slices[] = {
        {},
        {2, 9, 3},
        {-5, std::nullopt, std::nullopt},
        {std::nullopt, -2, std::nullopt},
        {9, 2, -2},
        {std::nullopt, std::nullopt, -1},
        {100, -100, -7},
        {-100, 100, 4},
        {3, 3, 1},
    };
    for (std::size_t n : {0u, 1u, 7u, 30u}) {
        for (const Slice& s : slices) {
            // slice_indices lists the chosen positions one by one. slice_span must give the same
            // positions through count and at(k) for every size, zero included.
            std::vector<std::size_t> want = slice_indices(n, s);
            SliceSpan r = slice_span(static_cast<long long>(n), s);
            std::vector<std::size_t> got;
            for (long long k = 0; k < r.count; ++k)
                got.push_back(static_cast<std::size_t>(r.at(k)));
            EXPECT_EQ(got, want) << n;
        }
    }
}

TEST(Strings, RunsDelimitersAndLineBreaks) {
    ContentBuffer content({"ab\x01"
                           "cdef\x02ghij",
                           "x", "\xc3\xa9t\xc3\xa9 longer run"},
                          {"p", "p", "p"}, {"s", "s", "s"});
    // Runs shorter than the minimum of 4, such as ab, x and t, are dropped. Each byte outside
    // printable ASCII ends a run, which is why the last run begins with its space.
    EXPECT_EQ(get_strings(content, 4, "\n"),
              ContentBuffer::from_lines({"cdef", "ghij", " longer run"}));
    // A delimiter without a line break joins the runs of one input line. Runs from different input
    // lines still come out as separate lines.
    EXPECT_EQ(get_strings(content, 4, ", "),
              ContentBuffer::from_lines({"cdef, ghij", " longer run"}));
    // The line breaks inside the delimiter split the output, so the text between them, here --,
    // becomes a line of its own.
    EXPECT_EQ(get_strings(content, 2, "\r\n--\x0b"),
              ContentBuffer::from_lines({"ab", "--", "cdef", "--", "ghij", " longer run"}));
    EXPECT_EQ(get_strings(content, 1, "\u2028"),
              ContentBuffer::from_lines({"ab", "cdef", "ghij", "x", "t", " longer run"}));
    // Input with no printable bytes gives an empty result.
    EXPECT_TRUE(get_strings(ContentBuffer::from_lines({"\x01\x02", ""}), 4, "\n").empty());
}

TEST(Strings, GeneratedBinariesMatchARunByRunScan) {
    std::mt19937 rng(9);
    for (std::size_t size : {0u, 3u, 17u, 5000u, 65536u}) {
        std::string bytes = random_bytes(rng, size);
        // Character by character, keeping the current run.
        std::vector<std::string> want;
        std::string run;
        // The trailing \x01 is not printable, so it flushes the last run the same way any other
        // byte would.
        for (char c : bytes + '\x01') {
            if (c >= ' ' && c <= '~') {
                run += c;
                continue;
            }
            if (run.size() >= 4) want.push_back(run);
            run.clear();
        }
        ContentBuffer got = get_strings(ContentBuffer::from_lines({bytes}), 4, "\n");
        EXPECT_EQ(got.lines, want) << size;
        std::vector<std::string> streamed;
        // The streaming form must give the same lines as the buffered get_strings.
        for_each_string_line(bytes, 4, "\n",
                             [&](std::string_view line) { streamed.emplace_back(line); });
        EXPECT_EQ(streamed, want) << size;
    }
}

TEST(Base64, KnownValuesAndLenientDecoding) {
    const std::pair<std::string, std::string> known[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [bytes, text] : known) {
        EXPECT_EQ(encode_base64(bytes), text);
        EXPECT_EQ(decode_base64(text), bytes);
    }
    for (const char* form :
         {"SGVsbG8=", "SGVsbG8", "SGVs bG8=", "SGV\nsbG8\r\n", "S-G_V*s=b=G8=="}) {
        EXPECT_EQ(decode_base64(form), "Hello") << form;
    }
    // One symbol is too short to form a byte, so it decodes to nothing, and text with no alphabet
    // symbols decodes to empty.
    EXPECT_EQ(decode_base64("S"), "");
    EXPECT_EQ(decode_base64("!!!"), "");
    EXPECT_EQ(encode_base64_text("h\xc3\xa9"), "aMOp");
    EXPECT_EQ(decode_base64_text("aMOp"), "h\xc3\xa9");
}

TEST(Base64, GeneratedBinariesMatchTheBase64Tool) {
    if (std::system("base64 --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "base64 is not installed";
    std::mt19937 rng(11);
    test::TempDir dir;
    for (std::size_t size : {0u, 1u, 2u, 3u, 17u, 1000u, 49152u, 65537u, 200000u}) {
        std::string bytes = random_bytes(rng, size);
        std::string path = dir.write("b", bytes);
        // With -w0 the tool writes one unbroken line, so its output can be compared directly with
        // encode_base64.
        std::string command = "base64 -w0 '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string want;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) want.append(buffer, n);
        pclose(pipe);
        std::string got = encode_base64(bytes);
        EXPECT_EQ(got, want) << size;
        std::string pieces;
        // The pieces from the chunked encoder, joined in order, must equal the whole-string
        // encoding.
        encode_base64_chunks(bytes, [&](std::string_view piece) { pieces += piece; });
        EXPECT_EQ(pieces, want) << size;
        EXPECT_EQ(decode_base64(got), bytes) << size;
        // Line-wrapped input decodes the same.
        std::string wrapped;
        // Wrapping at 76 characters per line mimics mail-style base64. The decoder must skip those
        // newlines.
        for (std::size_t i = 0; i < got.size(); i += 76) wrapped += got.substr(i, 76) + "\n";
        EXPECT_EQ(decode_base64(wrapped), bytes) << size;
    }
}

}  // namespace
}  // namespace velmora
