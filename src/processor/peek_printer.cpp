/*
 * Supplies the -p streaming printer: lines print as they arrive until the peek size is reached,
 * later ones rotate through a bounded ring, and finish prints the separator and the ring.
 */
#include "processor/peek_printer.hpp"

#include <algorithm>

#include "const/argconstants.hpp"
#include "processor/piece_route.hpp"
#include "processor/output.hpp"
#include "service/query/ansi_line.hpp"
#include "service/io/output.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

bool peeks_only(const AppContext& ctx) {
    // A peek size below one disables this path.
    return ctx.const_dic.integer(DKW::PEEK_SIZE) >= 1 && is_only_line_action(ctx, ARGS_PEEK, true);
}

PeekPrinter::PeekPrinter(const AppContext& ctx)
    : colors_(ctx.color_dic), peek_size_(ctx.const_dic.integer(DKW::PEEK_SIZE)) {}

void PeekPrinter::line(std::string_view prefix, std::string_view text) {
    ++count_;
    // The first prefix is kept so the separator can match its visible width.
    if (count_ == 1) first_prefix_.assign(prefix);
    if (count_ <= peek_size_) {
        OutputStream& output = out();
        output.write(prefix);
        output.write(text);
        output.put('\n');
        return;
    }
    std::string row;
    if (static_cast<long long>(last_.size()) == peek_size_) {
        row = std::move(last_.front());  // reuse the oldest row's memory
        last_.pop_front();
    }
    row.assign(prefix).append(text);
    last_.push_back(std::move(row));
}

void PeekPrinter::finish() {
    OutputStream& output = out();
    const long long left_out = count_ - 2 * peek_size_;
    if (left_out > 0) {
        const auto prefix_length =
            static_cast<long long>(utf8::char_count(remove_ansi_codes_from_line(first_prefix_)));
        output.write(peek_separator(colors_, prefix_length, left_out));
    }
    for (const std::string& row : last_) {
        output.write(row);
        output.put('\n');
    }
    last_.clear();
}

}  // namespace velmora
