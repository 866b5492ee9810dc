#pragma once
// Ctrl+C, SIGTERM and SIGHUP: the signal only sets a flag; long loops call `check_interrupt()` at
// safe points so that the signal becomes an exception and clean-up runs (temporary files are
// removed) before the process ends.

#include <atomic>

namespace velmora {

void install_interrupt_handler();
bool interrupt_pending();
/// The number of the SIGTERM or SIGHUP that arrived, or 0.
int termination_signal();
/// Throws TerminationSignal when SIGTERM or SIGHUP arrived (again at every later call), else
/// KeyboardInterrupt (clearing the flag) when Ctrl+C was pressed.
void check_interrupt();
/// The number of the SIGTERM or SIGHUP that arrived, or 0.
int termination_signal();
/// Throws TerminationSignal when SIGTERM or SIGHUP arrived; Ctrl+C waits for the next safe point.
void check_termination();

}  // namespace velmora
