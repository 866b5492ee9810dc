/*
 * Lays a byte sequence out as rows of a square grid of cells, in one of three orders: a
 * back-and-forth row scan, a Z-order curve or a Hilbert curve. The side is a power of two chosen
 * from the data length and the terminal width. ScanRows collects values until a row is full and
 * mirrors every odd row. The curve layouts cut the data into blocks of `block_size()` bytes and
 * render each block through a cell-to-position table built once. Cells that no byte reaches hold
 * EMPTY_CELL.
 */
#include "service/helper/space_filling.hpp"

#include <algorithm>
#include <utility>

namespace velmora {

// Doubles s while the doubled square still holds no more than `length` cells and fits in `width`
// columns. For example, length 100 and width 80 give 1, 2, 4, 8, then stop because 16*16 > 100, so
// the result is 8. The result is at least 1, even for empty data.
long long get_fit_terminal_square(long long length, long long width) {
    long long s = 1;
    while (4 * s * s <= length && 2 * s <= width) s *= 2;
    return s;
}

// Interleaves the bits: bit i of x goes to bit 2i and bit i of y to bit 2i+1. For example, y=1,
// x=2 gives 2 + 4 = 6.
std::size_t SpaceFilling::zorder_index(std::size_t y, std::size_t x) {
    std::size_t z = 0;
    for (std::size_t bit = 0; (x >> bit) != 0 || (y >> bit) != 0; ++bit) {
        z |= ((x >> bit) & 1U) << (2 * bit);
        z |= ((y >> bit) & 1U) << (2 * bit + 1);
    }
    return z;
}

// Walks from the top bit down, adding the quadrant's offset t*t*(0..3) and rotating or flipping
// the coordinates into that quadrant's frame; `s` must be a power of two.
std::size_t SpaceFilling::hilbert_index(std::size_t s, std::size_t y, std::size_t x) {
    std::size_t d = 0;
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

// Fills index_[y*side+x] with the block position shown in that cell, so block_rows only looks
// positions up.
CurveLayout::CurveLayout(Kind kind, std::size_t side) : side_(side), index_(side * side) {
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            index_[y * side + x] = kind == Kind::ZORDER ? SpaceFilling::zorder_index(y, x)
                                                        : SpaceFilling::hilbert_index(side, y, x);
        }
    }
}

// Appends `side_` rows for one block, then drops this block's trailing rows that got no value,
// which only happens for a short final block. Rows already in `rows` are never touched.
void CurveLayout::block_rows(std::span<const std::uint8_t> block, CurveRows& rows) const {
    const std::size_t first = rows.size();
    std::size_t keep = first;  // rows up to here hold at least one value
    for (std::size_t y = 0; y < side_; ++y) {
        CurveRow row(side_, EMPTY_CELL);
        bool any = false;
        for (std::size_t x = 0; x < side_; ++x) {
            std::size_t at = index_[y * side_ + x];
            if (at < block.size()) {
                row[x] = block[at];
                any = true;
            }
        }
        rows.push_back(std::move(row));
        if (any) keep = rows.size();
    }
    rows.resize(keep);
}

void ScanRows::emit(CurveRows& rows) {
    CurveRow row(pending_.begin(), pending_.end());
    // Odd rows run right to left and are left-padded, so a short last row ends at the right edge.
    // For example, side 4 with {5,6} gives {EMPTY, EMPTY, 6, 5}.
    if (row_number_ % 2 == 1) {
        std::reverse(row.begin(), row.end());
        row.insert(row.begin(), side_ - row.size(), EMPTY_CELL);
    }
    rows.push_back(std::move(row));
    pending_.clear();
    ++row_number_;
}

void ScanRows::feed(std::span<const std::uint8_t> values, bool last, CurveRows& rows) {
    for (std::uint8_t v : values) {
        pending_.push_back(v);
        if (pending_.size() == side_) emit(rows);
    }
    // A partly filled row is written out only on the last feed.
    if (last && !pending_.empty()) emit(rows);
}

CurveRows SpaceFilling::get_scan_curve(std::span<const std::uint8_t> data, long long width) {
    auto side = static_cast<std::size_t>(
        get_fit_terminal_square(static_cast<long long>(data.size()), width));
    CurveRows rows;
    ScanRows(side).feed(data, true, rows);
    return rows;
}

namespace {

CurveRows blocks_along(CurveLayout::Kind kind, std::span<const std::uint8_t> data,
                       long long width) {
    auto side = static_cast<std::size_t>(
        get_fit_terminal_square(static_cast<long long>(data.size()), width));
    CurveLayout layout(kind, side);
    CurveRows rows;
    // Every block is block_size() bytes except a shorter final one.
    for (std::size_t at = 0; at < data.size(); at += layout.block_size()) {
        layout.block_rows(data.subspan(at, std::min(layout.block_size(), data.size() - at)), rows);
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
