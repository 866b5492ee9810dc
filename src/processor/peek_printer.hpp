#pragma once
// -p over a stream of lines: the first `peek_size` lines go out as they come, the last ones are
// held in a ring, and at the end the separator with the number of lines left out stands between
// them. Memory is the held lines, whatever the size of the file.

#include <deque>
#include <string>
#include <string_view>

#include "domain/app_context.hpp"

namespace velmora {

/// Whether -p (with a peek size of at least one) is the only option that changes the lines,
/// apart from line numbers.
bool peeks_only(const AppContext& ctx);

class PeekPrinter {
  public:
    explicit PeekPrinter(const AppContext& ctx);
    /// Takes the next line and the prefix it is printed with.
    void line(std::string_view prefix, std::string_view text);
    /// Prints the separator, when lines were left out, and the last lines.
    void finish();

  private:
    const ColorDic& colors_;
    long long peek_size_;
    long long count_ = 0;
    std::string first_prefix_;
    std::deque<std::string> last_;  // prefix and line of the latest lines after the first ones
};

}  // namespace velmora
