#pragma once
// Space-filling curves that lay a sequence of values out on a square grid of cells: a serpentine
// scan, the Z-order (Morton) curve and the Hilbert curve. A cell holds a value or EMPTY_CELL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora {

inline constexpr int EMPTY_CELL = -1;
using CurveRow = std::vector<int>;
using CurveRows = std::vector<CurveRow>;
/// Receives one row of cells; the cells are only valid during the call.
using RowSink = std::function<void(std::span<const int>)>;

/// The largest power of two s with s * s <= length and s <= width, and at least 1.
long long get_fit_terminal_square(long long length, long long width);

struct SpaceFilling {
    /// Rows of `side` values, every other row reversed; a reversed short last row is filled up on
    /// the left so that it stays right-aligned.
    static CurveRows get_scan_curve(std::span<const std::uint8_t> data, long long width);
    static CurveRows get_zorder_curve(std::span<const std::uint8_t> data, long long width);
    static CurveRows get_hilbert_curve(std::span<const std::uint8_t> data, long long width);

    /// Position along the Z-order curve of the cell in row y, column x (bits interleaved, x in
    /// the even bits).
    static std::size_t zorder_index(std::size_t y, std::size_t x);
    /// Position along the Hilbert curve of an s x s grid (s a power of two) of row y, column x.
    static std::size_t hilbert_index(std::size_t s, std::size_t y, std::size_t x);
};

/// One block layout of a curve, computed once per grid side so that a long stream of blocks
/// costs one table look-up per cell.
class CurveLayout {
  public:
    enum class Kind { ZORDER, HILBERT };
    CurveLayout(Kind kind, std::size_t side);

    std::size_t side() const { return side_; }
    std::size_t block_size() const { return side_ * side_; }
    /// Hands `sink` the rows of one block of at most side * side values. Trailing rows without
    /// any value are left out, so that an empty block shows nothing; every value of the block is
    /// shown.
    void block_rows(std::span<const std::uint8_t> block, const RowSink& sink);

  private:
    std::size_t side_;
    std::vector<std::size_t> index_;  // row-major cell -> position along the curve
    std::vector<int> cells_;          // one block, row-major
};

/// Cuts a stream of values into the rows of the scan curve, keeping the row count across pieces.
class ScanRows {
  public:
    explicit ScanRows(std::size_t side) : side_(side) {}
    /// Hands out the rows completed by `values`; `last` flushes a final short row.
    void feed(std::span<const std::uint8_t> values, bool last, const RowSink& sink);

  private:
    void emit(const RowSink& sink);
    std::size_t side_;
    std::size_t row_number_ = 0;
    std::vector<int> pending_;
    std::vector<int> row_;
};

}  // namespace velmora
