#pragma once
// Ordering lines by their case-folded form without building the folded text. Full case folding
// maps each character on its own (no context), so two lines fold alike up to where their bytes
// first differ; only from that character on are the characters folded, one at a time, as the
// comparison goes. Sorting a big file thus needs no second copy of it for the keys.

#include <string_view>

namespace velmora {

/// The sign of comparing the full case foldings of two valid UTF-8 texts byte by byte (what
/// comparing `case_folded(a)` with `case_folded(b)` gives), without building them.
int compare_case_folded(std::string_view a, std::string_view b);

}  // namespace velmora
