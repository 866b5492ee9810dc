#pragma once
// The update notice after the help and the version text: the package index is asked for the
// newest published version, and a notice is logged when a newer release or pre-release exists.
// Every failure (no network, a time-out, an unreadable document) is silent.
//
// The index address is a build-time constant (VELMORA_UPDATE_URL_DEFAULT) that the environment
// variable VELMORA_UPDATE_URL overrides at run time; "off" or an empty value switches the check
// off. The test suite runs with the check off unless a test points it at its own local server.

#include <optional>
#include <string>
#include <string_view>

#include "const/environment.hpp"

namespace velmora {

inline constexpr std::string_view CHANGELOG_URL =
    "https://github.com/velmora/velmora/blob/main/CHANGELOG.md";

/// The address of the package's metadata document, or nothing when the check is switched off.
std::optional<std::string> update_metadata_url(std::string_view package);

/// The newest version a metadata document names: "info" -> "version", or, when that equals
/// `current`, the release whose first file was uploaded last (if it differs). "0.0.0" when the
/// document does not tell.
std::string latest_version_from_metadata(std::string_view document, std::string_view current);

/// Logs the update notice for `package` running `current_version`, if a newer version exists.
void print_update_information(std::string_view package, std::string_view current_version);

}  // namespace velmora
