#pragma once
// Splitting text into lines at every line boundary, and bytes at LF, CR and CR LF.

#include <string_view>
#include <vector>

namespace velmora {

/// Splits at LF, CR, CR LF, VT, FF, FS, GS, RS, NEL, LS, PS. `keep_ends` keeps each line's
/// boundary characters. The lines are views into `text`.
std::vector<std::string_view> split_lines(std::string_view text, bool keep_ends = false);
/// Splits bytes at LF, CR and CR LF only.
std::vector<std::string_view> split_byte_lines(std::string_view bytes, bool keep_ends = false);

}  // namespace velmora
