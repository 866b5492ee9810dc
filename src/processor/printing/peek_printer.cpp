/*
 * Streams -p. The first peek_size lines print as they come; later ones are held in a deque of at
 * most peek_size entries. finish then prints the separator and the held lines, so it must follow
 * the last line. Lines go through the query printer when one is given, and otherwise straight to
 * out().
 */
#include "processor/printing/peek_printer.hpp"

#include <algorithm>

#include "const/argconstants.hpp"
#include "processor/printing/output.hpp"
#include "service/io/output.hpp"
#include "service/query/ansi_line.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

PeekPrinter::PeekPrinter(const AppContext& ctx, QueryLinePrinter* queries)
    : colors_(ctx.color_dic),
      queries_(queries),
      separator_(!ctx.u_args[ARGS_GREP] && !ctx.u_args[ARGS_GREP_ONLY] &&
                 !ctx.u_args[ARGS_NOKEYWORD]),
      peek_size_(ctx.const_dic.integer(DKW::PEEK_SIZE)) {}

void PeekPrinter::print(std::string_view prefix, std::string_view text, long long row) {
    if (queries_ != nullptr) {
        queries_->line(prefix, text, {}, row);
        return;
    }
    OutputStream& output = out();
    output.write(prefix);
    output.write(text);
    output.put('\n');
}

void PeekPrinter::line(std::string_view prefix, std::string_view text) {
    ++count_;
    // The first prefix sets the separator's alignment in finish.
    if (count_ == 1) first_prefix_.assign(prefix);
    if (count_ <= peek_size_) {
        print(prefix, text, count_ - 1);
        return;
    }
    std::string row;
    if (static_cast<long long>(last_.size()) == peek_size_) {
        row = std::move(last_.front().first);  // reuse the oldest row's memory
        last_.pop_front();
    }
    row.assign(prefix).append(text);
    // Prefix and text are held as one string with the prefix length, so finish can split them
    // again.
    last_.emplace_back(std::move(row), prefix.size());
}

void PeekPrinter::finish() {
    const long long left_out = count_ - 2 * peek_size_;
    if (left_out > 0 && separator_) {
        const auto prefix_length =
            static_cast<long long>(utf8::char_count(remove_ansi_codes_from_line(first_prefix_)));
        out().write(peek_separator(colors_, prefix_length, left_out));
    }
    // Rows continue after the printed ones. With peek_size 3 and 10 lines, the separator counts 4
    // and the held lines get rows 3 to 5.
    long long row = std::min(count_, peek_size_);
    for (const auto& [held, prefix_length] : last_) {
        const std::string_view text(held);
        print(text.substr(0, prefix_length), text.substr(prefix_length), row++);
    }
    last_.clear();
}

}  // namespace velmora
