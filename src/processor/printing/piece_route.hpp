#pragma once
// Which way an input is printed is decided by the run's option set, never by its size: line by
// line a piece at a time, as printable runs, as raw bytes, reordered through a table of line
// views, or whole where a step needs every line at once (reordering mixed with other line
// actions, grep context lines, formatting, a range that steps backwards). The route and what the
// printers need to know besides (the encoding, the range's direction, the fallback decoding,
// whether colors are stripped) are decided once per file as a PrintPlan, which the printers only
// read.

#include "app_context.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

enum class PieceRoute {
    LINES,              ///< line by line, a piece of whole lines at a time
    UNFORMATTED_LINES,  ///< as LINES, once --sf is found to leave the file as it is
    PRINTABLE_RUNS,     ///< --strings: the printable runs of the bytes
    RAW_BYTES,          ///< -B: the bytes as they are, or their base64 text
    REORDERED,          ///< -r, -u, --sort, --sortl: a table of line views over the file
    BACKWARDS,          ///< -r alone: read from the end
    WHOLE,              ///< the whole content at once
};

/// The route the run's option set takes for files.
PieceRoute piece_route(const AppContext& ctx);
/// While set, every input takes the whole-content route: the reference that the other routes
/// must equal byte for byte (tests and the routes' differential fuzzer set it; the program never
/// does).
bool& whole_route_only();

/// What is decided once for a file before it is printed; the printers only read it.
struct PrintPlan {
    PieceRoute route = PieceRoute::WHOLE;
    /// The run's file encoding is UTF-8.
    bool utf8 = true;
    /// The line range can be taken piece by piece (range_goes_forward).
    bool range_forward = true;
    /// How bytes that are not UTF-8 are decoded once a file turned out not to be.
    ErrorMode fallback = ErrorMode::REPLACE;
    /// The output loses its colors: it goes to a pipe and the settings say so.
    bool strip_colors = false;
};

/// The plan for the next file of the run.
PrintPlan plan_printing(const AppContext& ctx);
/// Whether standard input is printed as it arrives, without a file standing for it.
bool stdin_streams(const AppContext& ctx);

/// Whether the option leaves every line as it is (debug output, sources, reports and the like).
bool is_neutral_option(int id);
/// Whether the query printer carries the option out itself, line by line (line numbers, grep).
bool is_query_printer_option(int id);
/// Whether option `id` is given exactly once and every other option given passes `allowed`.
template <typename Allowed>
bool given_once_among(const Arguments& args, int id, Allowed&& allowed) {
    int given = 0;
    for (const ArgPair& p : args) {
        if (p.id == id) {
            ++given;
        } else if (!allowed(p.id)) {
            return false;
        }
    }
    return given == 1;
}
/// Whether `id` is given once and is the only option that changes lines (line numbers apart,
/// when `with_numbers`), and no query is given.
bool is_only_line_action(const AppContext& ctx, int id, bool with_numbers);
/// Whether a line range (trunc=) is given.
bool has_range(const ArgParser& parser);
/// Whether the line range can be taken piece by piece: none, or one counted from the start with
/// a positive step. Positions from the end need the line count first.
bool range_goes_forward(const ArgParser& parser);
/// Whether every line of the run prints exactly as read, apart from a line number.
/// `unformatted`: --sf was found to leave the file as it is.
bool is_plain(const AppContext& ctx, bool unformatted);
/// Whether the lines can go straight to the query printer, without a content buffer.
bool prints_queries_only(const AppContext& ctx, bool unformatted);
/// Whether the output goes through the query printer: queries or grep are given.
bool prints_through_queries(const AppContext& ctx);

/// Whether -u (once) is the only line action and no query is given: lines then collapse while
/// the file is read in pieces.
bool squeezes_only(const AppContext& ctx);
/// Whether -p (with a peek size of at least one) is the only option that changes the lines,
/// apart from line numbers; queries and grep may print the lines it keeps.
bool peeks_only(const AppContext& ctx);

}  // namespace velmora
