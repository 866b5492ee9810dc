// Searching the hex editor's bytes for hexadecimal digits: the digit matcher against a plain
// string search over the digits, and the iterator's walk from the cursor.

#include "fullscreen/hex/hex_search.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fullscreen/hex/hex_editor.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// Two digits per byte, so the digits of byte i sit at 2i and 2i + 1; the oracle searches this
// string.
std::string digits_of(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) out += hex_pair(b);
    return out;
}

/// The oracle: every start digit of `pattern` in the digits `hex`.
std::vector<long long> all_matches(const std::string& hex, const std::string& pattern) {
    std::vector<long long> out;
    // Restarting at at + 1 rather than past the whole match keeps overlapping starts, so "00" in
    // "000" yields 0 and 1.
    for (std::size_t at = hex.find(pattern); at != std::string::npos;
         at = hex.find(pattern, at + 1)) {
        out.push_back(static_cast<long long>(at));
    }
    return out;
}

TEST(NibbleSearchTest, MatchesEveryStartDigitAsAStringSearchOverTheDigitsDoes) {
    std::mt19937 random(19);
    // Several blocks, with a small alphabet so that matches are frequent and some straddle the
    // block boundaries.
    std::string bytes(3 * (1 << 20) + 77, '\0');
    // Parsed as (random() % 4) * 0x11, giving only the bytes 00, 11, 22 and 33, whose digits all
    // lie between 0 and 3.
    for (char& b : bytes) b = static_cast<char>(random() % 4 * 0x11);
    HexGrid grid(16);
    grid.reset(ByteSource::from_bytes(bytes));
    grid.load_all();
    const std::string hex = digits_of(bytes);
    const long long total_digits = static_cast<long long>(hex.size());
    for (int trial = 0; trial < 24; ++trial) {
        long long length = 1 + static_cast<long long>(random() % 9);
        long long at =
            static_cast<long long>(random() % static_cast<unsigned>(total_digits - length));
        // For length 9 this gives at = 2097147, so the pattern covers digits 2097147 to 2097155,
        // around digit 2097152, the first digit of byte 1 << 20.
        if (trial % 4 == 0) at = 2 * (1 << 20) - length / 2 - 1;  // across a block boundary
        std::string pattern =
            hex.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        std::vector<long long> expected = all_matches(hex, pattern);
        NibblePattern p(pattern);
        long long lo = static_cast<long long>(random() % static_cast<unsigned>(total_digits));
        // hi can run up to 3 << 20 digits past lo and so beyond the last digit; the search is
        // expected to clip the window.
        long long hi = lo + static_cast<long long>(random() % (3 << 20));
        SCOPED_TRACE(pattern + " in [" + std::to_string(lo) + ", " + std::to_string(hi) + ")");
        std::optional<long long> first, last;
        for (long long m : expected) {
            // Only the start digit is held to the half-open window [lo, hi): a match starting at
            // hi - 1 counts even though it ends past hi.
            if (m < lo || m >= hi) continue;
            if (!first) first = m;
            last = m;
        }
        EXPECT_EQ(find_first_nibble(grid, p, lo, hi), first);
        EXPECT_EQ(find_last_nibble(grid, p, lo, hi), last);
    }
}

TEST(NibbleSearchTest, EditsCountAndDeletedCellsDoNot) {
    HexGrid grid(4);
    grid.reset(ByteSource::from_bytes(std::string("\x12\x34\x56\x78", 4)));
    grid.load_all();
    grid.mark_range(1, 2, true);  // 12 -- 56 78: the bytes are 12 56 78
    NibblePattern p("1256");
    // The deleted cell gives no digits, so 12 and 56 join into one run and the match starts at
    // digit 0.
    EXPECT_EQ(find_first_nibble(grid, p, 0, 100), 0);
    grid.set_entry(2, "AB");  // 12 -- AB 78
    // Digit positions count live bytes only: the digits are 12AB78, so 2AB7 starts at digit 1.
    EXPECT_EQ(find_first_nibble(grid, NibblePattern("2AB7"), 0, 100), 1);
    EXPECT_EQ(find_first_nibble(grid, p, 0, 100), std::nullopt);
}

class HexIteratorTest : public ::testing::Test {
  protected:
    // The flags are static on HexEditor and shared by every test, so TearDown sets them again,
    // with 16 in the last place, for the tests that follow.
    void SetUp() override { HexEditor::set_flags(false, false, true, true, 4); }
    void TearDown() override { HexEditor::set_flags(false, false, true, true, 16); }

    HexEditor& open(std::string_view bytes, const std::string& search) {
        editor = std::make_unique<HexEditor>(
            std::vector<FileEntry>{{dir.write("f.bin", bytes), "f.bin"}});
        editor->search = search;
        editor->grid.load_all();
        return *editor;
    }
    /// Every match the iterator delivers, the cursor following each as the editor's find does.
    std::vector<std::pair<Position, int>> walk(int offset, bool downwards) {
        HexSearchIterator it(*editor, offset, downwards);
        std::vector<std::pair<Position, int>> out;
        while (auto m = it.next()) {
            out.emplace_back(*m, it.match_start_half);
            editor->cpos = *m;
            // An iterator that never stops would loop forever; after 21 entries the loop ends, so
            // the comparison fails instead.
            if (out.size() > 20) break;
        }
        return out;
    }

    TempDir dir;
    std::unique_ptr<HexEditor> editor;
};

using Matches = std::vector<std::pair<Position, int>>;

TEST_F(HexIteratorTest, MatchStartingInTheMiddleOfAByte) {
    open(std::string("\x12\x34", 2), "23");
    // The digits are 1234, so 23 starts at digit 1, the second half of byte 0: cell (0, 0) with
    // match_start_half 1.
    EXPECT_EQ(walk(1, true), (Matches{{{0, 0}, 1}}));
}

TEST_F(HexIteratorTest, WrapsOnceAndFindsASingleMatchUnderTheCursorAgainBothWays) {
    // 00 AA 00 00 | 00 AA 00
    open(std::string("\x00\xaa\x00\x00\x00\xaa\x00", 7), "AA");
    editor->cpos = Position(1, 0);
    // From (1, 0) with offset 1 downwards: AA at (1, 1), then a wrap to (0, 1), and the walk ends
    // before repeating (1, 1).
    EXPECT_EQ(walk(1, true), (Matches{{{1, 1}, 0}, {{0, 1}, 0}}));
    editor->cpos = Position(1, 0);
    EXPECT_EQ(walk(1, false), (Matches{{{0, 1}, 0}, {{1, 1}, 0}}));

    open(std::string("\x00\xaa\x00", 3), "AA");
    editor->cpos = Position(0, 1);
    EXPECT_EQ(walk(1, true), (Matches{{{0, 1}, 0}}));
    editor->cpos = Position(0, 1);
    EXPECT_EQ(walk(1, false), (Matches{{{0, 1}, 0}}));
}

TEST_F(HexIteratorTest, ASelectionLimitsTheSearchAndIncludesItsLastCell) {
    // AA at cells 1, 3 and 5. Find starts with offset 0 (the cursor cell itself is searched)
    // and goes on with offset 1.
    struct Case {
        Position anchor, cursor;
        bool downwards;
        Matches expected;
    } cases[] = {
        {{0, 3}, {0, 1}, true, {{{0, 1}, 0}, {{0, 3}, 0}}},
        {{0, 2}, {0, 1}, true, {{{0, 1}, 0}}},  // nothing after the selection, no wrapping
        {{0, 1}, {0, 3}, false, {{{0, 3}, 0}, {{0, 1}, 0}}},
        {{0, 2}, {0, 3}, false, {{{0, 3}, 0}}},
    };
    for (const Case& c : cases) {
        open(std::string("\x00\xaa\x00\xaa\x00\xaa", 6), "AA");
        editor->selecting = true;
        editor->spos = c.anchor;
        editor->cpos = c.cursor;
        // Offset 0 lets the cursor cell itself match, as find's first call does; walk then
        // continues with offset 1.
        HexSearchIterator first(*editor, 0, c.downwards);
        Matches found;
        if (auto m = first.next()) {
            found.emplace_back(*m, first.match_start_half);
            editor->cpos = *m;
            for (auto& more : walk(1, c.downwards)) found.push_back(more);
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(HexIteratorTest, MatchesAfterDeletedCellsLandOnTheCellsThatHoldThem) {
    // 11 -- -- 22 | 33: the bytes are 11 22 33.
    open(std::string("\x11\xee\xee\x22\x33", 5), "2233");
    // Cells 1 and 2 become deleted, leaving the live bytes 11 22 33; the match of 2233 is reported
    // on cell (0, 3), which holds 22.
    editor->grid.mark_range(1, 3, true);
    EXPECT_EQ(walk(1, true), (Matches{{{0, 3}, 0}}));
    editor->search = "1122";
    editor->cpos = Position(1, 0);
    EXPECT_EQ(walk(1, false), (Matches{{{0, 0}, 0}}));
}

}  // namespace
}  // namespace velmora::test
