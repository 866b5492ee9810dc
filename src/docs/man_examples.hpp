#pragma once
// The command lines of the manuals' EXAMPLES sections. Those that print without a terminal are
// run by the documentation test in a folder holding the files they name, so that every example
// keeps working as shown.

#include <string_view>
#include <vector>

namespace velmora {

struct ManExample {
    std::string_view command;  ///< as typed in a POSIX shell
    std::string_view meaning;
    bool prints;  ///< runs without a terminal and prints something (the test runs it)
};

/// The examples of vlx(1), in the order the page shows them.
const std::vector<ManExample>& vlx_examples();
/// The examples of vlxs(1) after the session below.
const std::vector<ManExample>& vlxs_examples();
/// A short vlxs session as the terminal shows it, one line per entry.
const std::vector<std::string_view>& vlxs_session();

}  // namespace velmora
