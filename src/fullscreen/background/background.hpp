#pragma once
// ^B in the full-screen tools: the view is saved to the state file, the terminal is given back
// and the process stops itself until the shell continues it; the saved state can also be
// resumed later with `vlx fg`, in this process or another.

#include "fullscreen/terminal/screen.hpp"
#include "persistence/view_state.hpp"

namespace velmora {

/// What the error line shows when the view could not be saved.
inline constexpr const char* BACKGROUND_FAILED = "Error saving view state for backgrounding!";

/// Saves `record`, then stops the process with the terminal restored; when the process is
/// continued the screen is set up again and cleared for a redraw. False when the state could not
/// be saved: the process was not stopped.
bool send_to_background(Screen& screen, const ViewRecord& record);

/// Whether a working file changed after the state was saved at `state_time` (a file that is gone
/// counts as changed).
bool modified_since_background(const std::string& path, double state_time);

}  // namespace velmora
