/*
 * Prints one file's transformed content, or a raw view, line by line. print_file gives the rows
 * straight to the Emitter when there are no queries and neither -g nor -G is given. Otherwise each
 * row goes through a QueryLinePrinter, which also reports whether any query was found. Both paths
 * put the peek separator before the middle row. print_raw_view_lines uses the same separator text
 * and keeps the last peek_size lines in a small queue.
 */
#include "processor/printing/output.hpp"

#include <algorithm>
#include <deque>

#include "const/argconstants.hpp"
#include "processor/printing/emitter.hpp"
#include "processor/printing/query_printer.hpp"
#include "service/query/ansi_line.hpp"
#include "service/io/interrupt.hpp"
#include "service/status/logger.hpp"
#include "service/io/output.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

void print_line(std::string_view text) {
    out().write(text);
    out().put('\n');
}

// Returns false because no query can be found here. After peek the rows are the first and the last
// peek_size ones, so index size/2 is where they meet: with 6 rows the separator goes before row 3.
bool print_plain(const AppContext& ctx, Emitter& emit, long long excluded_by_peek) {
    const ContentBuffer& c = ctx.content;
    const std::size_t middle = c.size() / 2;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i == middle) print_excluded_by_peek(ctx, excluded_by_peek);
        emit.line(c.prefixes[i], c.lines[i], c.suffixes[i]);
    }
    return false;
}

}  // namespace

// The colon sits above the digit at index d of the count. For count 1234, d = (4 - 1) / 2 = 1, and
// a 5-character prefix gives an indent of 14, so the colon stands over the 2. The clamp keeps the
// width from going negative.
std::string peek_separator(const ColorDic& colors, long long prefix_length, long long count) {
    const std::string count_text = std::to_string(count);
    const long long d = (static_cast<long long>(count_text.size()) - 1) / 2;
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
    if (excluded_by_peek <= 0 || rows <= peek_size) return;
    const Arguments& a = ctx.u_args;
    if (a[ARGS_GREP] || a[ARGS_GREP_ONLY] || a[ARGS_NOKEYWORD] || a[ARGS_MORE]) return;
    const std::string& first_prefix = ctx.content.prefixes.front();
    // Characters are counted without ANSI codes, so a colored prefix aligns like a plain one.
    const long long prefix_length =
        static_cast<long long>(utf8::char_count(remove_ansi_codes_from_line(first_prefix)));
    // With peek_size 5, 10 rows and 90 excluded rows, the count is 90 + 10 - 10 = 90.
    const long long count = excluded_by_peek + 2 * peek_size - rows;
    out().write(peek_separator(ctx.color_dic, prefix_length, count));
}

bool print_file(AppContext& ctx, std::vector<std::string>* more_buffer,
                long long excluded_by_peek) {
    const ContentBuffer& content = ctx.content;
    if (content.empty()) return false;
    Emitter emit(more_buffer);
    const Arguments& a = ctx.u_args;
    // A missing parser counts as no queries.
    const bool no_queries = !ctx.arg_parser || ctx.arg_parser->file_queries.empty();
    if (no_queries && !a[ARGS_GREP] && !a[ARGS_GREP_ONLY])
        return print_plain(ctx, emit, excluded_by_peek);

    QueryLinePrinter printer(ctx, emit);
    const std::size_t middle = content.size() / 2;
    for (std::size_t i = 0; i < content.size(); ++i) {
        check_interrupt();
        if (i == middle) print_excluded_by_peek(ctx, excluded_by_peek);
        printer.line(content.prefixes[i], content.lines[i], content.suffixes[i],
                     static_cast<long long>(i));
    }
    return printer.any_hit();
}

void print_raw_view_lines(const AppContext& ctx, std::string_view display_name,
                          std::string_view first_line, const LineSource& next_line) {
    const bool peek = ctx.u_args[ARGS_PEEK];
    const long long peek_size = ctx.const_dic.integer(DKW::PEEK_SIZE);
    std::string name_line(display_name);
    name_line += ':';
    print_line(name_line);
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
        // A moved-from string has unspecified contents; clearing hands next_line an empty one.
        line.clear();
    }
    if (!tail.empty()) {
        if (count > 2 * peek_size)
            out().write(peek_separator(ctx.color_dic, 21, count - 2 * peek_size));
        for (const std::string& t : tail) print_line(t);
    }
    print_line("");
}

}  // namespace velmora
