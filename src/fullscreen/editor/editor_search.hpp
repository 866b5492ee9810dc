#pragma once
// The editor's current search: a literal text, or a compiled pattern with the text it was typed
// as.

#include <memory>
#include <string>

#include "service/query/regex.hpp"

namespace velmora {

struct EditorSearch {
    std::u32string text;                   ///< the literal, or the pattern as typed
    std::shared_ptr<const Regex> pattern;  ///< set for a pattern search
    bool empty() const { return !pattern && text.empty(); }
    bool is_pattern() const { return pattern != nullptr; }
};

}  // namespace velmora
