#pragma once
// The line that opens the debug output at start-up and the cache report at the end.

#include <string>

namespace velmora {

/// 48 "=", " DEBUG ", 48 "=".
inline std::string debug_banner() {
    return std::string(48, '=') + " DEBUG " + std::string(48, '=');
}

}  // namespace velmora
