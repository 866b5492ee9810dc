/*
 * Collapses runs of equal neighbouring lines. take holds one line back and counts its repeats;
 * that line is written only when a different line arrives or finish is called.
 */
#include "processor/printing/line_squeezer.hpp"

#include <cstring>

#include "service/text/line_split.hpp"

namespace velmora {

void write_counted_line(OutputStream& output, std::string_view line, long long repeats,
                        const std::string& color, const std::string& reset) {
    output.write(line);
    if (repeats > 1) output.write(squeeze_counter(repeats, color, reset));
    output.put('\n');
}

std::string squeeze_counter(long long repeats, const std::string& color, const std::string& reset) {
    return " " + color + "[x" + std::to_string(repeats) + "]" + reset;
}

LineSqueezer::LineSqueezer(const AppContext& ctx)
    : counters_(ctx.const_dic.boolean(DKW::SQUEEZE_COLLAPSE_SUFFIXES)),
      color_(ctx.color_dic[CKW::SQUEEZE]),
      reset_(ctx.color_dic[CKW::RESET_ALL]) {}

void LineSqueezer::take(std::string_view line) {
    // For the lines a, a, b: the second a raises repeats_ to 2, then b writes "a [x2]" with the
    // color around the counter, and b is held in turn.
    if (repeats_ > 0 && line == last_) {
        ++repeats_;
        return;
    }
    // Without SQUEEZE_COLLAPSE_SUFFIXES the count is passed as 1, so duplicates still collapse but
    // carry no counter.
    if (repeats_ > 0) write_counted_line(out(), last_, counters_ ? repeats_ : 1, color_, reset_);
    last_.assign(line);
    repeats_ = 1;
}

void LineSqueezer::feed(std::string_view text, bool other_line_ends) {
    if (other_line_ends) {
        for (std::string_view line : split_lines(text)) take(line);
        return;
    }
    std::size_t start = 0;
    // A final LF ends the loop without adding an empty line, while "a\n\nb" still yields an empty
    // middle line.
    while (start < text.size()) {
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        take(text.substr(start, end - start));
        start = end + 1;
    }
}

void LineSqueezer::finish() {
    if (repeats_ > 0) write_counted_line(out(), last_, counters_ ? repeats_ : 1, color_, reset_);
    // Reset so that a second finish writes nothing.
    repeats_ = 0;
}

}  // namespace velmora
