#pragma once
// Compares the running version with the newest published one and says what kind of update is
// available: a stable release or a pre-release, and whether it changes more than the last part.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

inline constexpr int STATUS_UP_TO_DATE = 0;
/// A newer stable release that differs only in the last version part.
inline constexpr int STATUS_STABLE_RELEASE_AVAILABLE = 1;
/// A newer stable release that differs in an earlier part.
inline constexpr int STATUS_UNSAFE_STABLE_RELEASE_AVAILABLE = -1;
/// A newer pre-release that differs only in the last version part.
inline constexpr int STATUS_PRE_RELEASE_AVAILABLE = 2;
/// A newer pre-release that differs in an earlier part.
inline constexpr int STATUS_UNSAFE_PRE_RELEASE_AVAILABLE = -2;

/// Both versions split at "." into parts of one common width (left-filled with "0") and the
/// shorter list extended with all-zero parts, so that the lists pair up.
std::pair<std::vector<std::string>, std::vector<std::string>> gen_version_tuples(
    std::string_view a, std::string_view b);

/// One of the STATUS_ codes for `current` against `latest` (each may start with one "v").
int new_version_available(std::string_view current, std::string_view latest);

}  // namespace velmora
