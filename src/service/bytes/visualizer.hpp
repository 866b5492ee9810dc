#pragma once
// Draws a file's bytes as colored blocks in the terminal: the bytes along a serpentine scan, a
// Z-order or a Hilbert curve, their sliding-window entropy along a Hilbert curve, or a 256 x 256
// dot plot of consecutive byte pairs. Files are read a piece at a time, so that the size of the
// file never decides the memory used.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/arguments.hpp"
#include "service/bytes/space_filling.hpp"

namespace velmora {

/// Darkest first: full block, dark, medium and light shade, space.
inline const std::array<std::string, 5> GRAY_SCALE_VECTOR = {"\u2588", "\u2593", "\u2592", "\u2591",
                                                             " "};

class Visualizer {
  public:
    explicit Visualizer(std::vector<std::string> files, std::string v_type = "ByteView",
                        Slice truncate = {});

    /// For each file: "Visualizing '{file}':" and its view. A file that cannot be read is
    /// reported and the next one is drawn.
    void visualize_files() const;

    /// In debug mode the cells show their values instead of blocks.
    static void set_flags(bool debug);
    static bool debug_mode;

    /// Memoized cell colors (the `CVis` colors).
    static const std::string& get_color_byte_view(int byte);
    static const std::string& get_color_entropy(int entropy);

    /// Cell width of the curve views: half the terminal columns.
    static long long cell_width();

    std::vector<std::string> files;
    std::string v_type;
    Slice truncate;

  private:
    void visualize_file(const std::string& path) const;
    void visualize_curve(const std::string& path) const;
    void visualize_entropy(const std::string& path) const;
    void visualize_digraph_dot_plot(const std::string& path) const;
};

/// Draws rows of cells: a color change costs a reset and the new color, carried over from row to
/// row; an empty cell is blank. Each non-empty row is one output line.
class CellPainter {
  public:
    using ColorFn = const std::string& (*)(int);
    explicit CellPainter(ColorFn color) : color_(color) {}
    void paint(const CurveRows& rows);
    void paint_row(std::span<const int> row);
    /// The closing reset line.
    static void finish();

  private:
    ColorFn color_;
    const std::string* previous_ = nullptr;
    std::string text_;
};

}  // namespace velmora
