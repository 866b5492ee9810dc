#pragma once
// Printing lines when queries or grep options are active, one line at a time: replacing,
// highlighting, grep filtering with context lines, the found/matched messages and the wait for
// Enter after them. Both the whole-content printer and the streamed pieces use it.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.hpp"
#include "processor/printing/emitter.hpp"
#include "service/query/ansi_line.hpp"
#include "service/query/query_engine.hpp"

namespace velmora {

class QueryLinePrinter {
  public:
    /// Throws VelmoraError for a faulty replacement template.
    QueryLinePrinter(const AppContext& ctx, Emitter& emit);
    QueryLinePrinter(const QueryLinePrinter&) = delete;
    QueryLinePrinter& operator=(const QueryLinePrinter&) = delete;

    /// Prints (or holds back, or leaves out) the line of row `row`; rows count up by one from
    /// line to line. `no_escapes`: the caller knows that the line holds no ESC byte.
    void line(std::string_view prefix, std::string_view display, std::string_view suffix,
              long long row, bool no_escapes = false);
    /// Whether any highlight query was found so far.
    bool any_hit() const { return any_hit_; }

  private:
    /// Finds the hits of a line without escape sequences as byte offsets (when no message
    /// needs character positions); whether there are any.
    bool plain_hits(std::string_view line);
    /// A hit line at `row`: the held-back context lines go out first.
    void start_hit(long long row);
    void emit_hit_free(std::string_view prefix, std::string_view display, std::string_view suffix,
                       long long row);

    Emitter& emit_;
    const ColorDic& colors_;
    bool grep_;
    bool grep_only_;
    bool no_keyword_;
    bool no_break_;
    bool more_;
    bool highlight_;
    bool byte_route_;
    long long context_lines_;
    const std::string& separator_;
    LineReplacer replacer_;
    QueryManager manager_;

    std::deque<std::string> leading_context_;
    long long last_hit_;
    bool any_hit_ = false;
    AnsiLine layout_;
    Keywords kw_;
    std::vector<std::string> errors_;
    std::string replaced_display_;
    std::string replaced_plain_;
    std::string highlighted_;
};

/// How the query printer waits for Enter after its message (reads one line from the terminal).
/// Tests replace it; the default flushes standard output first and ignores end of input and
/// undecodable answers.
std::function<void()>& wait_for_enter_hook();

}  // namespace velmora
