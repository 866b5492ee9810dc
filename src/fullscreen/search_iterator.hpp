#pragma once
// The one shape of the full-screen tools' searches: each step looks for the next match from the
// owner's cursor at that moment, wraps around the end once and stops before it would pass its
// starting point again (or leave an active selection). The caller moves the cursor to each match
// (or past its replacement) before asking for the next.

#include <optional>

#include "fullscreen/position.hpp"

namespace velmora {

class SearchIterator {
public:
    virtual ~SearchIterator() = default;
    /// Where the next match starts, or nullopt when the iteration has ended.
    virtual std::optional<Position> next() = 0;
};

}  // namespace velmora
