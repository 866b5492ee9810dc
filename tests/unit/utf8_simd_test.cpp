// The vector scans against plain one-sequence-at-a-time references, on long random texts whose
// faults and line ends fall at every place of a 32-byte block.
#include "service/text/utf8_simd.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "service/text/utf8_codec.hpp"

namespace velmora {
namespace {

// Walks the text with utf8::step_at one sequence at a time and returns the byte offset of the
// first step whose kind is not VALID, or the full size when every step is valid. An empty text
// gives 0. This is the answer the vector scans are held to.
std::size_t reference_valid_prefix(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        utf8::Step step = utf8::step_at(s, i);
        if (step.kind != utf8::Step::VALID) return i;
        i += step.length;
    }
    return i;
}

// Searches for each line-end sequence as a whole substring and returns true on the first hit. It
// returns false when none occurs, including on an empty text.
bool reference_other_line_ends(std::string_view s) {
    for (std::string_view end :
         {"\r", "\v", "\f", "\x1c", "\x1d", "\x1e", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
        if (s.find(end) != std::string_view::npos) return true;
    }
    return false;
}

// Appends whole entries, picked uniformly from pool, until the text is at least min_size bytes. It
// can overshoot by up to one entry, and a min_size of 0 gives an empty text. pool must not be
// empty.
std::string random_text(std::mt19937& rng, const std::vector<std::string>& pool,
                        std::size_t min_size) {
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::string s;
    while (s.size() < min_size) s += pool[pick(rng)];
    return s;
}

// Every entry is well formed on its own, so any concatenation of them is valid. The 32-byte entry
// lets a whole block be plain ASCII.
const std::vector<std::string> VALID = {"a",
                                        "the ",
                                        "\n",
                                        "\t",
                                        "\xc3\xa4",
                                        "\xe2\x82\xac",
                                        "\xf0\x9f\x98\x80",
                                        "\xed\x9f\xbf",
                                        "\xef\xbf\xbd",
                                        "\xf4\x8f\xbf\xbf",
                                        "\xc2\x80",
                                        "\xe0\xa0\x80",
                                        "\xf0\x90\x80\x80",
                                        "0123456789abcdef0123456789abcdef"};
// Inserted one at a time into valid text. The expected results come from the reference walk, not
// from this list.
const std::vector<std::string> FAULTS = {"\x80",
                                         "\xbf",
                                         "\xc2",
                                         "\xc0\x80",
                                         "\xc1\xbf",
                                         "\xe0\x80\x80",
                                         "\xe0\x9f\xbf",
                                         "\xed\xa0\x80",
                                         "\xed\xbf\xbf",
                                         "\xf0\x8f\xbf\xbf",
                                         "\xf4\x90\x80\x80",
                                         "\xf5\x80\x80\x80",
                                         "\xff",
                                         "\xe2\x82",
                                         "\xf0\x9f\x98",
                                         "\xc3\xa4\xa4"};

TEST(VectorUtf8, ValidPrefixMatchesTheSequenceWalk) {
    std::mt19937 rng(161226);
    // Text length cycles from 40 to 439 bytes, so faults and the text end fall at every offset of
    // a 32-byte block.
    for (int round = 0; round < 4000; ++round) {
        std::string s = random_text(rng, VALID, 40 + round % 400);
        // Every fifth round stays valid, so the valid flag of scan_text is checked both ways; the
        // other rounds get one fault each.
        if (round % 5 != 0) {
            // one fault at a random place, also between the bytes of a character
            std::uniform_int_distribution<std::size_t> at(0, s.size());
            // The fault is chosen by round number: of the 4000 rounds, 3200 get a fault, so each
            // of the 16 entries is used 200 times. The insert range reaches s.size(), so a fault
            // can also sit at the very end.
            s.insert(at(rng), FAULTS[static_cast<std::size_t>(round) % FAULTS.size()]);
        }
        ASSERT_EQ(utf8::valid_prefix_length(s), reference_valid_prefix(s)) << round;
        ASSERT_EQ(utf8::scan_text(s).valid, reference_valid_prefix(s) == s.size()) << round;
        // The vector prefix only has to stop no later than the reference and may report a shorter
        // prefix, so only an upper bound is asserted.
        const std::size_t boundary = utf8::vector_valid_prefix(s);
        ASSERT_LE(boundary, reference_valid_prefix(s)) << round;
    }
}

TEST(VectorUtf8, CutSequenceAtTheVeryEndIsNotValid) {
    // Lengths 120 to 199 put the cut tail at each offset of a 32-byte block more than once.
    for (std::size_t len = 120; len < 200; ++len) {
        for (std::string_view tail : {"\xc3", "\xe2\x82", "\xf0\x9f\x98"}) {
            std::string s(len, 'x');
            s += tail;
            // The valid prefix ends just before the cut sequence, after the len plain bytes.
            ASSERT_EQ(utf8::valid_prefix_length(s), len) << len;
            ASSERT_FALSE(utf8::scan_text(s).valid) << len;
        }
    }
}

TEST(VectorUtf8, LineEndsAndEscapesAreFoundAnywhere) {
    std::mt19937 rng(4242);
    const std::vector<std::string> ends = {
        "\r", "\v", "\f", "\x1c", "\x1d", "\x1e", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};
    // near misses: the same bytes in other characters
    std::vector<std::string> pool = VALID;
    // With these in the pool, a scan that flagged single bytes instead of whole sequences would
    // disagree with the reference.
    for (std::string_view s :
         {"\xc2\xa9", "\xe2\x80\x94", "\xe2\x81\xa8", "\xc3\x85", "\x1b", "\x1f", "\x0e", "\n"}) {
        pool.emplace_back(s);
    }
    for (int round = 0; round < 3000; ++round) {
        // The length is round % 300, so round 0 scans an empty text.
        std::string s = random_text(rng, pool, static_cast<std::size_t>(round % 300));
        // Every seventh round drops each '\x1b' byte, so scan.escapes is also checked where it
        // must be false.
        if (round % 7 == 0) s.erase(std::remove(s.begin(), s.end(), '\x1b'), s.end());
        if (round % 3 == 0) {
            std::uniform_int_distribution<std::size_t> at(0, s.size());
            std::size_t pos = at(rng);
            // Moves the insert point back while it sits on a continuation byte (top bits 10). The
            // line end then never splits a character, and the text stays valid as asserted below.
            while (pos > 0 && pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
                --pos;
            s.insert(pos, ends[static_cast<std::size_t>(round) % ends.size()]);
        }
        const utf8::TextScan scan = utf8::scan_text(s);
        ASSERT_EQ(scan.other_line_ends, reference_other_line_ends(s)) << round;
        ASSERT_EQ(utf8::has_other_line_ends(s), reference_other_line_ends(s)) << round;
        ASSERT_EQ(scan.escapes, s.find('\x1b') != std::string::npos) << round;
        ASSERT_TRUE(scan.valid) << round;
        // count_line_feeds is checked against a plain std::count of '\n'.
        ASSERT_EQ(utf8::count_line_feeds(s),
                  static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')))
            << round;
    }
}

}  // namespace
}  // namespace velmora
