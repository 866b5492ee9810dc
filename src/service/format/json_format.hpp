#pragma once
// Pretty printing of JSON with a reader and writer of our own. nlohmann-json cannot produce the
// output we need: it bounds integers to 64 bits (we keep every digit), rejects NaN, Infinity
// and -Infinity, keeps the first of duplicate keys (the last one must win, at the first one's
// position), cannot hold lone UTF-16 surrogates from "\ud800" escapes, and prints floats in
// another notation than our shortest round-trip form.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

/// The text re-indented by 2 spaces with every non-ASCII character escaped, or nullopt when the
/// text is not one JSON value (surrounded by optional white space). Nesting deeper than 1000
/// levels counts as not JSON.
std::optional<std::string> format_json_text(std::string_view text);

}  // namespace velmora
