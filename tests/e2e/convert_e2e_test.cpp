// The conversion options through the real vlx: evaluation, base conversion, byte view, strings,
// base64 and pretty formatting. Output through a pipe is uncolored.
// Disabled until the line transformations call these services in the pipeline.

#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using test::run_vlx;

TEST(ConvertE2E, EvaluationKeepsOrReplacesTheText) {
    test::TempDir dir;
    std::string path = dir.write("calc.txt", "I have 4+5 pears\nnothing\na 1+1 b 2*3 c\nx 1/0 y\n");
    auto lower = run_vlx({path, "--eval"});
    EXPECT_EQ(lower.out, "I have 9 pears\nnothing\na 2 b 6 c\nx ??? y\n");
    EXPECT_EQ(lower.status, 0);
    auto upper = run_vlx({path, "--EVAL"});
    EXPECT_EQ(upper.out, "9\n2,6\n???\n");
}

// --dec drops lines that are not decimal numbers, so "abc" is missing, while --HEX reads every
// line as hexadecimal and prints plain digits: "255" in base 16 is 2*256+5*16+5 = 597.
TEST(ConvertE2E, DecimalConversionKeepsOnlyNumbers) {
    test::TempDir dir;
    std::string path = dir.write("n.txt", "255\nabc\n-0\n");
    auto dec = run_vlx({path, "--dec"});
    EXPECT_EQ(dec.out,
              "255 [Bin: 0b11111111, Oct: 0o377, Hex: 0xff]\n-0 [Bin: 0b0, Oct: 0o0, Hex: 0x0]\n");
    auto hex = run_vlx({path, "--HEX"});
    EXPECT_EQ(hex.out,
              "255 [Bin: 1001010101, Oct: 1125, Dec: 597]\nabc [Bin: 101010111100, Oct: 5274, Dec: "
              "2748]\n"
              "-0 [Bin: 0, Oct: 0, Dec: 0]\n");
}

// 17 bytes fill one 16-byte row and leave 0x51 alone in the second; the 45 spaces are the 15
// missing bytes at 3 characters each, which keep the "#" column aligned with the full row.
TEST(ConvertE2E, HexViewOfSeventeenBytes) {
    test::TempDir dir;
    std::string path = dir.write("b.bin", "ABCDEFGHIJKLMNOPQ");
    auto r = run_vlx({path, "--hexview"});
    EXPECT_NE(
        r.out.find(
            "00000000 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 # A B C D E F G H I J K L "
            "M N O P\n00000010 51" +
            std::string(45, ' ') + " # Q\n"),
        std::string::npos);
    EXPECT_EQ(r.status, 0);
}

TEST(ConvertE2E, StringsBase64AndFormatting) {
    test::TempDir dir;
    // The literal is split so the hexadecimal escape after \x01 does not swallow "cdef", and the
    // explicit length 12 (2+1+4+1+4) keeps every byte.
    std::string bin = dir.write("s.bin", std::string("ab\x01"
                                                     "cdef\x02ghij",
                                                     12));
    // The two-byte run "ab" is not printed; the four-character runs are.
    EXPECT_EQ(run_vlx({bin, "--strings"}).out, "cdef\nghij\n");
    std::string hello = dir.write("h.txt", "Hello");
    EXPECT_EQ(run_vlx({hello, "--b64e"}).out, "SGVsbG8=\n");
    std::string data = dir.write("d.json", "{\"a\": [1, 2]}");
    // Pretty formatting indents the JSON by two spaces per level and puts each array element on
    // its own line.
    EXPECT_EQ(run_vlx({data, "--sf"}).out, "{\n  \"a\": [\n    1,\n    2\n  ]\n}\n");
}

}  // namespace
}  // namespace velmora
