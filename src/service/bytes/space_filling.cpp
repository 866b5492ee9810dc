/*
 * Lays byte values out on a square grid whose side is the largest power of two that fits both the
 * data length and the terminal width. The scan curve cuts the values into rows and reverses every
 * other row through ScanRows. The Z-order and Hilbert curves split the data into consecutive
 * blocks of side * side values. A CurveLayout, built once per call, maps each grid cell to its
 * position along the curve, and each block's rows follow the previous block's in the result.
 */
#include "service/bytes/space_filling.hpp"

#include <algorithm>
#include <utility>

namespace velmora {

// Doubles s while the doubled square still fits: length 1000 with width 80 goes 1, 2, 4, 8, 16 and
// stops, since 32 * 32 exceeds 1000. Empty data or width 1 keeps s at 1.
long long get_fit_terminal_square(long long length, long long width) {
    long long s = 1;
    while (4 * s * s <= length && 2 * s <= width) s *= 2;
    return s;
}

std::size_t SpaceFilling::zorder_index(std::size_t y, std::size_t x) {
    std::size_t z = 0;
    // Loops only while x or y has bits left; for y = 1, x = 2, x's bit 1 lands at bit 2 and y's
    // bit 0 at bit 1, giving 6.
    for (std::size_t bit = 0; (x >> bit) != 0 || (y >> bit) != 0; ++bit) {
        z |= ((x >> bit) & 1U) << (2 * bit);
        z |= ((y >> bit) & 1U) << (2 * bit + 1);
    }
    return z;
}

std::size_t SpaceFilling::hilbert_index(std::size_t s, std::size_t y, std::size_t x) {
    std::size_t d = 0;
    // Each level takes one bit of x and y and adds t * t times the quadrant's order 0..3. It then
    // reflects or swaps the coordinates so the next level sees its quadrant in the standard
    // orientation. With s = 2, the cells (y, x) = (0,0), (1,0), (1,1), (0,1) get 0, 1, 2, 3.
    for (std::size_t t = s / 2; t > 0; t /= 2) {
        std::size_t rx = (x & t) != 0 ? 1 : 0;
        std::size_t ry = (y & t) != 0 ? 1 : 0;
        d += t * t * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

CurveLayout::CurveLayout(Kind kind, std::size_t side) : side_(side), index_(side * side) {
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            index_[y * side + x] = kind == Kind::ZORDER ? SpaceFilling::zorder_index(y, x)
                                                        : SpaceFilling::hilbert_index(side, y, x);
        }
    }
}

void CurveLayout::block_rows(std::span<const std::uint8_t> block, const RowSink& sink) {
    const std::size_t cells = side_ * side_;
    cells_.resize(cells);
    std::size_t keep = 0;  // rows up to here hold at least one value
    for (std::size_t c = 0; c < cells; ++c) {
        // A cell whose curve position is past the block's end stays EMPTY_CELL; keep records the
        // last row any value reached.
        std::size_t at = index_[c];
        if (at < block.size()) {
            cells_[c] = block[at];
            keep = c / side_ + 1;
        } else {
            cells_[c] = EMPTY_CELL;
        }
    }
    // Example: at side 4, a Z-order block of 5 values fills curve positions 0..4, which lie in
    // rows 0 and 1 only, so two rows are handed out.
    for (std::size_t y = 0; y < keep; ++y)
        sink(std::span<const int>(cells_.data() + y * side_, side_));
}

void ScanRows::emit(const RowSink& sink) {
    if (row_number_ % 2 == 1) {
        // Odd rows run right to left: a short row of 3 values at side 4 becomes one EMPTY_CELL
        // followed by the values reversed.
        row_.assign(side_ - pending_.size(), EMPTY_CELL);
        row_.insert(row_.end(), pending_.rbegin(), pending_.rend());
        sink(row_);
    } else {
        sink(pending_);
    }
    pending_.clear();
    ++row_number_;
}

void ScanRows::feed(std::span<const std::uint8_t> values, bool last, const RowSink& sink) {
    for (std::uint8_t v : values) {
        pending_.push_back(v);
        if (pending_.size() == side_) emit(sink);
    }
    // Only a piece marked last may hand out a short row; otherwise it stays pending for the next
    // feed.
    if (last && !pending_.empty()) emit(sink);
}

CurveRows SpaceFilling::get_scan_curve(std::span<const std::uint8_t> data, long long width) {
    auto side = static_cast<std::size_t>(
        get_fit_terminal_square(static_cast<long long>(data.size()), width));
    CurveRows rows;
    // The whole data is fed as one final piece, so a short last row is flushed.
    ScanRows(side).feed(data, true, [&rows](std::span<const int> row) {
        rows.emplace_back(row.begin(), row.end());
    });
    return rows;
}

namespace {

CurveRows blocks_along(CurveLayout::Kind kind, std::span<const std::uint8_t> data,
                       long long width) {
    auto side = static_cast<std::size_t>(
        get_fit_terminal_square(static_cast<long long>(data.size()), width));
    CurveLayout layout(kind, side);
    CurveRows rows;
    RowSink collect = [&rows](std::span<const int> row) {
        rows.emplace_back(row.begin(), row.end());
    };
    // Blocks follow one another in data order, the last possibly short; empty data yields no rows.
    for (std::size_t at = 0; at < data.size(); at += layout.block_size()) {
        layout.block_rows(data.subspan(at, std::min(layout.block_size(), data.size() - at)),
                          collect);
    }
    return rows;
}

}  // namespace

CurveRows SpaceFilling::get_zorder_curve(std::span<const std::uint8_t> data, long long width) {
    return blocks_along(CurveLayout::Kind::ZORDER, data, width);
}

CurveRows SpaceFilling::get_hilbert_curve(std::span<const std::uint8_t> data, long long width) {
    return blocks_along(CurveLayout::Kind::HILBERT, data, width);
}

}  // namespace velmora
