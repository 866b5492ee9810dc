// The five visualizations through the real vlx binary. Every expected drawing is built here from
// its definition (curve tables, a plain entropy count, a plain pair count), not by the program's
// own code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// Runs the vlx binary with each visualization option on files in a temporary directory and
// compares its whole standard output with a drawing built in this file. The cell views are built
// in two steps: layout arranges values into rows along a curve (Z-order or Hilbert), and paint
// turns those rows into text with ANSI colors or debug numbers. digraph_of builds the pair plot in
// one pass. Each call through the fixture's vlx first writes or removes a config file, so whether
// the output is colored follows the call's flag, and it sets COLUMNS to fix the terminal width.
const std::string RESET = "\x1b[0m";
const std::string BLACK = "\x1b[30m", RED = "\x1b[31m", GREEN = "\x1b[32m", YELLOW = "\x1b[33m",
                  BLUE = "\x1b[34m", MAGENTA = "\x1b[35m", WHITE = "\x1b[37m";
// U+2588 full block; a cell is drawn as two of them, so each cell takes two terminal columns.
const std::string FULL = "\u2588";

// The checks run in order, so 255 is white rather than red, and 127 falls through to green like
// the control bytes 1 to 8. Tab, LF and CR join printable ASCII in blue.
std::string byte_color(int b) {
    if (b == 0) return BLACK;
    if (b == 255) return WHITE;
    if (b >= 128) return RED;
    if ((b >= 32 && b <= 126) || b == 9 || b == 10 || b == 13) return BLUE;
    return GREEN;
}

// Each band excludes its lower edge: 81 is white, 80 yellow, 21 magenta, 20 black. The values come
// from entropy_of and run from 0 to about 100.
std::string entropy_color(int e) {
    if (e > 80) return WHITE;
    if (e > 60) return YELLOW;
    if (e > 40) return RED;
    if (e > 20) return MAGENTA;
    return BLACK;
}

// Passed only with colored=false, where paint never calls its color function.
std::string no_color(int) { return ""; }

using Rows = std::vector<std::vector<int>>;

/// The drawing of rows of cells (-1 empty) with a color per value.
std::string paint(const Rows& rows, const std::function<std::string(int)>& color, bool colored,
                  bool debug = false) {
    std::string text;
    // This sentinel equals no color string, so the first drawn cell always writes its prefix; when
    // uncolored that prefix is empty because RESET is dropped as well.
    std::string previous = "<none>";
    for (const auto& row : rows) {
        for (int cell : row) {
            // An empty cell neither writes an escape nor updates previous, so the color run
            // continues across the gap.
            if (cell < 0) {
                text += debug ? "    " : "  ";
                continue;
            }
            std::string c = colored ? color(cell) : "";
            // An escape is written only when the color changes, as RESET followed by the new
            // color, so neighbouring cells of one class share one prefix.
            if (c != previous) {
                text += (colored ? RESET : "") + c;
                previous = c;
            }
            if (debug) {
                char number[16];
                // A debug cell shows the value right-aligned in four columns, matching the
                // four-space empty cell; byte '2' shows as "  50".
                std::snprintf(number, sizeof number, "%4d", cell);
                text += number;
            } else {
                text += FULL + FULL;
            }
        }
        text += "\n";
    }
    // Each drawing ends with a RESET (colored only) and an empty line; with no rows that is the
    // whole drawing, as the empty-file test expects.
    return text + (colored ? RESET : "") + "\n";
}

// Maps cell (x, y) of an n-by-n grid, where n is a power of two, to its distance along the Hilbert
// curve, working from the largest quadrant down and reflecting the coordinates into each
// quadrant's frame. For n = 2, with y as the row, the order is (0,0)=0, (0,1)=1, (1,1)=2, (1,0)=3:
// down the left column, then up the right. For n = 1 the loop never runs and every cell is 0.
int hilbert_d(int n, int x, int y) {
    int d = 0;
    for (int s = n / 2; s > 0; s /= 2) {
        int rx = (x & s) > 0;
        int ry = (y & s) > 0;
        // (3*rx)^ry numbers the quadrants 0 to 3 in curve order, and each earlier quadrant adds
        // the s*s cells already passed.
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

/// Blocks of side*side values laid out by `position(y, x)`; trailing empty rows of a block left
/// out.
Rows layout(const std::vector<int>& values, int side,
            const std::function<int(int, int)>& position) {
    Rows rows;
    const int n = side * side;
    // Each block takes up to side*side values and the last block may be partial; 300 values on
    // side 16 give blocks of 256 and 44.
    for (std::size_t start = 0; start < values.size(); start += static_cast<std::size_t>(n)) {
        int length = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(n), values.size() - start));
        Rows block;
        std::size_t keep = 0;
        for (int y = 0; y < side; ++y) {
            std::vector<int> row;
            bool any = false;
            for (int x = 0; x < side; ++x) {
                int at = position(y, x);
                // Positions at or past the block's length become -1, which paint draws as an empty
                // cell.
                row.push_back(at < length ? values[start + static_cast<std::size_t>(at)] : -1);
                any = any || at < length;
            }
            block.push_back(row);
            // keep records the last row holding any value, so only trailing all-empty rows are
            // dropped and gaps inside kept rows remain. On Hilbert side 2, two values sit at
            // positions 0 and 1 in the left column, so both rows are kept, each with a blank on
            // the right.
            if (any) keep = block.size();
        }
        block.resize(keep);
        rows.insert(rows.end(), block.begin(), block.end());
    }
    return rows;
}

// Gives each byte position the entropy of the 128-byte window starting there. It is scaled so that
// 7 bits (128 distinct bytes) comes to 100, then truncated toward zero.
std::vector<int> entropy_of(const std::string& data) {
    const std::size_t n = data.size();
    // Windows near the end wrap round to the start of the data. With fewer than 127 bytes the
    // wrapped copy is too short and the rest is NUL: "abc" becomes "abcabc" plus 124 zero bytes.
    // An empty input gives an empty result.
    std::string ext = data + data.substr(0, std::min<std::size_t>(127, n));
    ext.resize(n + 127, '\0');
    std::vector<int> result;
    for (std::size_t i = 0; i < n; ++i) {
        std::map<int, int> counts;  // ordered by byte value
        for (std::size_t k = 0; k < 128; ++k) ++counts[static_cast<unsigned char>(ext[i + k])];
        double sum = 0;
        // Sums p*log2(p) over the byte values present, in ascending byte order. A window of one
        // repeated byte gives 0, as the windows inside the leading run of 'a' do.
        for (auto [value, count] : counts) sum += (count / 128.0) * std::log2(count / 128.0);
        // Two byte values with 64 each give 1 bit, 14.286, truncated to 14.
        result.push_back(static_cast<int>(-sum * 14.286));
    }
    return result;
}

// Goes through unsigned char so bytes 0x80 to 0xff become 128 to 255, the range byte_color tests,
// rather than negative values.
std::vector<int> bytes_of(const std::string& data) {
    std::vector<int> v;
    for (unsigned char c : data) v.push_back(c);
    return v;
}

std::string heading(const std::string& path) { return "Visualizing '" + path + "':\n"; }

class VisualizerE2E : public testing::Test {
  protected:
    RunResult vlx(const std::vector<std::string>& args, bool colored,
                  const std::string& columns = "100") {
        // When colored, writes a config that keeps colors even though stdout is a pipe. Otherwise
        // it deletes the config directory, so a config written by an earlier colored call in the
        // same test no longer applies.
        if (colored) {
            std::filesystem::create_directories(dir_.path() / "velmora");
            dir_.write("velmora/vlx.config", "[CONSTS]\nstrip_color_on_pipe = \"no\"\n\n");
        } else {
            std::filesystem::remove_all(dir_.path() / "velmora");
        }
        RunOptions options;
        options.env["VELMORA_CONFIG_DIR"] = dir_.path().string();
        // COLUMNS is the width the drawing is fitted to; in the truncation test it decides the
        // side.
        options.env["COLUMNS"] = columns;
        return run_vlx(args, options);
    }
    TempDir dir_;
};

TEST_F(VisualizerE2E, ByteViewSnakesRowsAndColorsByByteClass) {
    // The literal is split after \x00 because a hex escape takes every following hex digit, so 'A'
    // would otherwise join it. The explicit length 7 keeps the leading NUL.
    const std::string data(
        "\x00"
        "A\x01\xff\x80\n\x7f",
        7);
    const std::string path = dir_.write("seven.bin", data);
    // In byte order the classes are black, blue, green, white, red, blue, green.
    RunResult r = vlx({"--visb", path}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    // Side 2: bytes 0 1 / 3 2 / 4 5 / (blank) 6.
    EXPECT_EQ(r.out, heading(path) + RESET + BLACK + FULL + FULL + RESET + BLUE + FULL + FULL +
                         "\n" + RESET + WHITE + FULL + FULL + RESET + GREEN + FULL + FULL + "\n" +
                         RESET + RED + FULL + FULL + RESET + BLUE + FULL + FULL + "\n" + "  " +
                         RESET + GREEN + FULL + FULL + "\n" + RESET + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(VisualizerE2E, CurveViewsFollowTheirCurvesBlockByBlock) {
    std::string data;
    // i*29 mod 256 spreads the 19 bytes over several classes; bytes 5 and 6 are then set to 0 and
    // 255 to add black and white.
    for (int i = 0; i < 19; ++i) data += static_cast<char>(i * 29 % 256);
    data[5] = 0;
    data[6] = '\xff';
    const std::string path = dir_.write("nineteen.bin", data);
    const std::vector<int> values = bytes_of(data);
    // Interleaves the bits, x into the even bits and y into the odd ones, so row 0 holds positions
    // 0, 1, 4, 5 and row 1 holds 2, 3, 6, 7.
    auto zorder = [](int y, int x) {
        int z = 0;
        for (int bit = 0; bit < 8; ++bit)
            z |= ((x >> bit) & 1) << (2 * bit) | ((y >> bit) & 1) << (2 * bit + 1);
        return z;
    };
    // hilbert_d takes x first, so the lambda swaps its (y, x) arguments.
    auto hilbert = [](int y, int x) { return hilbert_d(4, x, y); };
    struct Case {
        std::string option;
        std::function<int(int, int)> position;
    } cases[] = {{"--visz", zorder}, {"--vish", hilbert}};
    for (const Case& c : cases) {
        RunResult r = vlx({c.option, path}, true);
        ASSERT_EQ(r.status, 0) << r.err;
        // Side 4 gives a full block of 16 and a block of 3; on both curves positions 0 to 2 fall
        // in the first two rows, so the partial block keeps two rows.
        EXPECT_EQ(r.out, heading(path) + paint(layout(values, 4, c.position), byte_color, true))
            << c.option;
    }
    // Hand-checked corner: the Hilbert view of 3 bytes on side 1 is a column of three cells.
    const std::string three = dir_.write("three.bin", "abc");
    // Run uncolored, so the expected text has no escapes at all.
    RunResult r = vlx({"--vish", three}, false);
    EXPECT_EQ(r.out,
              heading(three) + FULL + FULL + "\n" + FULL + FULL + "\n" + FULL + FULL + "\n\n");
}

TEST_F(VisualizerE2E, EntropyViewDrawsTheWindowEntropyAlongTheHilbertCurve) {
    // 150 'a' bytes, then 75 bytes drawn from 8 values and 75 drawn from all 256, so the windows
    // run from zero entropy through middle values to high. mt19937 is fully specified, so the
    // fixed seed gives the same data on every run.
    std::string data(150, 'a');
    std::mt19937 rng(3);
    for (int i = 0; i < 150; ++i) data += static_cast<char>(rng() % (i < 75 ? 8 : 256));
    const std::string path = dir_.write("mixed.bin", data);
    RunResult r = vlx({"--vise", path}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> entropy = entropy_of(data);
    // 300 values: side 16, one full block and one of 44 values.
    Rows rows = layout(entropy, 16, [](int y, int x) { return hilbert_d(16, x, y); });
    EXPECT_EQ(r.out, heading(path) + paint(rows, entropy_color, true));
    // Counts the distinct entropy values across all 300 windows.
    std::set<int> seen(entropy.begin(), entropy.end());
    EXPECT_GT(seen.size(), 4U) << "the sample should reach several colors";

    // The debug run is uncolored: each cell is its number in four columns and each blank is four
    // spaces.
    RunResult debug = vlx({"--vise", path, "--debug"}, false);
    EXPECT_EQ(debug.out, heading(path) + paint(rows, no_color, false, true));
}

/// The dot plot as defined, from a plain count of the pairs.
std::string digraph_of(const std::string& data, bool colored) {
    // One counter per ordered byte pair, at first*256+second; n bytes give n-1 pairs, so 0 or 1
    // byte gives none.
    std::vector<unsigned long long> counts(65536, 0);
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        ++counts[static_cast<unsigned char>(data[i]) * 256 +
                 static_cast<unsigned char>(data[i + 1])];
    }
    std::vector<unsigned long long> nonzero;
    // lo and hi cover all 65536 cells, zeros included, so lo is 0 unless every pair occurs.
    unsigned long long sum = 0, lo = counts[0], hi = counts[0];
    for (auto c : counts) {
        sum += c;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
        if (c) nonzero.push_back(c);
    }
    std::sort(nonzero.begin(), nonzero.end());
    // Border k is the sorted nonzero count at index size/5*k, with the division done first. With
    // 12 nonzero counts the borders sit at indices 8, 6, 4, 2 and 0; with none, every border is 0.
    auto border = [&](std::size_t k) {
        std::size_t at = nonzero.size() / 5 * k;
        return at < nonzero.size() ? nonzero[at] : 0ULL;
    };
    // The borders run from highest to lowest, and b[4] is the smallest nonzero count.
    unsigned long long b[5] = {border(4), border(3), border(2), border(1), border(0)};
    const char* shades[5] = {"\u2588", "\u2593", "\u2592", "\u2591", " "};
    std::string control = colored ? GREEN : "", reset = colored ? RESET : "";
    // The frame is 512 columns wide, two per cell for 256 cells, and green when colored.
    std::string text = control + "+" + std::string(512, '-') + "+" + reset + "\n";
    for (int i = 0; i < 256; ++i) {
        text += control + "|";
        for (int j = 0; j < 256; ++j) {
            unsigned long long c = counts[static_cast<std::size_t>(i * 256 + j)];
            int k = 0;
            while (k < 5 && c < b[k]) ++k;
            // Shade 4 is a space as well, so cells between b[4] and b[3] look like zero cells;
            // only the legend marks that band, with U+2423.
            text += k < 5 ? std::string(shades[k]) + shades[k] : "  ";
        }
        text += "|" + reset + "\n";
    }
    const char* legend_shades[5] = {"\u2588", "\u2593", "\u2592", "\u2591", "\u2423"};
    std::string legend;
    // Each legend band runs from its border up to the previous one, the first up to hi+1 and the
    // last from lo; one byte gives "0-1" followed by four "0-0".
    unsigned long long top = hi + 1;
    for (int k = 0; k < 5; ++k) {
        if (k) legend += ", ";
        legend +=
            std::to_string(k < 4 ? b[k] : lo) + "-" + std::to_string(top) + ": " + legend_shades[k];
        top = b[k];
    }
    char avg[64];
    std::snprintf(avg, sizeof avg, "%.3f", static_cast<double>(sum) / 65536.0);
    std::string average = avg;
    while (average.back() == '0' && average[average.size() - 2] != '.') average.pop_back();
    std::string status = "---- Min: " + std::to_string(lo) + ", Avg: " + average +
                         ", Max: " + std::to_string(hi) + " | Shading boundaries: " + legend + " ";
    std::size_t chars = 0;
    // Counts code points by skipping UTF-8 continuation bytes, so each shade symbol counts once;
    // the one-byte status is 91 characters and gets 421 dashes.
    for (unsigned char ch : status) chars += (ch & 0xC0) != 0x80;
    // A status of 512 characters or more gets no padding.
    if (chars < 512) status += std::string(512 - chars, '-');
    return text + control + "+" + status + "+" + reset + "\n";
}

TEST_F(VisualizerE2E, DigraphPlotShadesPairCountsByBorders) {
    std::string data;
    std::mt19937 rng(9);
    // Twenty letters from 'a', with every 50th byte moved up by 100, so pairs involving a rare
    // byte get low counts and common pairs high ones, filling several shades. Every byte stays
    // within 97 to 216.
    for (int i = 0; i < 400000; ++i)
        data += static_cast<char>('a' + rng() % 20 + (i % 50 == 0 ? 100 : 0));
    const std::string path = dir_.write("pairs.txt", data);
    RunResult r = vlx({"--visd", path}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, heading(path) + digraph_of(data, true));

    // One byte: no pairs, every cell full, the legend read by hand.
    const std::string one = dir_.write("one.bin", "x");
    RunResult single = vlx({"--visd", one}, false);
    std::string expected_status =
        "---- Min: 0, Avg: 0.0, Max: 0 | Shading boundaries: 0-1: \u2588, 0-0: \u2593, "
        "0-0: \u2592, 0-0: \u2591, 0-0: \u2423 ";
    // Keeps the text after the last newline that is followed by '+', which is the bottom frame
    // line.
    std::string last = single.out.substr(single.out.rfind("\n+") + 1);
    EXPECT_EQ(last, "+" + expected_status + std::string(512 - 91, '-') + "+\n");
    EXPECT_EQ(single.out, heading(one) + digraph_of("x", false));
}

TEST_F(VisualizerE2E, EmptyFileDrawsNothingButTheClosingLine) {
    const std::string path = dir_.write("empty.bin", "");
    for (const std::string option : {"--visb", "--visz", "--vish", "--vise"}) {
        RunResult colored = vlx({option, path}, true);
        // With no rows the output is the heading, a RESET when colored, and the closing empty
        // line.
        EXPECT_EQ(colored.out, heading(path) + RESET + "\n") << option;
        EXPECT_EQ(colored.status, 0);
        RunResult plain = vlx({option, path}, false);
        EXPECT_EQ(plain.out, heading(path) + "\n") << option;
    }
    RunResult digraph = vlx({"--visd", path}, false);
    // The pair plot still draws its whole frame, with every cell full because no pair exists.
    EXPECT_EQ(digraph.out, heading(path) + digraph_of("", false));
}

TEST_F(VisualizerE2E, SeveralViewsAndFilesAllRunAndNoContentIsPrinted) {
    const std::string a = dir_.write("a.txt", "abcdef");
    const std::string b = dir_.write("b.txt", "xyz\n");
    // Output is grouped by view, and each view covers every file in the order given.
    RunResult r = vlx({"--visb", a, "--vish", b}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string cell = FULL + FULL;
    std::string byte_a =
        heading(a) + cell + cell + "\n" + cell + cell + "\n" + cell + cell + "\n\n";
    // "xyz\n" fills exactly one block of four.
    std::string byte_b = heading(b) + cell + cell + "\n" + cell + cell + "\n\n";
    // Side 2: a full block of four, then two bytes at Hilbert positions 0 (top left) and 1
    // (bottom left).
    std::string hilbert_a =
        heading(a) + cell + cell + "\n" + cell + cell + "\n" + cell + "  \n" + cell + "  \n\n";
    std::string hilbert_b = heading(b) + cell + cell + "\n" + cell + cell + "\n\n";
    // Only headings and drawings appear; the files' bytes themselves are never printed.
    EXPECT_EQ(r.out, byte_a + byte_b + hilbert_a + hilbert_b);
}

TEST_F(VisualizerE2E, TruncationNarrowTerminalAndDebugNumbers) {
    const std::string path = dir_.write("digits.txt", "0123456789");
    struct Case {
        std::vector<std::string> args;
        std::string columns;
        Rows rows;
    } cases[] = {
        // Side 2 on a wide terminal; bytes 2..6 snake.
        {{"--visb", path, "trunc=2:7", "--debug"}, "100", {{'2', '3'}, {'5', '4'}, {'6'}}},
        // Reversed order, every other byte.
        {{"--visb", path, "trunc=::-2", "--debug"}, "100", {{'9', '7'}, {'3', '5'}, {'1'}}},
        // Three columns leave room for one cell: one byte per row.
        {{"--visb", path, "trunc=:3", "--debug"}, "3", {{'0'}, {'1'}, {'2'}}},
        {{"--visb", path, "trunc=:3", "--debug"}, "1", {{'0'}, {'1'}, {'2'}}},
    };
    for (const Case& c : cases) {
        RunResult r = vlx(c.args, true, c.columns);
        ASSERT_EQ(r.status, 0) << r.err;
        // Debug numbers are the byte values, so '2' shows as 50, and every digit is blue as
        // printable ASCII.
        EXPECT_EQ(r.out, heading(path) + paint(c.rows, byte_color, true, true)) << c.args[2];
    }
    // A zero step fails as it does for line ranges, before anything is drawn.
    RunResult zero_step = vlx({"--visb", path, "trunc=::0"}, false);
    EXPECT_EQ(zero_step.out, "");
    EXPECT_NE(zero_step.err.find("ValueError: slice step cannot be zero"), std::string::npos) << zero_step.err;
}

}  // namespace
}  // namespace velmora::test
