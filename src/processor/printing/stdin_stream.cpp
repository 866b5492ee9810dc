#include "processor/printing/stdin_stream.hpp"

#include <unistd.h>

#include <string>

#include "const/argconstants.hpp"
#include "processor/printing/piece_reader.hpp"
#include "processor/printing/piece_writer.hpp"
#include "processor/printing/printable_runs.hpp"
#include "processor/printing/raw_writer.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"

namespace velmora {

namespace {

// Output to a pipe waits this long for more input before it is flushed.
constexpr int STALL_MS = 50;

/// Output to a terminal is flushed before every read of standard input, output to a pipe only
/// when the input stalls.
void flush_when_stalled(OutputStream& output) {
    if (output.is_terminal() || !IoHelper::StdinTextReader::input_within(STALL_MS)) output.flush();
}

/// Writes the bytes of standard input as they arrive, or their base64 text.
void print_raw_stdin(bool base64) {
    RawWriter writer(base64);
    for (;;) {
        flush_when_stalled(out());
        check_interrupt();
        const ssize_t n = io_posix::read_retry(STDIN_FILENO, writer.room(), writer.room_size());
        if (n <= 0) break;
        writer.wrote(static_cast<std::size_t>(n));
    }
    writer.finish();
}

/// Writes the printable runs of standard input's text as it arrives: the same text, and so the
/// same runs, as the file that would stand for it.
void print_stdin_printable_runs(const AppContext& ctx, const PrintPlan& plan) {
    StringsPrinter printer(ctx, plan);
    IoHelper::StdinTextReader reader;
    std::string text;  // whole lines (at the end: the rest) not yet used
    for (bool more = true; more;) {
        flush_when_stalled(out());
        check_interrupt();
        more = reader.read(text);
        if (printer.runs_alone()) {
            text.erase(0, printer.feed_runs(text, more));
        } else {
            printer.feed_lines(text);
            text.clear();
        }
    }
    printer.finish();
}

}  // namespace

void stream_stdin(AppContext& ctx, std::size_t index) {
    if (ctx.u_args[ARGS_RAW]) {
        print_raw_stdin(ctx.u_args[ARGS_B64E]);
        return;
    }
    const PrintPlan plan = plan_printing(ctx);
    if (ctx.u_args[ARGS_STRINGS]) {
        print_stdin_printable_runs(ctx, plan);
        return;
    }
    PieceWriter writer(ctx, index, plan, false);
    IoHelper::StdinTextReader reader;
    OutputStream& output = out();
    std::string lines;
    for (;;) {
        // A terminal shows each batch of lines at once; a pipe gets them when the input stalls,
        // so that a slow producer is followed promptly without a write per line.
        flush_when_stalled(output);
        check_interrupt();
        lines.clear();
        const bool more = reader.read(lines);
        if (!lines.empty()) writer.write(lines);
        // a line that grows long without its end goes out in parts
        if (more && reader.pending().size() >= piece_sizes().long_line)
            reader.take_pending(writer.write_partial(reader.pending()));
        if (!more || writer.done()) break;
    }
    writer.finish();
}

}  // namespace velmora
