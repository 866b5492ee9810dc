#pragma once
// The one coordinate pair of the full-screen tools' models: the cursor, the selection start, the
// start of a search match and the positions stored with each undo step.

#include <compare>
#include <utility>

namespace velmora {

/// A row and a column (characters in the text editor and diff viewer, bytes in the hex editor).
struct Position {
    long long row = 0;
    long long col = 0;
    Position() = default;
    Position(long long r, long long c) : row(r), col(c) {}
    std::pair<long long, long long> get_pos() const { return {row, col}; }
    void set_pos(std::pair<long long, long long> p) {
        row = p.first;
        col = p.second;
    }
    auto operator<=>(const Position&) const = default;
};

}  // namespace velmora
