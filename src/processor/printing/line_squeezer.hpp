#pragma once
// -u over lines that arrive in order: equal neighbours collapse into the first, which carries the
// "[xN]" counter of how many there were.

#include <string>
#include <string_view>

#include "app_context.hpp"
#include "service/io/output.hpp"

namespace velmora {

/// What -u appends to a line that stands for `repeats` (2 or more) equal lines: " ", `color`,
/// "[x{repeats}]" and `reset`.
std::string squeeze_counter(long long repeats, const std::string& color, const std::string& reset);

/// -u over a stream of lines: equal neighbours collapse into the first, with its "[xN]" counter.
class LineSqueezer {
  public:
    explicit LineSqueezer(const AppContext& ctx);
    /// Takes the lines of a run of whole lines.
    void feed(std::string_view text, bool other_line_ends);
    /// Prints the last line held back.
    void finish();

  private:
    void take(std::string_view line);

    bool counters_;
    const std::string& color_;
    const std::string& reset_;
    std::string last_;
    long long repeats_ = 0;
};

/// Writes `line`, its counter when it stands for `repeats` (2 or more) lines, and a line end.
void write_counted_line(OutputStream& output, std::string_view line, long long repeats,
                        const std::string& color, const std::string& reset);

}  // namespace velmora
