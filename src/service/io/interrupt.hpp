#pragma once
// Ctrl+C handling: the signal only sets a flag; long loops call `check_interrupt()` at safe points
// so that the interrupt becomes a KeyboardInterrupt failure and clean-up runs.

#include <atomic>

namespace velmora {

void install_interrupt_handler();
bool interrupt_pending();
/// Throws KeyboardInterrupt (and clears the flag) when Ctrl+C was pressed.
void check_interrupt();

}  // namespace velmora
