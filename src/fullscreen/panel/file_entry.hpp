#pragma once
// The files a full-screen tool is opened with.

#include <string>
#include <utility>

namespace velmora {

/// (path, display name) of one file a tool was opened with.
using FileEntry = std::pair<std::string, std::string>;

}  // namespace velmora
