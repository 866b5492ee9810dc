#pragma once
// `vlx fg`: the view last sent to the background, recreated from the state file and continued.

namespace velmora {

/// Loads the state file and continues the view it holds; a state that cannot be loaded is
/// reported on standard error and nothing opens.
void resume_background_view();

}  // namespace velmora
