/*
 * Build-time identity constants as string_view. VERSION is taken from the VELMORA_VERSION macro,
 * which must be defined when compiling or this header will not build.
 */
#pragma once
// Constants fixed at build time.

#include <string_view>

namespace velmora {

inline constexpr std::string_view PRODUCT_NAME = "velmora";
inline constexpr std::string_view VERSION = VELMORA_VERSION;
inline constexpr std::string_view PROJECT_URL = "https://github.com/velmora/velmora";
inline constexpr std::string_view ISSUE_TRACKER_URL = "https://github.com/velmora/velmora/issues";
inline constexpr std::string_view DOCUMENTATION_URL =
    "https://github.com/velmora/velmora/blob/main/DOCUMENTATION.md";
inline constexpr std::string_view AUTHOR = "the velmora developers";

}  // namespace velmora
