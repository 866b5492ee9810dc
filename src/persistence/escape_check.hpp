#pragma once
// The check the settings dialog makes on a typed value before storing it: are its backslash
// escapes well formed, and does the text with the escapes resolved contain a NUL character?
// Only the escape grammar is checked here (no limit on the resolved codes); the full decoding
// happens when the value is read at the next start.

#include <string_view>

namespace velmora {

enum class EscapeCheck { OK, MALFORMED, HAS_NUL };

EscapeCheck check_escapes(std::string_view text);

}  // namespace velmora
