#pragma once
// -p over a stream of lines: the first `peek_size` lines go out as they come, the last ones are
// held in a ring, and at the end the separator with the number of lines left out stands between
// them. Memory is the held lines, whatever the size of the file.

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "app_context.hpp"
#include "processor/printing/query_printer.hpp"

namespace velmora {

class PeekPrinter {
  public:
    /// `queries`: the query printer that prints the kept lines, or none.
    PeekPrinter(const AppContext& ctx, QueryLinePrinter* queries);
    /// Takes the next line and the prefix it is printed with.
    void line(std::string_view prefix, std::string_view text);
    /// Prints the separator, when lines were left out, and the last lines.
    void finish();

  private:
    /// Prints a kept line, the `row`-th of those printed.
    void print(std::string_view prefix, std::string_view text, long long row);

    const ColorDic& colors_;
    QueryLinePrinter* queries_;
    bool separator_;  // grep leaves the separator out
    long long peek_size_;
    long long count_ = 0;
    std::string first_prefix_;
    std::deque<std::pair<std::string, std::size_t>> last_;  // the latest lines after the first
                                                            // ones: prefix and line, prefix length
};

}  // namespace velmora
