#pragma once
// The terminal database on its own, apart from the screen: its header defines a macro for every
// capability name (bell, lines, columns ...), which must not meet the rest of the back end.

namespace velmora {

/// Whether the terminal database has a description of `name`. The lookup keeps no memory, where
/// a newterm that fails to find the description keeps some for good.
bool terminal_is_known(const char* name);

}  // namespace velmora
