#include "processor/printing/piece_route.hpp"

#include <algorithm>
#include <iterator>

#include "const/argconstants.hpp"
#include "service/io/output.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

namespace {

// Options whose work is done per line, or outside the content: a piece at a time gives the same
// output as the whole file at once.
constexpr int PER_LINE_OPTIONS[] = {
    ARGS_DEBUG,
    ARGS_DEBUG_LOG,
    ARGS_LLENGTH,
    ARGS_NUMBER,
    ARGS_FILE_PREFIX,
    ARGS_FFILE_PREFIX,
    ARGS_ENDS,
    ARGS_CHR,
    ARGS_EOL,
    ARGS_BLANK,
    ARGS_ECHO,
    ARGS_STDIN,
    ARGS_ONELINE,
    ARGS_URI,
    ARGS_FILES,
    ARGS_DIRECTORIES,
    ARGS_SUM,
    ARGS_WORDCOUNT,
    ARGS_CHARCOUNT,
    ARGS_GREP,
    ARGS_GREP_ONLY,
    ARGS_NOKEYWORD,
    ARGS_NOBREAK,
    ARGS_WATCH,
    ARGS_DOTFILES,
    ARGS_PLAIN_ONLY,
    ARGS_NOCOL,
    ARGS_RECONFIGURE,
    ARGS_RECONFIGURE_IN,
    ARGS_RECONFIGURE_OUT,
    ARGS_RECONFIGURE_ERR,
    ARGS_CUT,
    ARGS_REPLACE,
    ARGS_B64D,
    ARGS_EVAL,
    ARGS_HEX,
    ARGS_DEC,
    ARGS_OCT,
    ARGS_BIN,
};

// Options that leave every line as it is.
constexpr int NEUTRAL_OPTIONS[] = {
    ARGS_DEBUG,           ARGS_DEBUG_LOG,       ARGS_ECHO,
    ARGS_STDIN,           ARGS_ONELINE,         ARGS_URI,
    ARGS_FILES,           ARGS_DIRECTORIES,     ARGS_SUM,
    ARGS_WORDCOUNT,       ARGS_CHARCOUNT,       ARGS_NOBREAK,
    ARGS_WATCH,           ARGS_DOTFILES,        ARGS_PLAIN_ONLY,
    ARGS_NOCOL,           ARGS_RECONFIGURE,     ARGS_RECONFIGURE_IN,
    ARGS_RECONFIGURE_OUT, ARGS_RECONFIGURE_ERR, ARGS_B64D,
};

// Options with which raw standard input goes out as it arrives.
constexpr int RAW_STREAM_OPTIONS[] = {
    ARGS_RAW, ARGS_B64E, ARGS_STDIN, ARGS_DEBUG, ARGS_DEBUG_LOG, ARGS_NOCOL,
};

// Options that reorder or collapse lines.
constexpr int REORDERING[] = {ARGS_REVERSE, ARGS_SQUEEZE, ARGS_SORT, ARGS_SSORT};

// Options that the query printer carries out itself, line by line.
constexpr int QUERY_PRINTER_OPTIONS[] = {
    ARGS_NUMBER, ARGS_GREP, ARGS_GREP_ONLY, ARGS_NOKEYWORD, ARGS_NOBREAK,
};

template <std::size_t N>
bool in(const int (&table)[N], int id) {
    return std::find(std::begin(table), std::end(table), id) != std::end(table);
}

template <std::size_t N>
bool only(const Arguments& args, const int (&allowed)[N]) {
    return std::all_of(args.begin(), args.end(),
                       [&](const ArgPair& p) { return in(allowed, p.id); });
}

bool is_reordering(int id) { return in(REORDERING, id); }

/// Whether the line range (trunc=) keeps the order of the lines: none, or a positive step.
/// Positions counted from the end are then known once the lines are counted.
bool range_keeps_order(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return !t[2] || *t[2] > 0;
}

}  // namespace

bool has_range(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return t[0] || t[1] || t[2];
}

bool range_goes_forward(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return (!t[0] || *t[0] >= 0) && (!t[1] || *t[1] >= 0) && (!t[2] || *t[2] > 0);
}

bool is_neutral_option(int id) { return in(NEUTRAL_OPTIONS, id); }

bool is_query_printer_option(int id) { return in(QUERY_PRINTER_OPTIONS, id); }

bool is_only_line_action(const AppContext& ctx, int id, bool with_numbers) {
    if (ctx.arg_parser && !ctx.arg_parser->file_queries.empty()) return false;
    return given_once_among(ctx.u_args, id, [with_numbers](int other) {
        return (with_numbers && other == ARGS_NUMBER) || is_neutral_option(other);
    });
}

namespace {

/// Whether the option changes no line: always, or --sf on a file that is not to be formatted.
bool leaves_lines(int id, bool unformatted) {
    return is_neutral_option(id) || (unformatted && id == ARGS_SPECIFIC_FORMATS);
}

}  // namespace

bool is_plain(const AppContext& ctx, bool unformatted) {
    if (!ctx.arg_parser->file_queries.empty()) return false;
    return std::all_of(ctx.u_args.begin(), ctx.u_args.end(), [&](const ArgPair& p) {
        return p.id == ARGS_NUMBER || leaves_lines(p.id, unformatted);
    });
}

bool prints_queries_only(const AppContext& ctx, bool unformatted) {
    return std::all_of(ctx.u_args.begin(), ctx.u_args.end(), [&](const ArgPair& p) {
        return is_query_printer_option(p.id) || leaves_lines(p.id, unformatted);
    });
}

bool prints_through_queries(const AppContext& ctx) {
    return !ctx.arg_parser->file_queries.empty() || ctx.u_args[ARGS_GREP] ||
           ctx.u_args[ARGS_GREP_ONLY];
}

bool squeezes_only(const AppContext& ctx) { return is_only_line_action(ctx, ARGS_SQUEEZE, false); }

bool peeks_only(const AppContext& ctx) {
    return ctx.const_dic.integer(DKW::PEEK_SIZE) >= 1 &&
           given_once_among(ctx.u_args, ARGS_PEEK, [](int other) {
               return is_query_printer_option(other) || is_neutral_option(other);
           });
}

namespace {

/// Whether -r is the only line action (can_reorder_lines holding).
bool reverses_only(const AppContext& ctx) {
    // -r alone reads from the end, before the numbers of the lines are known
    if (ctx.u_args[ARGS_NUMBER] || prints_through_queries(ctx)) return false;
    return std::none_of(ctx.u_args.begin(), ctx.u_args.end(), [](const ArgPair& p) {
        return is_reordering(p.id) && p.id != ARGS_REVERSE;
    });
}

/// Whether the only line actions reorder or collapse lines, each once, so that a table of line
/// views over the file prints it.
bool can_reorder_lines(const AppContext& ctx) {
    if (!is_utf8_name(ctx.arg_parser->file_encoding)) return false;
    if (has_range(*ctx.arg_parser)) return false;
    int seen[std::size(REORDERING)] = {};
    bool any = false;
    for (const ArgPair& p : ctx.u_args) {
        if (is_reordering(p.id)) {
            // each action once: a repeated -u would add a second counter to a row
            int& count = seen[std::find(std::begin(REORDERING), std::end(REORDERING), p.id) -
                              std::begin(REORDERING)];
            if (++count > 1) return false;
            any = true;
        } else if (!is_query_printer_option(p.id) && !is_neutral_option(p.id)) {
            return false;
        }
    }
    return any;
}

/// Whether the active options allow processing the input in pieces, line by line.
bool goes_line_by_line(const AppContext& ctx) {
    const ArgParser& parser = *ctx.arg_parser;
    if (squeezes_only(ctx) || peeks_only(ctx)) return !has_range(parser);
    if (!range_keeps_order(parser)) return false;
    if (!only(ctx.u_args, PER_LINE_OPTIONS)) return false;
    // grep context lines look across rows: the query printer keeps them from piece to piece,
    // the content steps taken on each piece could not
    if (ctx.u_args[ARGS_GREP] && ctx.const_dic.integer(DKW::GREP_CONTEXT_LINES) > 0)
        return !has_range(parser) && prints_queries_only(ctx, false);
    return true;
}

/// Whether --strings is the only option that changes lines (decoding that replaces bad bytes).
bool prints_runs_only(const AppContext& ctx) {
    if (!is_utf8_name(ctx.arg_parser->file_encoding) || has_range(*ctx.arg_parser)) return false;
    // dropped bytes would join the runs on both of their sides: only the replacing decoding
    // leaves the runs of the raw bytes as they are
    if (ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) || !ctx.arg_parser->file_queries.empty())
        return false;
    return given_once_among(ctx.u_args, ARGS_STRINGS, [](int other) {
        return other != ARGS_PLAIN_ONLY && is_neutral_option(other);
    });
}

/// Whether raw bytes (-B) go out as they are or as base64 text, without their printable runs.
bool raw_goes_as_read(const AppContext& ctx) {
    const Arguments& a = ctx.u_args;
    return !a[ARGS_STRINGS] && !(a[ARGS_B64E] && a[ARGS_CLIP]);
}

/// Whether the run could go in pieces if --sf turns out to leave the file as it is: no other
/// option that changes lines than those of the query printer.
bool may_go_unformatted(const AppContext& ctx) {
    if (!ctx.u_args[ARGS_SPECIFIC_FORMATS] || !is_utf8_name(ctx.arg_parser->file_encoding) ||
        has_range(*ctx.arg_parser))
        return false;
    return is_plain(ctx, true) || prints_queries_only(ctx, true);
}

}  // namespace

bool& whole_route_only() {
    static bool whole = false;
    return whole;
}

PieceRoute piece_route(const AppContext& ctx) {
    if (whole_route_only()) return PieceRoute::WHOLE;
    if (ctx.u_args[ARGS_RAW])
        return raw_goes_as_read(ctx) ? PieceRoute::RAW_BYTES : PieceRoute::WHOLE;
    if (goes_line_by_line(ctx)) return PieceRoute::LINES;
    if (may_go_unformatted(ctx)) return PieceRoute::UNFORMATTED_LINES;
    if (prints_runs_only(ctx)) return PieceRoute::PRINTABLE_RUNS;
    if (can_reorder_lines(ctx))
        return reverses_only(ctx) ? PieceRoute::BACKWARDS : PieceRoute::REORDERED;
    return PieceRoute::WHOLE;
}

PrintPlan plan_printing(const AppContext& ctx) {
    PrintPlan plan;
    plan.route = piece_route(ctx);
    plan.utf8 = is_utf8_name(ctx.arg_parser->file_encoding);
    plan.range_forward = range_goes_forward(*ctx.arg_parser);
    plan.fallback =
        ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) ? ErrorMode::IGNORE : ErrorMode::REPLACE;
    plan.strip_colors = !out().is_terminal() && ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE);
    return plan;
}

bool stdin_streams(const AppContext& ctx) {
    const Arguments& a = ctx.u_args;
    // Standard input is kept as a file where a step needs one: files written from it, the
    // first line only, reports over the inputs, the widths of line numbers and line lengths
    // (they follow the line count, known only at the end), watching and decoding base64 into a
    // file. Raw bytes need no lines: they, or their base64 text, go out as they arrive.
    if (!a[ARGS_STDIN] || a[ARGS_ONELINE] || !ctx.unknown_files.empty()) return false;
    if (a[ARGS_RAW]) return only(a, RAW_STREAM_OPTIONS);
    for (int id : {ARGS_NUMBER, ARGS_LLENGTH, ARGS_SUM, ARGS_WORDCOUNT, ARGS_CHARCOUNT, ARGS_FILES,
                   ARGS_WATCH, ARGS_B64D}) {
        if (a[id]) return false;
    }
    // a range counted from the end would need the whole input first; text that the file's
    // encoding cannot hold fails when standard input is written into its file, so other
    // encodings keep that file
    if (!range_goes_forward(*ctx.arg_parser) || !is_utf8_name(ctx.arg_parser->file_encoding))
        return false;
    const PieceRoute route = piece_route(ctx);
    return route == PieceRoute::LINES || route == PieceRoute::PRINTABLE_RUNS;
}

}  // namespace velmora
