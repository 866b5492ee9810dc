/*
 * Handles ^B: it saves the view and stops the process. It also tells whether a working file
 * changed while the view was away.
 */
#include "fullscreen/background/background.hpp"

#include <csignal>
#include <filesystem>

#include "service/report/file_stats.hpp"

namespace velmora {

bool send_to_background(Screen& screen, const ViewRecord& record) {
    if (!save_view_state(record)) return false;
    screen.suspend();
    ::raise(SIGSTOP);
    // Runs only once the shell continues the stopped process.
    screen.resume();
    screen.clear();
    return true;
}

bool modified_since_background(const std::string& path, double state_time) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    return state_time < get_file_mtime(path);
}

}  // namespace velmora
