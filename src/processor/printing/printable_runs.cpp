/*
 * Pulls runs of printable ASCII out of byte streams for --strings and writes each run that reaches
 * the minimum length as its own line. PrintableRunWriter keeps a run's start in pending_ until it
 * is long enough, then writes it and the rest of the run straight through; a non-printable byte
 * ends the run with a line end. StringsPrinter either feeds that writer or hands whole lines to
 * StringLines, which joins the runs of each line.
 */
#include "processor/printing/printable_runs.hpp"

#include <cstring>

#include "processor/printing/piece_route.hpp"
#include "service/query/ansi_line.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8_codec.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

// Tab, newline and every byte of 128 and up end a run, so no byte of a multi-byte UTF-8 character
// is ever part of one.
bool printable(unsigned char c) { return c >= 32 && c <= 126; }
}  // namespace

PrintableRunWriter::PrintableRunWriter(OutputStream& output, std::size_t min_length,
                                       bool skip_escapes)
    : output_(output), min_length_(min_length == 0 ? 1 : min_length), skip_escapes_(skip_escapes) {}

void PrintableRunWriter::extend(std::string_view part) {
    if (writing_) {
        output_.write(part);
        return;
    }
    pending_.append(part);
    // With a minimum of 4, the parts "ab" then "cd" write "abcd" at once and switch the run to
    // direct writes.
    if (pending_.size() >= min_length_) {
        output_.write(pending_);
        pending_.clear();
        writing_ = true;
    }
}

void PrintableRunWriter::end_run() {
    // A run that never reached the minimum is dropped, with no line end.
    if (writing_) output_.put('\n');
    writing_ = false;
    pending_.clear();
}

std::size_t PrintableRunWriter::feed(std::string_view bytes, bool more_follows) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (printable(p[i])) {
            std::size_t start = i;
            while (i < n && printable(p[i])) ++i;
            extend(bytes.substr(start, i - start));
            continue;
        }
        if (skip_escapes_ && (p[i] == 0x1B || p[i] == 0x01)) {
            bool open = false;
            std::size_t length = color_sequence_length(bytes, i, open, SequenceDigits::ASCII);
            // Returning i keeps pending_ and writing_ as they are, so the run goes on when the
            // caller feeds those bytes again with what follows.
            if (open && more_follows) return i;
            if (length > 0) {
                i += length;  // the run goes on behind the sequence
                continue;
            }
        }
        // Any other byte, or an escape byte that is not read as a whole sequence, ends the run and
        // is itself dropped.
        end_run();
        ++i;
    }
    return n;
}

void PrintableRunWriter::finish() { end_run(); }

namespace {

std::size_t min_length(const AppContext& ctx) {
    return static_cast<std::size_t>(ctx.const_dic.integer(DKW::STRINGS_MIN_SEQUENCE_LENGTH));
}

}  // namespace

StringsPrinter::StringsPrinter(const AppContext& ctx, const PrintPlan& plan)
    : strip_(plan.strip_colors),
      strings_(min_length(ctx), ctx.const_dic.text(DKW::STRINGS_DELIMETER)),
      runs_(out(), min_length(ctx), strip_) {}

bool StringsPrinter::feed_lines(std::string_view piece) {
    std::string stripped;
    if (strip_ && std::memchr(piece.data(), '\x1b', piece.size()) != nullptr) {
        stripped = strip_ansi_text(piece);
        piece = stripped;
    }
    const auto sink = [](std::string_view line) {
        out().write(line);
        out().put('\n');
    };
    for (std::string_view line : split_lines(piece)) strings_.each(line, sink);
    return utf8::scan_text(piece).valid;
}

}  // namespace velmora
