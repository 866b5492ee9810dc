#pragma once
// The two program entries and the top-level failure handler.

namespace velmora {

/// `vlx`: returns the process exit status.
int entry_point(int argc, char** argv);
/// `vlxs`: returns the process exit status.
int repl_entry_point(int argc, char** argv);

}  // namespace velmora
