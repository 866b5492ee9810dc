// The digraph dot plot: how often each byte is followed by each other byte, drawn as a fixed
// 256 x 256 grid shaded by five count borders taken from the sorted non-zero counts.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "const/colorconstants.hpp"
#include "service/io/output.hpp"
#include "service/io/sliced_file_reader.hpp"
#include "service/bytes/visualizer.hpp"

namespace velmora {

namespace {

// 256 cells of two characters each, the width of the frame between its '+' corners.
constexpr std::size_t PLOT_WIDTH = 512;

/// A number rounded to 3 decimals in its shortest round-trip form, with at least one digit after
/// the point ("0.0", "1.5", "15.259").
std::string rounded_3(double value) {
    // Example: 1.5 gives "1.500", which is read back as 1.5 and printed shortest as "1.5"; 15.0
    // prints as "15" and gets ".0" added. Exponent, "inf" and "nan" forms already hold one of the
    // searched characters.
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.3f", value);
    double rounded = std::strtod(fixed, nullptr);
    char shortest[64];
    auto result = std::to_chars(shortest, shortest + sizeof shortest, rounded);
    std::string text(shortest, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each multi-byte shade
// character counts once.
std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

void Visualizer::visualize_digraph_dot_plot(const std::string& path) const {
    SlicedFileReader reader(path, truncate);
    std::vector<unsigned long long> counts(256 * 256, 0);
    // -1 marks that no byte has been seen yet. Because `previous` persists across reads, the pairs
    // that span two buffers are counted as well; n bytes give n - 1 pairs.
    int previous = -1;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        std::size_t n = reader.read(buffer.data(), buffer.size());
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            if (previous >= 0) ++counts[static_cast<std::size_t>(previous) * 256 + buffer[i]];
            previous = buffer[i];
        }
    }

    const unsigned long long d_min = *std::min_element(counts.begin(), counts.end());
    const unsigned long long d_max = *std::max_element(counts.begin(), counts.end());
    const unsigned long long total = std::accumulate(counts.begin(), counts.end(), 0ULL);
    // The average is over all 65536 cells, the empty ones included.
    const double d_avg = static_cast<double>(total) / 65536.0;

    std::vector<unsigned long long> nonzero;
    for (unsigned long long c : counts) {
        if (c != 0) nonzero.push_back(c);
    }
    std::sort(nonzero.begin(), nonzero.end());
    const std::size_t m = nonzero.size();
    // borders[k] is b_k: the darkest shade needs the highest count.
    std::array<unsigned long long, 5> borders{};
    for (std::size_t k = 0; k < 5; ++k) {
        // Borders are taken at equal steps through the sorted non-zero counts. Example: m = 10
        // gives the indices 8, 6, 4, 2 and 0. When m < 5 every index is 0, and with no non-zero
        // counts every border is 0.
        std::size_t at = (m / 5) * (4 - k);
        borders[k] = at < m ? nonzero[at] : 0;
    }

    const std::string& control = CVis::DIGRAPH_VIEW_CONTROL;
    const std::string& reset = CVis::COLOR_RESET;
    std::string line = control + "+" + std::string(PLOT_WIDTH, '-') + "+" + reset + "\n";
    out().write(line);
    for (std::size_t i = 0; i < 256; ++i) {
        line = control + "|";
        for (std::size_t j = 0; j < 256; ++j) {
            unsigned long long count = counts[i * 256 + j];
            std::size_t k = 0;
            while (k < 5 && count < borders[k]) ++k;
            if (k < 5) {
                line += GRAY_SCALE_VECTOR[k];
                line += GRAY_SCALE_VECTOR[k];
            } else {
                line += "  ";
            }
        }
        line += "|" + reset + "\n";
        out().write(line);
    }

    std::string legend;
    // Each range runs from its border up to the previous, higher border, starting from d_max + 1.
    // The last, blank shade (shown as "␣") starts at d_min.
    unsigned long long boundary_top = d_max + 1;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string shade = k == 4 ? std::string("\u2423") : GRAY_SCALE_VECTOR[k];
        unsigned long long low = k < 4 ? borders[k] : d_min;
        if (k > 0) legend += ", ";
        legend += std::to_string(low) + "-" + std::to_string(boundary_top) + ": " + shade;
        boundary_top = borders[k];
    }
    std::string status = "---- Min: " + std::to_string(d_min) + ", Avg: " + rounded_3(d_avg) +
                         ", Max: " + std::to_string(d_max) + " |" +
                         " Shading boundaries: " + legend + " ";
    // Width is counted in code points, so the multi-byte shade characters in the legend do not cut
    // the padding short. The bottom line then matches the 512-wide top line unless the status is
    // longer.
    std::size_t width = code_points(status);
    if (width < PLOT_WIDTH) status.append(PLOT_WIDTH - width, '-');
    out().write(control + "+" + status + "+" + reset + "\n");
}

}  // namespace velmora
