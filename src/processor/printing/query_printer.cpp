/*
 * Prints one line at a time under the query options. line() applies the replacement queries, finds
 * the highlight queries' hits, and then prints only the hit texts (-G), holds back or drops a
 * hit-free line, or prints the highlighted hit line followed by found/matched messages and a wait
 * for Enter. Lines without escape sequences take a byte-offset route when nothing needs character
 * positions. Context lines rest on last_hit_ and the leading_context_ queue, so the rows passed in
 * must count up by one.
 */
#include "processor/printing/query_printer.hpp"

#include <algorithm>
#include <cstring>

#include "const/argconstants.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// Flushing first shows the hit line and its messages before the read blocks.
void default_wait_for_enter() {
    out().flush();
    try {
        (void)IoHelper::read_terminal_line();
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const VelmoraError&) {
        // an undecodable answer just continues
    }
}

// "'text' start-end" entries joined by ") (".
std::string message_entries(const std::vector<QueryHit>& hits) {
    // Hits "ab" at 0-2 and "cd" at 5-7 give 'ab' 0-2) ('cd' 5-7; the caller adds the outer
    // parentheses.
    std::string text;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i > 0) text += ") (";
        text += '\'';
        text.append(hits[i].text);
        text += "' ";
        text += std::to_string(hits[i].interval.start);
        text += '-';
        text += std::to_string(hits[i].interval.end);
    }
    return text;
}

// The -G line: the hit texts in their colors, ordered by start (found before matched at equal
// starts), joined by the separator setting.
std::string grep_only_text(const Keywords& kw, std::string_view plain, const ColorDic& colors,
                           const std::string& separator) {
    struct Piece {
        std::size_t start;
        std::size_t end;
        bool found;
    };
    std::vector<Piece> pieces;
    pieces.reserve(kw.found.size() + kw.matched.size());
    for (const QueryHit& h : kw.found) pieces.push_back({h.interval.start, h.interval.end, true});
    for (const QueryHit& h : kw.matched)
        pieces.push_back({h.interval.start, h.interval.end, false});
    // stable_sort keeps the found pieces, pushed first, ahead of matched ones with the same start.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });
    utf8::PositionCursor cursor(plain);
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += separator;
        const Piece& p = pieces[i];
        // Hit positions count characters; the cursor turns them into byte offsets, and max keeps
        // the length from wrapping if the end maps before the start.
        std::size_t bs = cursor.to_byte(p.start);
        std::size_t be = std::max(cursor.to_byte(p.end), bs);
        text += colors[p.found ? CKW::FOUND : CKW::MATCHED];
        text.append(plain.substr(bs, be - bs));
        text += colors[p.found ? CKW::RESET_FOUND : CKW::RESET_MATCHED];
    }
    return text;
}

void report_pattern_errors(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) logger.error("re.error: " + e);
}

const std::vector<Query>& queries_of(const AppContext& ctx) {
    static const std::vector<Query> none;
    return ctx.arg_parser ? ctx.arg_parser->file_queries : none;
}

const std::vector<std::string>& replacements_of(const AppContext& ctx) {
    static const std::vector<std::string> none;
    return ctx.arg_parser ? ctx.arg_parser->file_queries_replacement : none;
}

/// The queries after the replaced ones: the ones that highlight.
std::vector<Query> highlight_queries(const AppContext& ctx) {
    const std::vector<Query>& queries = queries_of(ctx);
    // The first queries, one per replacement string, are the replacing ones: with 3 queries and 1
    // replacement, queries 2 and 3 highlight.
    const std::size_t replaced = std::min(replacements_of(ctx).size(), queries.size());
    return {queries.begin() + static_cast<std::ptrdiff_t>(replaced), queries.end()};
}

}  // namespace

// context_lines_ is clamped at 0 and last_hit_ starts at -context_lines_ - 1, so row 0 never
// counts as trailing context: with 2 context lines, 0 - (-3) = 3, which is more than 2.
QueryLinePrinter::QueryLinePrinter(const AppContext& ctx, Emitter& emit)
    : emit_(emit),
      colors_(ctx.color_dic),
      grep_(ctx.u_args[ARGS_GREP]),
      grep_only_(ctx.u_args[ARGS_GREP_ONLY]),
      no_keyword_(ctx.u_args[ARGS_NOKEYWORD]),
      no_break_(ctx.u_args[ARGS_NOBREAK]),
      more_(ctx.u_args[ARGS_MORE]),
      highlight_(!ctx.colors_off()),
      context_lines_(std::max(0LL, ctx.const_dic.integer(DKW::GREP_CONTEXT_LINES))),
      separator_(ctx.const_dic.text(DKW::GREP_QUERY_SEPARATOR)),
      replacer_(queries_of(ctx), replacements_of(ctx)),
      manager_(highlight_queries(ctx)),
      last_hit_(-context_lines_ - 1) {
    // Byte offsets serve when the hits only become colors in the line: no -G line and no
    // found/matched message, which tell character positions.
    byte_route_ = replacer_.empty() && !grep_only_ && (grep_ || no_break_ || no_keyword_) &&
                  manager_.finds_bytes();
}

bool QueryLinePrinter::plain_hits(std::string_view line) {
    manager_.find_keyword_bytes(line, kw_);
    report_pattern_errors(kw_.errors);
    if (!kw_.has_hits()) return false;
    any_hit_ = true;
    return true;
}

void QueryLinePrinter::emit_hit_free(std::string_view prefix, std::string_view display,
                                     std::string_view suffix, long long row) {
    // With 2 context lines and a hit at row 10, rows 11 and 12 print and row 13 is queued as
    // possible leading context; with no context lines a held-back line is dropped.
    if (!grep_ || row - last_hit_ <= context_lines_) {
        emit_.line(prefix, display, suffix);
    } else if (context_lines_ > 0) {
        std::string text;
        text.reserve(prefix.size() + display.size() + suffix.size());
        text.append(prefix).append(display).append(suffix);
        leading_context_.push_back(std::move(text));
        // The queue keeps only the last context_lines_ lines before the next hit.
        if (static_cast<long long>(leading_context_.size()) > context_lines_)
            leading_context_.pop_front();
    }
}

void QueryLinePrinter::start_hit(long long row) {
    // Moving last_hit_ makes the following lines count as trailing context of this hit.
    for (const std::string& text : leading_context_) emit_.line(text);
    leading_context_.clear();
    last_hit_ = row;
}

void QueryLinePrinter::line(std::string_view prefix, std::string_view display,
                            std::string_view suffix, long long row, bool no_escapes) {
    if (byte_route_ &&
        (no_escapes || std::memchr(display.data(), '\x1b', display.size()) == nullptr)) {
        if (!plain_hits(display)) {
            emit_hit_free(prefix, display, suffix, row);
            return;
        }
        start_hit(row);
        // With no_keyword_ the hit line is left out, but start_hit has already flushed the
        // held-back lines and moved last_hit_.
        if (no_keyword_) return;
        if (highlight_) {
            // highlighted_ is reused from line to line, so display points into it only until the
            // next call.
            highlight_plain_bytes(display, kw_.marks, colors_, highlighted_);
            display = highlighted_;
        }
        emit_.line(prefix, display, suffix);
        return;
    }

    errors_.clear();
    std::string_view plain;
    if (!replacer_.empty() &&
        replacer_.apply(display, colors_, replaced_display_, replaced_plain_, &errors_)) {
        display = replaced_display_;
        layout_.assign(display);
        plain = replaced_plain_;
    } else {
        layout_.assign(display);
        plain = layout_.plain();
    }

    manager_.find_keywords(plain, kw_);
    // Replacement errors are logged before search errors, and again for each line that raises
    // them.
    report_pattern_errors(errors_);
    report_pattern_errors(kw_.errors);
    const bool hits = kw_.has_hits();
    any_hit_ = any_hit_ || hits;

    // The -G line has no suffix, and hit-free lines give nothing, so neither context lines nor
    // messages apply to it.
    if (grep_only_) {
        if (hits) emit_.line(prefix, grep_only_text(kw_, plain, colors_, separator_));
        return;
    }
    if (!hits) {
        emit_hit_free(prefix, display, suffix, row);
        return;
    }
    start_hit(row);
    if (no_keyword_) return;

    if (highlight_) {
        emit_.line(prefix, highlight_line(layout_, kw_.marks, colors_), suffix);
    } else {
        emit_.line(prefix, display, suffix);
    }
    // grep_ and no_break_ print the hit line alone, without messages or a wait.
    if (grep_ || no_break_) return;

    bool message = false;
    if (!kw_.found.empty()) {
        emit_.line(colors_[CKW::FOUND_MESSAGE] + "---------- Found:   (" +
                   message_entries(kw_.found) + ") ----------" + colors_[CKW::RESET_ALL]);
        message = true;
    }
    if (!kw_.matched.empty()) {
        emit_.line(colors_[CKW::MATCHED_MESSAGE] + "---------- Matched: (" +
                   message_entries(kw_.matched) + ") ----------" + colors_[CKW::RESET_ALL]);
        message = true;
    }
    if (message && !more_) wait_for_enter_hook()();
}

// The function-local static is built once, so a function assigned through the returned reference
// stays in force for later calls.
std::function<void()>& wait_for_enter_hook() {
    static std::function<void()> hook = default_wait_for_enter;
    return hook;
}

}  // namespace velmora
