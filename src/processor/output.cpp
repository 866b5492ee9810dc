/*
 * Prints a file's prepared rows (prefix, line, suffix) to standard output, or into a pager buffer
 * with -M, applying replacement queries, keyword search, grep with context lines, grep-only output
 * and the found/matched messages. print_file is the main path and hands off to print_plain when no
 * query, grep or grep-only is active. Both insert the peek separator before the middle row through
 * print_excluded_by_peek, whose three lines come from peek_separator. print_raw_view_lines prints
 * a line source, keeping only the first and last peek-size lines with -p. After each message block
 * the run pauses through the replaceable wait_for_enter_hook.
 */
#include "processor/output.hpp"

#include <algorithm>
#include <deque>

#include "const/argconstants.hpp"
#include "service/ansi_line.hpp"
#include "service/helper/interrupt.hpp"
#include "service/helper/io_helper.hpp"
#include "service/helper/logger.hpp"
#include "service/helper/output.hpp"
#include "service/helper/utf8.hpp"
#include "service/query_engine.hpp"

namespace velmora {

namespace {

// Emitting a text means one line in the pager buffer with -M, else the text and a line end on
// standard output. Lines are written in pieces so that the plain path builds no strings.
class Emitter {
  public:
    // A null buffer means lines go straight to standard output.
    explicit Emitter(std::vector<std::string>* more_buffer) : more_(more_buffer) {}

    // The buffer entry gets no line end, since each vector element already stands for one line.
    void line(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        if (more_ != nullptr) {
            std::string text;
            text.reserve(a.size() + b.size() + c.size());
            text.append(a).append(b).append(c);
            more_->push_back(std::move(text));
            return;
        }
        OutputStream& o = out();
        o.write(a);
        o.write(b);
        o.write(c);
        o.put('\n');
    }

  private:
    std::vector<std::string>* more_;
};

void print_line(std::string_view text) {
    out().write(text);
    out().put('\n');
}

std::string number_text(long long value) { return std::to_string(value); }

// "'text' start-end" entries joined by ") (".
std::string message_entries(const std::vector<QueryHit>& hits) {
    std::string text;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i > 0) text += ") (";
        text += '\'';
        text.append(hits[i].text);
        text += "' ";
        text += number_text(static_cast<long long>(hits[i].interval.start));
        text += '-';
        text += number_text(static_cast<long long>(hits[i].interval.end));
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
    // Found hits are pushed before matched ones, so the stable sort keeps found first when two
    // starts are equal.
    pieces.reserve(kw.found.size() + kw.matched.size());
    for (const QueryHit& h : kw.found) pieces.push_back({h.interval.start, h.interval.end, true});
    for (const QueryHit& h : kw.matched)
        pieces.push_back({h.interval.start, h.interval.end, false});
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });
    utf8::PositionCursor cursor(plain);
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += separator;
        const Piece& p = pieces[i];
        // Hit intervals count characters, so the cursor turns them into byte offsets within the
        // plain text.
        std::size_t bs = cursor.to_byte(p.start);
        // Clamping to the start keeps the length from going negative if the end maps before it.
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

void default_wait_for_enter() {
    out().flush();
    // The flush above makes pending output visible before the read blocks; an interrupt is passed
    // on to stop the run, while any other VelmoraError from reading ends the wait.
    try {
        (void)IoHelper::read_terminal_line();
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const VelmoraError&) {
        // an undecodable answer just continues
    }
}

bool print_plain(const AppContext& ctx, Emitter& emit, long long excluded_by_peek) {
    const ContentBuffer& c = ctx.content;
    // The separator goes before the middle row: with 7 rows it comes before index 3.
    const std::size_t middle = c.size() / 2;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i == middle) print_excluded_by_peek(ctx, excluded_by_peek);
        emit.line(c.prefixes[i], c.lines[i], c.suffixes[i]);
    }
    // No query runs here, so there is never a hit to report.
    return false;
}

}  // namespace

std::function<void()>& wait_for_enter_hook() {
    // Built once; callers invoke wait_for_enter_hook()(), so assigning a new function changes
    // every later pause.
    static std::function<void()> hook = default_wait_for_enter;
    return hook;
}

std::string peek_separator(const ColorDic& colors, long long prefix_length, long long count) {
    const std::string count_text = number_text(count);
    // The colon is centred over the count: for 12345, d is 2, and the colon at offset d+1 = 3 sits
    // over the middle digit of "(12345)".
    const long long d = (static_cast<long long>(count_text.size()) - 1) / 2;
    // With a visible prefix width of 4 and d of 2 the indent is 12; it never drops below 0.
    const long long indent_width = std::max(0LL, prefix_length - d + 10);
    const std::string indent(static_cast<std::size_t>(indent_width), ' ');
    const std::string& color = colors[CKW::NUMBER];
    const std::string& reset = colors[CKW::RESET_ALL];
    std::string colon_line =
        indent + std::string(static_cast<std::size_t>(d), ' ') + " " + color + ":" + reset;
    std::string text;
    text += colon_line + "\n";
    text += indent + color + "(" + count_text + ")" + reset + "\n";
    text += colon_line + "\n";
    return text;
}

void print_excluded_by_peek(const AppContext& ctx, long long excluded_by_peek) {
    const long long peek_size = ctx.const_dic.integer(DKW::PEEK_SIZE);
    const long long rows = static_cast<long long>(ctx.content.size());
    // Nothing to show when no row was left out or the held rows fit within one peek size.
    if (excluded_by_peek <= 0 || rows <= peek_size) return;
    const Arguments& a = ctx.u_args;
    if (a[ARGS_GREP] || a[ARGS_GREP_ONLY] || a[ARGS_NOKEYWORD] || a[ARGS_MORE]) return;
    const std::string& first_prefix = ctx.content.prefixes.front();
    // The width counts visible characters of the first prefix, with ANSI codes removed, so the
    // separator lines up with the printed text.
    const long long prefix_length =
        static_cast<long long>(utf8::char_count(remove_ansi_codes_from_line(first_prefix)));
    // Example: 90 excluded, peek size 5 and 10 held rows give a count of 90.
    const long long count = excluded_by_peek + 2 * peek_size - rows;
    out().write(peek_separator(ctx.color_dic, prefix_length, count));
}

bool print_file(AppContext& ctx, std::vector<std::string>* more_buffer,
                long long excluded_by_peek) {
    const ContentBuffer& content = ctx.content;
    // An empty content prints nothing and reports no hit.
    if (content.empty()) return false;
    Emitter emit(more_buffer);
    const Arguments& a = ctx.u_args;
    const bool grep = a[ARGS_GREP];
    const bool grep_only = a[ARGS_GREP_ONLY];
    const std::vector<Query> no_queries;
    const std::vector<std::string> no_replacements;
    const std::vector<Query>& queries = ctx.arg_parser ? ctx.arg_parser->file_queries : no_queries;
    const std::vector<std::string>& replacements =
        ctx.arg_parser ? ctx.arg_parser->file_queries_replacement : no_replacements;
    if (queries.empty() && !grep && !grep_only) return print_plain(ctx, emit, excluded_by_peek);

    const bool no_keyword = a[ARGS_NOKEYWORD];
    const bool no_break = a[ARGS_NOBREAK];
    const bool more = a[ARGS_MORE];
    const bool highlight = !a[ARGS_NOCOL];
    const ColorDic& colors = ctx.color_dic;
    // A negative setting means no context lines.
    const long long context_lines = std::max(0LL, ctx.const_dic.integer(DKW::GREP_CONTEXT_LINES));
    const std::string& separator = ctx.const_dic.text(DKW::GREP_QUERY_SEPARATOR);

    // The first queries are paired with replacements and only rewrite lines; the rest search. With
    // 3 queries and 1 replacement, query 0 replaces and queries 1 and 2 go to the manager.
    const std::size_t replaced = std::min(replacements.size(), queries.size());
    LineReplacer replacer(queries, replacements);
    QueryManager manager(
        std::vector<Query>(queries.begin() + static_cast<std::ptrdiff_t>(replaced), queries.end()));

    std::deque<std::string> leading_context;
    // Starting this far back puts row 0 outside trailing context: with 2 context lines, last_hit
    // is -3 and 0 - (-3) = 3 > 2.
    long long last_hit = -context_lines - 1;
    bool any_hit = false;
    const std::size_t middle = content.size() / 2;

    AnsiLine layout;
    Keywords kw;
    std::vector<std::string> errors;
    std::string replaced_display;
    std::string replaced_plain;

    for (std::size_t i = 0; i < content.size(); ++i) {
        check_interrupt();
        if (i == middle) print_excluded_by_peek(ctx, excluded_by_peek);
        const std::string& prefix = content.prefixes[i];
        const std::string& suffix = content.suffixes[i];
        const long long row = static_cast<long long>(i);

        errors.clear();
        std::string_view display = content.lines[i];
        std::string_view plain;
        // When a replacement changes the line, the layout and plain text come from the rewritten
        // line; otherwise the plain text is the layout's ANSI-free form.
        if (!replacer.empty() &&
            replacer.apply(display, colors, replaced_display, replaced_plain, &errors)) {
            display = replaced_display;
            layout.assign(display);
            plain = replaced_plain;
        } else {
            layout.assign(display);
            plain = layout.plain();
        }

        manager.find_keywords(plain, kw);
        // Pattern errors are logged per row, replacement errors before search errors.
        report_pattern_errors(errors);
        report_pattern_errors(kw.errors);
        const bool hits = kw.has_hits();
        any_hit = any_hit || hits;

        // Grep-only prints hit rows alone, with the prefix but without the suffix, and never
        // context or messages.
        if (grep_only) {
            if (hits) {
                std::string text = grep_only_text(kw, plain, colors, separator);
                emit.line(prefix, text);
            }
            continue;
        }
        if (!hits) {
            // Without grep every row prints; with grep a non-hit row prints as trailing context
            // when it lies within context_lines rows after the last hit. Example with 2: a hit at
            // row 10 prints rows 11 and 12, and row 13 is held.
            if (!grep || row - last_hit <= context_lines) {
                emit.line(prefix, display, suffix);
            } else if (context_lines > 0) {
                std::string text;
                text.reserve(prefix.size() + display.size() + suffix.size());
                text.append(prefix).append(display).append(suffix);
                // Held rows form a ring of the latest context_lines rows, printed as leading
                // context before the next hit.
                leading_context.push_back(std::move(text));
                if (static_cast<long long>(leading_context.size()) > context_lines)
                    leading_context.pop_front();
            }
            continue;
        }
        for (const std::string& text : leading_context) emit.line(text);
        leading_context.clear();
        // The hit position is updated even when ARGS_NOKEYWORD then hides the hit row itself, so
        // its neighbours still print as context.
        last_hit = row;
        if (no_keyword) continue;

        if (highlight) {
            std::string highlighted = highlight_line(layout, kw.marks, colors);
            emit.line(prefix, highlighted, suffix);
        } else {
            emit.line(prefix, display, suffix);
        }
        // Messages appear only when neither grep nor ARGS_NOBREAK is set.
        if (grep || no_break) continue;

        bool message = false;
        if (!kw.found.empty()) {
            emit.line(colors[CKW::FOUND_MESSAGE] + "---------- Found:   (" +
                      message_entries(kw.found) + ") ----------" + colors[CKW::RESET_ALL]);
            message = true;
        }
        if (!kw.matched.empty()) {
            emit.line(colors[CKW::MATCHED_MESSAGE] + "---------- Matched: (" +
                      message_entries(kw.matched) + ") ----------" + colors[CKW::RESET_ALL]);
            message = true;
        }
        // No pause while filling the pager buffer, and none for a row without messages.
        if (message && !more) wait_for_enter_hook()();
    }
    return any_hit;
}

void print_raw_view_lines(const AppContext& ctx, std::string_view display_name,
                          std::string_view first_line, const LineSource& next_line) {
    const bool peek = ctx.u_args[ARGS_PEEK];
    const long long peek_size = ctx.const_dic.integer(DKW::PEEK_SIZE);
    std::string name_line(display_name);
    name_line += ':';
    print_line(name_line);
    // The first line is printed as given and does not count towards the peek size.
    print_line(first_line);

    std::deque<std::string> tail;
    long long count = 0;
    std::string line;
    while (next_line(line)) {
        check_interrupt();
        ++count;
        if (peek && count > peek_size) {
            tail.push_back(std::move(line));
            if (static_cast<long long>(tail.size()) > peek_size) tail.pop_front();
        } else {
            print_line(line);
        }
        // Cleared so that each call starts from an empty string.
        line.clear();
    }
    if (!tail.empty()) {
        // The separator appears only when lines were really left out: 20 lines with peek size 5
        // give a count of 10, while 7 lines print all 7 with no separator.
        if (count > 2 * peek_size)
            out().write(peek_separator(ctx.color_dic, 21, count - 2 * peek_size));
        for (const std::string& t : tail) print_line(t);
    }
    print_line("");
}

}  // namespace velmora
