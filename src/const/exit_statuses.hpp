#pragma once
// The exit statuses of both programs, as the entry point and the top-level failure handler
// produce them; the manual lists this table.

#include <string_view>
#include <vector>

namespace velmora {

struct ExitStatusRow {
    std::string_view status;
    std::string_view situation;
    bool on_vlx = true;   ///< listed in the manual of vlx
    bool on_repl = true;  ///< listed in the manual of vlxs
};

const std::vector<ExitStatusRow>& exit_statuses();

}  // namespace velmora
