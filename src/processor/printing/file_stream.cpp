#include "processor/printing/file_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "const/argconstants.hpp"
#include "processor/printing/line_table.hpp"
#include "processor/printing/piece_reader.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/printing/piece_writer.hpp"
#include "processor/printing/printable_runs.hpp"
#include "processor/printing/raw_writer.hpp"
#include "service/archive/archive_viewer.hpp"
#include "service/format/formatter.hpp"
#include "service/io/file_text.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/text/encoding.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8_codec.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

/// Writes the printable runs of the file, read piece by piece. Returns false, having printed
/// nothing, when the file is empty, an archive or cannot be opened.
bool print_printable_runs(AppContext& ctx, std::size_t index, const PrintPlan& plan) {
    const File& file = ctx.u_files[index];
    if (is_listable_archive(file.path)) return false;  // shown as a listing instead
    const io_posix::FileDescriptor file_descriptor(
        io_posix::open_read_descriptor(file.path.c_str()));
    const int fd = file_descriptor.get();
    if (fd < 0) return false;
    // The runs of printable ASCII are the same in the raw bytes as in their decoded text: a
    // byte of a character outside ASCII, or of an invalid sequence, ends a run either way, and
    // escape sequences and line ends are ASCII too. So the bytes need no decoding.
    StringsPrinter printer(ctx, plan);
    PieceReader reader(fd);
    bool any = false;
    bool valid = true;
    if (printer.runs_alone()) {
        for (bool more = true; more;) {
            check_interrupt();
            more = reader.read_more();
            std::string_view piece = reader.unconsumed();
            if (more) piece = piece.substr(0, whole_characters_size(piece));
            any = any || !piece.empty();
            const std::size_t used = printer.feed_runs(piece, more);
            valid = valid && utf8::valid_prefix_length(piece.substr(0, used)) == used;
            reader.consume(used);
        }
    } else {
        for_each_line_piece(reader, [&](std::string_view piece) {
            any = true;
            valid = printer.feed_lines(piece) && valid;
            return true;
        });
    }
    printer.finish();
    if (!any) return false;  // an empty file: the whole path tells about it
    if (!valid) ctx.u_files[index].set_plaintext(false);
    return true;
}

/// Writes the file's bytes, or their base64 text (--b64e), read piece by piece. Returns false,
/// having printed nothing, when the file cannot be opened or its first read fails.
bool print_raw_bytes(AppContext& ctx, std::size_t index) {
    const std::string& path = ctx.u_files[index].path;
    const io_posix::FileDescriptor file(io_posix::open_read_descriptor(path.c_str()));
    if (file.get() < 0) return false;
    RawWriter writer(ctx.u_args[ARGS_B64E]);
    for (bool started = false;; started = true) {
        check_interrupt();
        const ssize_t n = io_posix::read_retry(file.get(), writer.room(), writer.room_size());
        if (n < 0 && !started) return false;  // the whole path tells about it
        if (n < 0) throw io_posix::os_error(errno, path);
        if (n == 0) break;
        writer.wrote(static_cast<std::size_t>(n));
    }
    writer.finish();
    return true;
}

/// Whether the file, read whole once, is certainly not formatted by --sf (neither JSON nor XML).
/// False also when that cannot be told without the content path (other line ends, bytes that
/// are not UTF-8, colors to strip).
bool is_unformattable(const AppContext& ctx, std::size_t index, const PrintPlan& plan) {
    FileText text;
    if (!text.read(ctx.u_files[index].path)) return false;
    std::string_view view = text.view();
    const utf8::TextScan scan = utf8::scan_text(view);
    const bool strip = plan.strip_colors;
    // Only where the lines joined by LF are the file itself can it be judged without a copy.
    if (view.empty() || !scan.valid || scan.other_line_ends || (strip && scan.escapes))
        return false;
    if (view.back() == '\n') view.remove_suffix(1);
    return !Formatter::formats(view);
}

/// The number of lines the pieces of the file split into (as PieceWriter splits them), with the
/// file read again from its start afterwards; nothing when it cannot be read again.
std::optional<long long> count_lines(int fd, ErrorMode fallback) {
    PieceReader reader(fd);
    PieceText text(fallback, false);  // colors hold no line end
    long long lines = 0;
    for_each_line_piece(reader, [&](std::string_view piece) {
        utf8::TextScan scan;
        std::string decoded;
        piece = text.next(piece, decoded, scan);
        if (scan.other_line_ends) {
            lines += static_cast<long long>(split_lines(piece).size());
        } else {
            // a final LF starts no empty line
            lines += static_cast<long long>(utf8::count_line_feeds(piece)) +
                     (!piece.empty() && piece.back() != '\n' ? 1 : 0);
        }
        return true;
    });
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    return lines;
}

/// Whether the whole file decodes from `encoding` without an error (a pass that keeps nothing).
bool decodes_strictly(int fd, const std::string& encoding) {
    StreamDecoder decoder(encoding, ErrorMode::STRICT);
    const std::size_t piece = piece_sizes().piece;
    std::unique_ptr<char[]> buffer(new char[piece]);
    std::string text;
    try {
        for (;;) {
            check_interrupt();
            const ssize_t n = io_posix::read_retry(fd, buffer.get(), piece);
            if (n < 0) return false;
            text.clear();
            decoder.feed({buffer.get(), static_cast<std::size_t>(n)}, n == 0, text);
            if (n == 0) return true;
        }
    } catch (const UnicodeDecodeError&) {
        return false;
    }
}

/// Hands the text of a file in another encoding than UTF-8 to `writer` a piece of whole lines at
/// a time (the last piece: what is left). The file decodes strictly, as checked before.
void write_decoded_pieces(int fd, const std::string& encoding, PieceWriter& writer) {
    StreamDecoder decoder(encoding, ErrorMode::STRICT);
    const std::size_t piece = piece_sizes().piece;
    std::unique_ptr<char[]> buffer(new char[piece]);
    std::string text;  // decoded, not yet handed over
    for (bool more = true; more && !writer.done();) {
        check_interrupt();
        const ssize_t n = io_posix::read_retry(fd, buffer.get(), piece);
        more = n > 0;
        decoder.feed({buffer.get(), more ? static_cast<std::size_t>(n) : 0}, !more, text);
        // a piece ends after its last LF, so that no line end is cut
        const std::size_t lf = text.rfind('\n');
        const std::size_t whole = !more ? text.size() : lf == std::string::npos ? 0 : lf + 1;
        if (whole == 0) continue;
        writer.write(std::string_view(text).substr(0, whole));
        text.erase(0, whole);
    }
}

/// Processes the file in pieces. Returns false, having printed nothing, when the file cannot be
/// read or the whole path must tell about it. `unformatted`: --sf is active and the file was
/// found to be neither JSON nor XML.
bool print_lines_in_pieces(AppContext& ctx, std::size_t index, const PrintPlan& plan,
                           bool unformatted = false) {
    File& file = ctx.u_files[index];
    const io_posix::FileDescriptor file_descriptor(
        io_posix::open_read_descriptor(file.path.c_str()));
    const int fd = file_descriptor.get();
    if (fd < 0) return false;
    // Text that turns out not to be UTF-8 after some of it was printed goes on with the fallback
    // decoding, which gives the same text for the part before. Files that would not be printed
    // at all in that case (skipped by --plain, or listed as an archive) are checked whole first.
    if (ctx.u_args[ARGS_PLAIN_ONLY] || is_listable_archive(file.path)) {
        if (!file_is_valid_utf8(fd) || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    }
    const std::string& encoding = ctx.arg_parser->file_encoding;
    if (!plan.utf8) {
        // Text in other encodings goes in pieces when it decodes without an error; the whole path
        // tells about the rest (a fallback decoding, --plain, archives).
        if (ctx.u_args[ARGS_PLAIN_ONLY] || !plan.range_forward || !decodes_strictly(fd, encoding) ||
            ::lseek(fd, 0, SEEK_SET) != 0) {
            return false;
        }
        PieceWriter writer(ctx, index, plan, unformatted);
        if (!writer.usable()) return false;
        write_decoded_pieces(fd, encoding, writer);
        writer.finish();
        return true;
    }
    std::optional<Slice> range;
    if (!plan.range_forward) {
        const std::optional<long long> lines = count_lines(fd, plan.fallback);
        if (!lines) return false;
        range = range_from_start(ctx.arg_parser->file_truncate, *lines);
    }
    PieceWriter writer(ctx, index, plan, unformatted, range);
    if (!writer.usable()) return false;
    PieceReader reader(fd);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for_each_line_piece(
        reader,
        [&](std::string_view piece) {
            writer.write(piece, regular ? fd : -1, reader.unconsumed_offset());
            return !writer.done();  // past the end of the line range the rest is not read
        },
        [&](std::string_view line_start) { return writer.write_partial(line_start); });
    writer.finish();
    return true;
}

}  // namespace

bool print_in_pieces(AppContext& ctx, std::size_t index, const PrintPlan& plan) {
    // an empty file is left to the whole path, which tells about a file piped into itself
    if (ctx.u_files[index].file_size <= 0) return false;
    switch (plan.route) {
        case PieceRoute::LINES:
            return print_lines_in_pieces(ctx, index, plan);
        case PieceRoute::UNFORMATTED_LINES:
            return is_unformattable(ctx, index, plan) &&
                   print_lines_in_pieces(ctx, index, plan, true);
        case PieceRoute::PRINTABLE_RUNS:
            return print_printable_runs(ctx, index, plan);
        case PieceRoute::RAW_BYTES:
            return print_raw_bytes(ctx, index);
        case PieceRoute::REORDERED:
            return print_reordered_lines(ctx, index, plan);
        case PieceRoute::BACKWARDS:
            return print_lines_backwards(ctx, index, plan);
        case PieceRoute::WHOLE:
            break;
    }
    return false;
}

}  // namespace velmora
