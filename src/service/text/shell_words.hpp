#pragma once
// Splitting a command line into words as a POSIX shell does, without expansion.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

/// Splits like a POSIX shell without expansion. Throws VelmoraError (kind "ValueError") with
/// "No closing quotation" or "No escaped character".
std::vector<std::string> split_shell_words(std::string_view text);

}  // namespace velmora
