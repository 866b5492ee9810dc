#pragma once
// The program entries (vlx and vlxs, one executable under two names) and the top-level failure
// handler.

namespace velmora {

/// `vlx`: returns the process exit status.
int entry_point(int argc, char** argv);
/// `vlxs`: returns the process exit status.
int repl_entry_point(int argc, char** argv);
/// Whether a program started under this name (argv[0]) is the interactive shell: its last path
/// component is "vlxs".
bool is_repl_name(const char* argv0);
/// The one program behind both names: `vlxs` (a link to `vlx`) is the interactive shell,
/// every other name `vlx`.
int program_entry_point(int argc, char** argv);

}  // namespace velmora
