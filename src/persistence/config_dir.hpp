#pragma once
// The program's per-user configuration directory.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

/// The configuration directory joined with `components`. Its root, chosen afresh on every call:
/// VELMORA_CONFIG_DIR when set and not empty (a leading "~" expanded), else the platform's
/// location (XDG_CONFIG_HOME when set and not empty, else ~/.config); then "velmora".
/// With `ensure_dir`, first creates the returned path (or, when its last component has a file
/// name extension, its parent) with all missing parents. Throws VelmoraError (kind "OSError")
/// when that fails.
std::filesystem::path xdg_config(const std::vector<std::string>& components = {},
                                 bool ensure_dir = false);

/// The user's home directory: HOME when set and not empty, else the password database.
std::filesystem::path home_directory();

/// Expands a leading "~" or "~user" like a shell; other paths are returned unchanged.
std::string expand_user(const std::string& path);

}  // namespace velmora
