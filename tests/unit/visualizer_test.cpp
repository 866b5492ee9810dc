// The pieces of the visualizer: the square side, the three curves, the entropy window and the
// sliced file reader. Expected values come from hand-made tables or from plain re-computations
// written here, never from the code under test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "domain/content_buffer.hpp"
#include "domain/errors.hpp"
#include "python_oracle.hpp"
#include "service/bytes/entropy.hpp"
#include "service/bytes/space_filling.hpp"
#include "service/io/sliced_file_reader.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i holds i mod 256, so for up to 256 bytes the values shown on a curve are also their
// positions.
Bytes iota_bytes(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

TEST(FitTerminalSquare, LargestPowerOfTwoWithinLengthAndWidth) {
    // side is the largest power of two whose square fits in length and which is at most width,
    // never below 1. Length 1000 with width 50 gives 16, because 32 squared is 1024. Length 2^40
    // with width 2^30 gives 2^20, whose square is exactly the length.
    struct Case {
        long long length, width, side;
    } cases[] = {
        {0, 50, 1},        {1, 50, 1},
        {3, 50, 1},        {4, 50, 2},
        {15, 50, 2},       {16, 50, 4},
        {1000, 50, 16},    {1024, 50, 32},
        {1 << 20, 50, 32}, {1 << 20, 64, 64},
        {1 << 20, 1, 1},   {1 << 20, 0, 1},
        {1 << 20, 3, 2},   {1LL << 40, 1 << 30, 1 << 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_fit_terminal_square(c.length, c.width), c.side) << c.length << " " << c.width;
    }
}

TEST(ScanCurve, RowsSnakeAndAShortReversedRowStaysRightAligned) {
    struct Case {
        // rows lists the expected byte values row by row, with -1 marking an empty cell.
        std::size_t length;
        CurveRows rows;
    } cases[] = {
        {0, {}},
        {1, {{0}}},
        {5, {{0, 1}, {3, 2}, {4}}},
        {6, {{0, 1}, {3, 2}, {4, 5}}},
        {7, {{0, 1}, {3, 2}, {4, 5}, {-1, 6}}},
        {19, {{0, 1, 2, 3}, {7, 6, 5, 4}, {8, 9, 10, 11}, {15, 14, 13, 12}, {16, 17, 18}}},
        {23,
         {{0, 1, 2, 3},
          {7, 6, 5, 4},
          {8, 9, 10, 11},
          {15, 14, 13, 12},
          {16, 17, 18, 19},
          {-1, 22, 21, 20}}},
    };
    // The row width matches the square side for the length. For example, 7 bytes give side 2 and
    // rows 0 1, 3 2, 4 5. The fourth row is read right to left, so 6 sits at the right with -1
    // before it. Width 50 does not limit sides this small.
    for (const Case& c : cases) {
        EXPECT_EQ(SpaceFilling::get_scan_curve(iota_bytes(c.length), 50), c.rows) << c.length;
    }
    // A narrow terminal: one cell per row.
    EXPECT_EQ(SpaceFilling::get_scan_curve(iota_bytes(3), 0), (CurveRows{{0}, {1}, {2}}));
}

// Curve positions of a 4 x 4 grid, row by row, worked out by hand.
const std::vector<std::vector<int>> ZORDER_4 = {
    {0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
// Consecutive positions in this table are always grid neighbours, a property checked for larger
// sides below.
const std::vector<std::vector<int>> HILBERT_4 = {
    {0, 1, 14, 15}, {3, 2, 13, 12}, {4, 7, 8, 11}, {5, 6, 9, 10}};

TEST(Curves, FullBlocksFollowTheHandMadeTables) {
    // Since values equal positions, each curve must give back its table unchanged, and the index
    // functions must agree cell by cell.
    Bytes data = iota_bytes(16);
    EXPECT_EQ(SpaceFilling::get_zorder_curve(data, 50), ZORDER_4);
    EXPECT_EQ(SpaceFilling::get_hilbert_curve(data, 50), HILBERT_4);
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(SpaceFilling::zorder_index(y, x), static_cast<std::size_t>(ZORDER_4[y][x]));
            EXPECT_EQ(SpaceFilling::hilbert_index(4, y, x),
                      static_cast<std::size_t>(HILBERT_4[y][x]));
        }
    }
}

/// The expected rows of a short last block: the table with positions past the end emptied and
/// the trailing rows without a value dropped.
CurveRows partial_block(const std::vector<std::vector<int>>& table, int offset, int length) {
    CurveRows rows;
    std::size_t keep = 0;
    // keep ends as the number of rows up to the last one holding a value. Empty rows at the end
    // are dropped, while an empty row before a filled one stays.
    for (const auto& line : table) {
        CurveRow row;
        bool any = false;
        for (int at : line) {
            // Position at in the last block holds byte offset + at when at is below length, else
            // -1.
            row.push_back(at < length ? offset + at : -1);
            any = any || at < length;
        }
        rows.push_back(row);
        if (any) keep = rows.size();
    }
    rows.resize(keep);
    return rows;
}

TEST(Curves, AShortLastBlockShowsEveryByte) {
    for (int rest : {1, 2, 3, 5, 9, 15}) {
        // The first 16 bytes fill one 4 x 4 block, and the rest form a short block whose positions
        // start at 16.
        Bytes data = iota_bytes(16 + static_cast<std::size_t>(rest));
        for (auto [table, curve] : {std::pair{&ZORDER_4, &SpaceFilling::get_zorder_curve},
                                    std::pair{&HILBERT_4, &SpaceFilling::get_hilbert_curve}}) {
            CurveRows expected(table->begin(), table->end());
            CurveRows tail = partial_block(*table, 16, rest);
            expected.insert(expected.end(), tail.begin(), tail.end());
            CurveRows rows = curve(data, 50);
            EXPECT_EQ(rows, expected) << rest;
            // Counts the non-empty cells of the real output. Their number must equal the byte
            // count, so no byte is left out.
            std::multiset<int> shown;
            for (const auto& row : rows) {
                for (int v : row) {
                    if (v >= 0) shown.insert(v);
                }
            }
            EXPECT_EQ(shown.size(), data.size()) << rest;
        }
    }
    // Three bytes on a 4 x 4 Hilbert block: byte 2 sits in the second row behind an empty cell.
    EXPECT_EQ(partial_block(HILBERT_4, 0, 3), (CurveRows{{0, 1, -1, -1}, {-1, 2, -1, -1}}));
}

TEST(Curves, HilbertIsAPathOfNeighboursAndZOrderInterleavesBits) {
    for (std::size_t s = 1; s <= 64; s *= 2) {
        // {s, s} cannot be a real cell, so it marks positions not yet used and catches any
        // position handed out twice.
        std::vector<std::pair<std::size_t, std::size_t>> cell_at(s * s, {s, s});
        for (std::size_t y = 0; y < s; ++y) {
            for (std::size_t x = 0; x < s; ++x) {
                std::size_t d = SpaceFilling::hilbert_index(s, y, x);
                ASSERT_LT(d, s * s);
                ASSERT_EQ(cell_at[d].first, s) << "position used twice";
                cell_at[d] = {y, x};
                std::size_t z = SpaceFilling::zorder_index(y, x);
                // Bit b of x must land at bit 2b of the z-order index, and bit b of y at bit 2b +
                // 1. For y = 1, x = 0 that gives 2, as in ZORDER_4. For s = 1, no bit is checked.
                for (std::size_t bit = 0; (1U << bit) < s; ++bit) {
                    EXPECT_EQ((z >> (2 * bit)) & 1U, (x >> bit) & 1U);
                    EXPECT_EQ((z >> (2 * bit + 1)) & 1U, (y >> bit) & 1U);
                }
            }
        }
        // The path must start at the top-left cell.
        EXPECT_EQ(cell_at.front(), (std::pair<std::size_t, std::size_t>{0, 0}));
        for (std::size_t d = 1; d < s * s; ++d) {
            auto [y0, x0] = cell_at[d - 1];
            auto [y1, x1] = cell_at[d];
            // Manhattan distance between the cells of positions d - 1 and d; a distance of 1 means
            // the two cells share an edge.
            std::size_t distance = (y0 > y1 ? y0 - y1 : y1 - y0) + (x0 > x1 ? x0 - x1 : x1 - x0);
            ASSERT_EQ(distance, 1U) << "s=" << s << " d=" << d;
        }
    }
}

// The entropy as defined: every window counted from scratch over the wrapped data, the terms
// summed in byte-value order.
std::vector<int> reference_entropy(const Bytes& data) {
    const std::size_t n = data.size();
    // Window i covers bytes i to i + 127 of the data, followed by its first min(127, n) bytes and
    // then zeros. For n = 5, extended is 5 + 5 + 122 = 132 bytes, and window 0 holds the data
    // twice followed by 118 zeros.
    Bytes extended = data;
    for (std::size_t i = 0; i < std::min<std::size_t>(127, n); ++i) extended.push_back(data[i]);
    extended.resize(n + 127, 0);
    std::vector<int> result;
    for (std::size_t i = 0; i < n; ++i) {
        int counts[256] = {};
        // Counts are rebuilt for each window, so no value depends on an earlier window.
        for (std::size_t k = 0; k < 128; ++k) ++counts[extended[i + k]];
        double sum = 0;
        for (int v = 0; v < 256; ++v) {
            if (counts[v] == 0) continue;
            double p = counts[v] / 128.0;
            sum += p * std::log2(p);
        }
        // The sum is negated, scaled and cut toward zero. 7 bits give 7 × 14.286 = 100.002, stored
        // as 100, and 1 bit gives 14.
        result.push_back(static_cast<int>(-sum * 14.286));
    }
    return result;
}

Bytes sample(std::size_t n, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // Values lie in 0 to alphabet - 1 and depend only on the seed, so each case is repeatable.
    for (auto& v : b) v = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(alphabet));
    return b;
}

TEST(Entropy, MatchesTheWindowCountedFromScratch) {
    // Lengths 126 to 129 sit around the window of 128, where the wrap and the zero padding start
    // or stop mattering.
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {65}},
        {"five", {1, 2, 3, 4, 5}},
        {"126", sample(126, 1, 256)},
        {"127", sample(127, 2, 256)},
        {"128", sample(128, 3, 256)},
        {"129", sample(129, 4, 256)},
        {"random", sample(3000, 5, 256)},
        {"text-like", sample(3000, 6, 40)},
        {"two values", sample(3000, 7, 2)},
        {"zeros", Bytes(500, 0)},
    };
    Bytes mixed(400, 0);
    // i * 37 is cut to a byte, which spreads the values in the second half, so windows cross from
    // a single value into many.
    for (std::size_t i = 200; i < 400; ++i) mixed[i] = static_cast<std::uint8_t>(i * 37);
    cases.push_back({"zeros then spread", mixed});
    for (const auto& [name, data] : cases) {
        Bytes got = Entropy::normalized_shannon_entropy(data);
        std::vector<int> expected = reference_entropy(data);
        ASSERT_EQ(got.size(), data.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(static_cast<int>(got[i]), expected[i]) << name << " at " << i;
        }
    }
    // Full windows of known shape: one value, two halves, 128 distinct values.
    Bytes halves(128);
    for (std::size_t i = 0; i < 128; ++i) halves[i] = i < 64 ? 1 : 2;
    EXPECT_EQ(Entropy::normalized_shannon_entropy(Bytes(128, 9))[0], 0);
    EXPECT_EQ(Entropy::normalized_shannon_entropy(halves)[0], 14);            // 1 bit
    EXPECT_EQ(Entropy::normalized_shannon_entropy(iota_bytes(128))[0], 100);  // 7 bits
}

// The definition run by python3 over the same bytes: the window of 128 wraps round to the start
// of the data, then zeros; the terms are summed in byte-value order and the scaled sum cut to an
// integer.
constexpr const char* ENTROPY_SCRIPT = R"(import math
for d in cases:
    n = len(d)
    ext = d + d[:min(127, n)]
    ext += bytes(n + 127 - len(ext))
    out = []
    for i in range(n):
        counts = [0] * 256
        for b in ext[i:i + 128]:
            counts[b] += 1
        s = 0.0
        for c in counts:
            if c:
                p = c / 128
                s += p * math.log2(p)
        out.append(str(int(-s * 14.286)))
    print(' '.join(out))
)";

TEST(Entropy, MatchesPythonBelowAtAndAboveTheWindow) {
    // Skips rather than fails where python3 is missing.
    if (!test::python3_available()) GTEST_SKIP() << "python3 is not installed";
    const std::vector<Bytes> cases = {
        sample(1, 41, 40),    sample(100, 42, 40), sample(127, 43, 40),
        sample(128, 44, 40),  sample(129, 45, 40), sample(300, 46, 40),
        sample(300, 47, 256), sample(1000, 48, 3), Bytes(260, 7),
    };
    std::vector<std::string> inputs;
    // Each case goes to the script as a string of raw bytes.
    for (const Bytes& b : cases) inputs.emplace_back(b.begin(), b.end());
    std::optional<std::vector<std::string>> expected = test::run_python(ENTROPY_SCRIPT, inputs);
    ASSERT_TRUE(expected.has_value());
    // One output line is expected per case, in the same order.
    ASSERT_EQ(expected->size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        std::string got;
        // Values are joined with single spaces to match the script's print.
        for (std::uint8_t v : Entropy::normalized_shannon_entropy(cases[k])) {
            if (!got.empty()) got += ' ';
            got += std::to_string(v);
        }
        EXPECT_EQ(got, (*expected)[k]) << "length " << cases[k].size();
    }
    // 300 bytes of 40 values: every window holds about 5 bits, not a single value
    for (std::uint8_t v : Entropy::normalized_shannon_entropy(cases[5])) {
        ASSERT_GE(v, 65);
        ASSERT_LE(v, 80);
    }
}

TEST(Entropy, WindowValueAgreesWithTheFullSumEveryStep) {
    // Many slides over data that visits whole-number results often.
    Bytes data = sample(20000, 11, 4);
    // From 5000 to 8999, half of each run of eight bytes is 0, and the rest cycles through 0 to 2.
    for (std::size_t i = 5000; i < 9000; ++i)
        data[i] = static_cast<std::uint8_t>(i % 8 < 4 ? 0 : i % 3);
    EntropyWindow window;
    // The window is filled with 128 bytes before the first check. Each step then drops the oldest
    // byte and adds the next one, keeping 128.
    for (std::size_t i = 0; i < 128; ++i) window.add(data[i]);
    for (std::size_t i = 128; i < data.size(); ++i) {
        // value() is compared with exact_value() before every slide, so any drift between them
        // shows at the step where it appears.
        ASSERT_EQ(window.value(), window.exact_value()) << i;
        window.remove(data[i - 128]);
        window.add(data[i]);
    }
}

TEST(Entropy, StreamInPiecesGivesTheSameValues) {
    Bytes data = sample(1000, 21, 30);
    Bytes whole = Entropy::normalized_shannon_entropy(data);
    // Piece sizes of 1, 7, 128 and 999 place the piece ends at different offsets from the window.
    for (std::size_t piece : {1UL, 7UL, 128UL, 999UL}) {
        Bytes got;
        // The stream gets the total length and the first 127 bytes up front, which are the bytes
        // the last windows wrap round to. It hands each batch of values to the callback.
        EntropyStream stream(
            static_cast<long long>(data.size()), Bytes(data.begin(), data.begin() + 127),
            [&got](std::span<const std::uint8_t> v) { got.insert(got.end(), v.begin(), v.end()); });
        for (std::size_t at = 0; at < data.size(); at += piece) {
            // The last piece is cut to the bytes left: for piece 7, the piece at 994 holds 6
            // bytes.
            stream.feed(
                std::span<const std::uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
        }
        // The result is compared only after finish().
        stream.finish();
        EXPECT_EQ(got, whole) << piece;
    }
}

TEST(SliceSpan, SelectsWhatTheSliceRuleSelects) {
    using B = Bound;
    // The slices cover absent bounds, negative starts and stops, bounds far out of range, reverse
    // steps and a step larger than any length tried.
    std::vector<Slice> slices = {
        {B{}, B{}, B{}},     {B{2}, B{}, B{}},         {B{}, B{5}, B{}},      {B{-3}, B{}, B{}},
        {B{1}, B{-1}, B{2}}, {B{}, B{}, B{-1}},        {B{-2}, B{}, B{-2}},   {B{5}, B{1}, B{-1}},
        {B{100}, B{}, B{}},  {B{-100}, B{3}, B{}},     {B{}, B{-100}, B{-1}}, {B{3}, B{3}, B{}},
        {B{}, B{}, B{1000}}, {B{100}, B{-100}, B{-3}},
    };
    // Lengths include 0, so every slice is also tried on empty input.
    for (long long n : {0LL, 1LL, 2LL, 7LL, 10LL}) {
        for (const Slice& s : slices) {
            std::vector<std::size_t> expected = slice_indices(static_cast<std::size_t>(n), s);
            SliceSpan span = slice_span(n, s);
            std::vector<std::size_t> got;
            // span.at(k) gives the k-th selected index, which must match the list that
            // slice_indices builds.
            for (long long k = 0; k < span.count; ++k)
                got.push_back(static_cast<std::size_t>(span.at(k)));
            EXPECT_EQ(got, expected) << "n=" << n;
        }
    }
    // A step of 0 is refused with VelmoraError.
    EXPECT_THROW(slice_span(5, Slice{Bound{}, Bound{}, Bound{0}}), VelmoraError);
}

TEST(SlicedFileReader, ReadsTheSliceAcrossChunksInBothDirections) {
    test::TempDir dir;
    // The file is 3 × 1048576 + 11 bytes, so its size is not a multiple of 1048576.
    std::string content(3 * 1048576 + 11, '\0');
    std::mt19937 rng(5);
    for (char& c : content) c = static_cast<char>(rng() & 0xFF);
    const std::string path = dir.write("data.bin", content);
    using B = Bound;
    // The slices read forwards, forwards with a step of 3, backwards, backwards in steps of
    // 1500000 starting 5 before the end, and forwards in steps of 2000000.
    for (const Slice& s : {Slice{B{}, B{}, B{}}, Slice{B{10}, B{-10}, B{3}}, Slice{B{}, B{}, B{-1}},
                           Slice{B{-5}, B{}, B{-1500000}}, Slice{B{}, B{}, B{2000000}}}) {
        SlicedFileReader reader(path, s);
        std::vector<std::size_t> indices = slice_indices(content.size(), s);
        // size() must already give the number of selected bytes before anything is read.
        ASSERT_EQ(reader.size(), static_cast<long long>(indices.size()));
        std::string got;
        std::uint8_t buffer[70000];
        // Each read returns the number of bytes it put in buffer, and 0 at the end, which stops
        // the loop.
        while (std::size_t n = reader.read(buffer, sizeof buffer))
            got.append(reinterpret_cast<char*>(buffer), n);
        ASSERT_EQ(got.size(), indices.size());
        for (std::size_t k = 0; k < indices.size(); ++k)
            ASSERT_EQ(got[k], content[indices[k]]) << k;
    }
    // A missing file makes the constructor throw VelmoraError.
    EXPECT_THROW(SlicedFileReader(dir.file("missing"), Slice{}), VelmoraError);
}

}  // namespace
}  // namespace velmora
