/*
 * Checks that compare_case_folded always has the same sign as a plain comparison of the two
 * case_folded texts. Hand-picked pairs cover letters whose folding changes length, differences
 * inside a multi-byte character, and one string being a prefix of the other. 20000 random pairs
 * are then built from a small mixed alphabet. Only signs are compared, so the function may return
 * any magnitude.
 */
#include "service/text/case_fold.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "processor/transformations.hpp"

namespace velmora {
namespace {

// Maps any int to -1, 0 or 1, so results of different magnitudes can be compared.
int sign(int v) { return (v > 0) - (v < 0); }

int folded_order(const std::string& a, const std::string& b) {
    // The reference order: fold both texts fully, then compare their bytes.
    return sign(case_folded(a).compare(case_folded(b)));
}

TEST(CompareCaseFolded, OrdersLikeTheFoldedTexts) {
    struct Case {
        const char* a;
        const char* b;
    } cases[] = {
        {"", ""},
        {"abc", "ABC"},
        {"Zebra", "apple"},
        {"stra\xc3\x9f"
         "e",
         "STRASSE"},  // ß folds to ss
        {"stra\xc3\x9f"
         "e",
         "strast"},  // ...and orders as ss
        {"\xc3\x9c"
         "ber",
         "\xc3\xbc"
         "ber"},  // Ü and ü
        {"\xc3\x9c"
         "ber",
         "uber"},
        {"\xce\xa3", "\xcf\x82"},                  // capital sigma and final sigma fold alike
        {"\xef\xac\x81le", "file"},                // the fi ligature folds to two letters
        {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},  // Deseret capital and small letter
        {"\xf0\x90\x90\x80x", "\xf0\x90\x90\xa8y"},
        {"a\xc3\xa9", "a\xc3\xa8"},  // parting inside a character: é vs è
        {"a\xc3\x89", "a\xc3\xa8"},  // É vs è
        {"ab", "abc"},
        {"2026-12-16 10:08:36 [INFO] x", "2026-12-16 10:08:36 [info] y"},
        {"\xc4\xb0", "i"},  // capital I with dot folds to i and a combining dot
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compare_case_folded(c.a, c.b)), folded_order(c.a, c.b))
            << c.a << " | " << c.b;
        // Each pair is also checked in reverse, so a result that depends on the argument order
        // shows up.
        EXPECT_EQ(sign(compare_case_folded(c.b, c.a)), folded_order(c.b, c.a))
            << c.b << " | " << c.a;
    }
}

TEST(CompareCaseFolded, AgreesWithTheFoldedTextsOnGeneratedLines) {
    const std::string alphabet[] = {"a",
                                    "A",
                                    "s",
                                    "S",
                                    "z",
                                    " ",
                                    "[",
                                    "_",
                                    "\xc3\x9f",
                                    "\xc3\x9c",
                                    "\xc3\xbc",
                                    "\xce\xa3",
                                    "\xcf\x83",
                                    "\xcf\x82",
                                    "\xef\xac\x81",
                                    "\xc4\xb0",
                                    "\xe6\x97\xa5",
                                    "\xe2\x82\xac",
                                    "\xf0\x90\x90\x80",
                                    "\xf0\x90\x90\xa8",
                                    "\xf0\x9f\x98\x80"};
    std::mt19937 next(7);
    auto line = [&] {
        // The common prefix forces the comparison past equal text into the random tails, where the
        // multi-byte and folding cases lie.
        std::string text = "shared prefix ";
        // Tails hold 0 to 5 symbols, so equal lines and lines that are prefixes of each other
        // occur often.
        const std::size_t length = next() % 6;
        for (std::size_t k = 0; k < length; ++k) text += alphabet[next() % std::size(alphabet)];
        return text;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::string a = line();
        const std::string b = line();
        // ASSERT stops at the first mismatch, so one fault does not flood the output with
        // thousands of failures.
        ASSERT_EQ(sign(compare_case_folded(a, b)), folded_order(a, b)) << a << " | " << b;
    }
}

}  // namespace
}  // namespace velmora
