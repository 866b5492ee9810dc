#include "processor/file_stream.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "const/argconstants.hpp"
#include "processor/file_loop.hpp"
#include "processor/line_table.hpp"
#include "processor/peek_printer.hpp"
#include "processor/prefixes.hpp"
#include "processor/printable_runs.hpp"
#include "processor/query_printer.hpp"
#include "processor/transformations.hpp"
#include "service/archive/archive_viewer.hpp"
#include "service/bytes/strings_extractor.hpp"
#include "service/format/base64.hpp"
#include "service/format/formatter.hpp"
#include "service/io/file_text.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/text/encoding.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8_codec.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

constexpr std::size_t PIECE = 128u << 10;
// Output to a pipe waits this long for more input before it is flushed.
constexpr int STALL_MS = 50;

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

// Options that the query printer carries out itself, line by line.
constexpr int QUERY_PRINTER_OPTIONS[] = {
    ARGS_NUMBER, ARGS_GREP, ARGS_GREP_ONLY, ARGS_NOKEYWORD, ARGS_NOBREAK,
};

template <std::size_t N>
bool only(const Arguments& args, const int (&allowed)[N]) {
    return std::all_of(args.begin(), args.end(), [&](const ArgPair& p) {
        return std::find(std::begin(allowed), std::end(allowed), p.id) != std::end(allowed);
    });
}

bool has_range(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return t[0] || t[1] || t[2];
}

/// Whether the line range (trunc=) can be taken piece by piece: none, or one counted from the
/// start with a positive step. Positions from the end need the line count first.
bool range_goes_forward(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return (!t[0] || *t[0] >= 0) && (!t[1] || *t[1] >= 0) && (!t[2] || *t[2] > 0);
}

/// Whether the line range (trunc=) keeps the order of the lines: none, or a positive step.
/// Positions counted from the end are then known once the lines are counted.
bool range_keeps_order(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return !t[2] || *t[2] > 0;
}

/// The range with positions counted from the end turned into positions from the start, for a
/// text of `lines` lines (as the content steps take a range over them).
Slice range_from_start(const Slice& range, long long lines) {
    long long start = range[0].value_or(0);
    long long stop = range[1].value_or(lines);
    if (start < 0) start = std::max(0LL, start + lines);
    if (stop < 0) stop = std::max(0LL, stop + lines);
    return Slice{std::min(start, lines), std::min(stop, lines), range[2]};
}

/// The part of a forward range that falls among `count` lines starting at line `first` (counted
/// from 0), in positions within those lines; nothing when none of them is selected.
std::optional<Slice> range_within(const Slice& range, long long first, long long count) {
    const long long start = range[0].value_or(0);
    const long long step = range[2].value_or(1);
    long long from = start;
    if (from < first) {
        const long long gap = first - start;
        const long long steps = gap / step + (gap % step != 0 ? 1 : 0);
        if (steps > (LLONG_MAX - start) / step) return std::nullopt;  // beyond every line
        from = start + steps * step;
    }
    const long long stop = range[1] ? std::min(*range[1] - first, count) : count;
    if (from - first >= stop) return std::nullopt;
    return Slice{from - first, stop, step};
}

/// Sets the run's line range for a while, and puts the old one back.
class RangeOverride {
  public:
    RangeOverride(Slice& range, const Slice& value) : range_(range), saved_(range) {
        range_ = value;
    }
    ~RangeOverride() { range_ = saved_; }
    RangeOverride(const RangeOverride&) = delete;
    RangeOverride& operator=(const RangeOverride&) = delete;

  private:
    Slice& range_;
    Slice saved_;
};

/// Whether the option changes no line: always, or --sf on a file that is not to be formatted.
bool leaves_lines(int id, bool unformatted) {
    return is_neutral_option(id) || (unformatted && id == ARGS_SPECIFIC_FORMATS);
}

/// Whether every line of the run prints exactly as read, apart from a line number.
bool is_plain(const AppContext& ctx, bool unformatted) {
    if (!ctx.arg_parser->file_queries.empty()) return false;
    return std::all_of(ctx.u_args.begin(), ctx.u_args.end(), [&](const ArgPair& p) {
        return p.id == ARGS_NUMBER || leaves_lines(p.id, unformatted);
    });
}

/// Whether the lines can go straight to the query printer, without a content buffer.
bool prints_queries_only(const AppContext& ctx, bool unformatted) {
    return std::all_of(ctx.u_args.begin(), ctx.u_args.end(), [&](const ArgPair& p) {
        return std::find(std::begin(QUERY_PRINTER_OPTIONS), std::end(QUERY_PRINTER_OPTIONS),
                         p.id) != std::end(QUERY_PRINTER_OPTIONS) ||
               leaves_lines(p.id, unformatted);
    });
}

/// Reads a file piece by piece into one reusable buffer; what the caller leaves unconsumed is
/// kept in front of the next piece.
class PieceReader {
  public:
    explicit PieceReader(int fd) : fd_(fd) {}
    /// Reads up to one more piece; false at end of file (or on a read error). Throws on Ctrl+C.
    bool read_more() {
        if (start_ > 0) {
            std::memmove(data_.get(), data_.get() + start_, size_ - start_);
            size_ -= start_;
            start_ = 0;
        }
        if (capacity_ - size_ < PIECE) grow(size_ + PIECE);
        ssize_t n;
        do {
            n = ::read(fd_, data_.get() + size_, PIECE);
            if (n < 0 && errno == EINTR) check_interrupt();
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        size_ += static_cast<std::size_t>(n);
        read_ += static_cast<std::size_t>(n);
        return true;
    }
    /// Where in the file the unconsumed bytes start.
    long long unconsumed_offset() const { return static_cast<long long>(read_ - (size_ - start_)); }
    std::string_view unconsumed() const { return {data_.get() + start_, size_ - start_}; }
    void consume(std::size_t bytes) {
        start_ += bytes;
        searched_ = 0;
    }
    /// The size of the unconsumed bytes up to and with their last LF (0: none yet). Only what
    /// was read since the last look is searched, so that a line of any length costs one pass.
    std::size_t whole_lines_size() {
        std::string_view rest = unconsumed();
        const void* lf = ::memrchr(rest.data() + searched_, '\n', rest.size() - searched_);
        if (lf == nullptr) {
            searched_ = rest.size();
            return 0;
        }
        return static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data()) + 1;
    }
    /// The next piece to work on: whole lines, or all that is left once the file ended.
    std::string_view next_piece(bool at_end) {
        return unconsumed().substr(0, at_end ? unconsumed().size() : whole_lines_size());
    }

  private:
    void grow(std::size_t needed) {
        std::size_t capacity = std::max(needed, capacity_ * 2);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    int fd_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t start_ = 0;
    std::size_t searched_ = 0;
    std::size_t read_ = 0;  // bytes read from the file so far
};

bool file_is_valid_utf8(int fd) {
    PieceReader reader(fd);
    while (reader.read_more()) {
        std::string_view data = reader.unconsumed();
        std::size_t valid = utf8::valid_prefix_length(data);
        // up to three bytes at the end may be a character cut by the piece boundary
        if (data.size() - valid > 3) return false;
        reader.consume(valid);
    }
    return reader.unconsumed().empty();
}

/// Reads the whole file through `reader` and calls `fn` with each piece of whole lines (the last
/// piece: what is left). `fn` returns false to stop; the result tells whether it ran to the end.
template <typename Fn>
bool for_each_line_piece(PieceReader& reader, Fn&& fn) {
    bool more = true;
    while (more) {
        check_interrupt();
        more = reader.read_more();
        // a piece ends after its last LF, so that no line end and no character is cut
        const std::string_view piece = reader.next_piece(!more);
        if (piece.empty()) continue;
        if (!fn(piece)) return false;
        reader.consume(piece.size());
    }
    return true;
}

/// The size of the bytes without a character cut at their end (valid UTF-8 stays whole).
std::size_t whole_characters_size(std::string_view bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

/// Calls `fn` with each line of text whose lines all end in LF (with its LF when `keep_ends`);
/// a final LF starts no empty line.
template <typename Fn>
void for_each_lf_line(std::string_view text, bool keep_ends, Fn&& fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        if (lf == nullptr) {
            fn(text.substr(start));
            return;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        fn(text.substr(start, (keep_ends ? end + 1 : end) - start));
        start = end + 1;
    }
}

/// Writes each line with its number prefix; returns the number of lines.
long long write_numbered_piece(std::string_view piece, bool other_line_ends,
                               CountingPrefix& prefix) {
    OutputStream& output = out();
    long long lines = 0;
    if (other_line_ends) {
        for (std::string_view line : split_lines(piece)) {
            output.write(prefix.text());
            output.write(line);
            output.put('\n');
            prefix.advance();
            ++lines;
        }
        return lines;
    }
    // only LF ends lines here: find them directly
    std::size_t start = 0;
    while (start < piece.size()) {
        const void* lf = std::memchr(piece.data() + start, '\n', piece.size() - start);
        output.write(prefix.text());
        if (lf == nullptr) {
            output.write(piece.substr(start));
            output.put('\n');
            start = piece.size();
        } else {
            std::size_t end =
                static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1;
            output.write(piece.substr(start, end - start));
            start = end;
        }
        prefix.advance();
        ++lines;
    }
    return lines;
}

/// Writes the lines of a piece as they are. `file` >= 0: the piece is the bytes of that regular
/// file from `offset` on, unchanged, so they may go out straight from the file.
void write_plain_piece(std::string_view piece, bool other_line_ends, int file = -1,
                       long long offset = 0) {
    if (!other_line_ends) {
        if (file >= 0) {
            out().write_file_bytes(file, offset, piece);
        } else {
            out().write(piece);
        }
        if (!piece.empty() && piece.back() != '\n') out().put('\n');
        return;
    }
    for (std::string_view line : split_lines(piece)) {
        out().write(line);
        out().put('\n');
    }
}

/// How bytes that are not UTF-8 are decoded once a file turned out not to be.
ErrorMode fallback_mode(const AppContext& ctx) {
    return ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) ? ErrorMode::IGNORE
                                                            : ErrorMode::REPLACE;
}

/// The text of a file's pieces read as UTF-8: each piece as it is while the file is valid; from
/// the first piece that is not on, every piece decoded with the fallback. Pieces end after a
/// line end, which no character spans, so this is the text the whole file decoded at once gives.
class PieceText {
  public:
    explicit PieceText(ErrorMode fallback) : fallback_(fallback) {}
    /// The text of the next piece (kept in `decoded` when it had to be decoded) and its scan.
    std::string_view next(std::string_view piece, std::string& decoded, utf8::TextScan& scan) {
        // one look at the piece tells whether it is text, and which slower steps it needs
        scan = utf8::scan_text(piece);
        if (valid_ && !scan.valid) valid_ = false;
        if (valid_) return piece;
        decoded = decode(piece, "utf-8", fallback_);
        scan = utf8::scan_text(decoded);
        return decoded;
    }
    /// Whether every piece so far was valid UTF-8.
    bool valid() const { return valid_; }

  private:
    ErrorMode fallback_;
    bool valid_ = true;
};

/// Writes the lines of one input, handed over a piece of whole lines at a time, through the steps
/// that the active options take line by line: the same output as the input read whole.
class PieceWriter {
  public:
    /// `range`: the run's line range with its positions counted from the start, when they were
    /// not already.
    PieceWriter(AppContext& ctx, std::size_t index, bool unformatted,
                std::optional<Slice> range = std::nullopt)
        : ctx_(ctx),
          index_(index),
          strip_(!out().is_terminal() && ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE)),
          range_(range                        ? range
                 : has_range(*ctx.arg_parser) ? std::optional<Slice>(ctx.arg_parser->file_truncate)
                                              : std::nullopt),
          plain_(!range_ && is_plain(ctx, unformatted)),
          squeeze_(squeezes_only(ctx)),
          squeezer_(ctx),
          peek_(peeks_only(ctx)),
          peeker_(ctx),
          keep_ends_(ctx.u_args[ARGS_EOL]),
          numbered_(ctx.u_args[ARGS_NUMBER]),
          text_(fallback_mode(ctx)),
          prefixes_(ctx, static_cast<long long>(index) + 1),
          prefix_(prefixes_, 1),
          emit_(nullptr) {
        // a line range is taken by the content steps, between the numbers and the line actions
        if (!range_ && !plain_ && !squeeze_ && !peek_ && prints_queries_only(ctx, unformatted))
            queries_.emplace(ctx, emit_);
        // the formatting step of the content path must not run on pieces
        usable_ = !(unformatted && !plain_ && !queries_);
    }

    /// Whether the option set can go in pieces at all.
    bool usable() const { return usable_; }
    /// Whether the line range ended: no later line can be printed.
    bool done() const { return done_; }

    /// Writes a piece of whole lines (the last piece: what is left). `file` >= 0: the piece is
    /// the bytes of that regular file from `offset` on.
    void write(std::string_view piece, int file = -1, long long offset = 0) {
        utf8::TextScan scan;
        std::string decoded;
        piece = text_.next(piece, decoded, scan);
        if (!text_.valid()) ctx_.u_files[index_].set_plaintext(false);
        std::string stripped;
        const bool no_escapes = !scan.escapes;
        const bool as_read = text_.valid() && !(strip_ && scan.escapes);  // the file's bytes
        if (strip_ && scan.escapes) {
            stripped = strip_ansi_text(piece);
            piece = stripped;
        }
        if (plain_ && numbered_) {
            line_offset_ += write_numbered_piece(piece, scan.other_line_ends, prefix_);
        } else if (plain_) {
            write_plain_piece(piece, scan.other_line_ends, as_read ? file : -1, offset);
        } else if (squeeze_) {
            squeezer_.feed(piece, scan.other_line_ends);
        } else if (queries_ || peek_) {
            const auto print = [&](std::string_view line) {
                const std::string_view number = numbered_ ? prefix_.text() : std::string_view();
                if (peek_) {
                    peeker_.line(number, line);
                } else {
                    queries_->line(number, line, {}, line_offset_, no_escapes);
                }
                ++line_offset_;
                if (numbered_) prefix_.advance();
            };
            if (scan.other_line_ends) {
                for (std::string_view line : split_lines(piece)) print(line);
            } else {
                for_each_lf_line(piece, false, print);
            }
        } else {
            std::vector<std::string> lines;
            if (scan.other_line_ends) {
                for (std::string_view line : split_lines(piece, keep_ends_))
                    lines.emplace_back(line);
            } else {
                for_each_lf_line(piece, keep_ends_,
                                 [&lines](std::string_view line) { lines.emplace_back(line); });
            }
            const long long first = line_offset_;
            const auto count = static_cast<long long>(lines.size());
            line_offset_ += count;
            if (!range_) {
                ctx_.content = ContentBuffer::from_lines(std::move(lines));
                edit_content(ctx_, static_cast<long long>(index_), first);
                return;
            }
            done_ = (*range_)[1] && line_offset_ >= *(*range_)[1];
            const std::optional<Slice> part = range_within(*range_, first, count);
            if (!part) return;
            ctx_.content = ContentBuffer::from_lines(std::move(lines));
            const RangeOverride override(ctx_.arg_parser->file_truncate, *part);
            edit_content(ctx_, static_cast<long long>(index_), first);
        }
    }

    /// Prints what the steps held back and notes what was found.
    void finish() {
        squeezer_.finish();
        if (peek_) peeker_.finish();
        if (queries_) ctx_.u_files[index_].set_contains_queried(queries_->any_hit());
    }

  private:
    AppContext& ctx_;
    std::size_t index_;
    bool strip_;
    std::optional<Slice> range_;  // the run's line range (trunc=), taken piece by piece
    bool plain_;
    bool squeeze_;
    LineSqueezer squeezer_;
    bool peek_;
    PeekPrinter peeker_;
    bool keep_ends_;
    bool numbered_;
    PieceText text_;
    LinePrefixWriter prefixes_;
    CountingPrefix prefix_;
    Emitter emit_;
    std::optional<QueryLinePrinter> queries_;
    bool usable_ = true;
    bool done_ = false;
    long long line_offset_ = 0;
};

}  // namespace

bool is_neutral_option(int id) {
    return std::find(std::begin(NEUTRAL_OPTIONS), std::end(NEUTRAL_OPTIONS), id) !=
           std::end(NEUTRAL_OPTIONS);
}

bool is_only_line_action(const AppContext& ctx, int id, bool with_numbers) {
    if (ctx.arg_parser && !ctx.arg_parser->file_queries.empty()) return false;
    int given = 0;
    for (const ArgPair& p : ctx.u_args) {
        if (p.id == id) {
            ++given;
        } else if (!(with_numbers && p.id == ARGS_NUMBER) && !is_neutral_option(p.id)) {
            return false;
        }
    }
    return given == 1;
}

namespace {

/// Whether the active options allow processing the input in pieces, line by line.
bool can_stream(const AppContext& ctx) {
    const ArgParser& parser = *ctx.arg_parser;
    if (squeezes_only(ctx) || peeks_only(ctx)) return !has_range(parser);
    if (!range_keeps_order(parser)) return false;
    if (!only(ctx.u_args, PER_LINE_OPTIONS)) return false;
    // grep context lines look across rows
    return !(ctx.u_args[ARGS_GREP] && ctx.const_dic.integer(DKW::GREP_CONTEXT_LINES) > 0);
}

/// Whether --strings is the only option that changes lines (decoding that replaces bad bytes).
bool can_stream_strings(const AppContext& ctx) {
    if (!is_utf8_name(ctx.arg_parser->file_encoding) || has_range(*ctx.arg_parser)) return false;
    // dropped bytes would join the runs on both of their sides: only the replacing decoding
    // leaves the runs of the raw bytes as they are
    if (ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) || !ctx.arg_parser->file_queries.empty())
        return false;
    int strings = 0;
    for (const ArgPair& p : ctx.u_args) {
        if (p.id == ARGS_STRINGS) {
            ++strings;
        } else if (p.id == ARGS_PLAIN_ONLY || !is_neutral_option(p.id)) {
            return false;
        }
    }
    return strings == 1;
}

/// --strings over text handed over a piece at a time. When each run is an output line of its
/// own, runs are written as they are found and pieces may end anywhere between characters;
/// otherwise a piece holds whole lines, and the runs of each line are joined by the delimiter.
class StringsPrinter {
  public:
    explicit StringsPrinter(const AppContext& ctx)
        : strip_(!out().is_terminal() && ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE)),
          strings_(min_length(ctx), ctx.const_dic.text(DKW::STRINGS_DELIMETER)),
          runs_(out(), min_length(ctx), strip_) {}

    bool runs_alone() const { return strings_.rows_are_runs(); }
    /// With runs_alone: takes bytes of whole characters; returns how many it used (the rest may
    /// start an escape sequence and comes again with what follows).
    std::size_t feed_runs(std::string_view bytes, bool more) { return runs_.feed(bytes, more); }
    /// Otherwise: takes a piece of whole lines; returns whether it was valid UTF-8.
    bool feed_lines(std::string_view piece) {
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
    void finish() {
        if (runs_alone()) runs_.finish();
    }

  private:
    static std::size_t min_length(const AppContext& ctx) {
        return static_cast<std::size_t>(ctx.const_dic.integer(DKW::STRINGS_MIN_SEQUENCE_LENGTH));
    }

    bool strip_;
    StringLines strings_;
    PrintableRunWriter runs_;
};

/// Writes the printable runs of the file, read piece by piece. Returns false, having printed
/// nothing, when the file is empty, an archive or cannot be opened.
bool stream_strings(AppContext& ctx, std::size_t index) {
    const File& file = ctx.u_files[index];
    if (is_listable_archive(file.path)) return false;  // shown as a listing instead
    const io_posix::FileDescriptor file_descriptor(
        io_posix::open_read_descriptor(file.path.c_str()));
    const int fd = file_descriptor.get();
    if (fd < 0) return false;
    // The runs of printable ASCII are the same in the raw bytes as in their decoded text: a
    // byte of a character outside ASCII, or of an invalid sequence, ends a run either way, and
    // escape sequences and line ends are ASCII too. So the bytes need no decoding.
    StringsPrinter printer(ctx);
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

/// Whether raw bytes (-B) go out as they are or as base64 text, without their printable runs.
bool can_stream_raw(const AppContext& ctx) {
    const Arguments& a = ctx.u_args;
    return !a[ARGS_STRINGS] && !(a[ARGS_B64E] && a[ARGS_CLIP]);
}

/// Writes raw bytes as they are, or their base64 text, a read at a time. For base64 the bytes
/// that do not fill a group of three wait for the next read, so that no padding falls inside.
class RawWriter {
  public:
    explicit RawWriter(bool base64) : base64_(base64), buffer_(new char[PIECE]) {}
    /// Where the next read goes, and how much it may take.
    char* room() { return buffer_.get() + held_; }
    std::size_t room_size() const { return PIECE - held_; }
    /// Writes what the last read put into room().
    void wrote(std::size_t bytes) {
        const std::size_t size = held_ + bytes;
        if (!base64_) {
            out().write({buffer_.get(), size});
            return;
        }
        const std::size_t whole = size - size % 3;
        encode_base64_chunks({buffer_.get(), whole}, write_text);
        held_ = size - whole;
        std::memmove(buffer_.get(), buffer_.get() + whole, held_);
    }
    /// Writes the last bytes (base64: with their padding and a line end).
    void finish() {
        if (!base64_) return;
        encode_base64_chunks({buffer_.get(), held_}, write_text);
        held_ = 0;
        out().put('\n');
    }

  private:
    static void write_text(std::string_view text) { out().write(text); }

    bool base64_;
    std::unique_ptr<char[]> buffer_;
    std::size_t held_ = 0;
};

/// Writes the file's bytes, or their base64 text (--b64e), read piece by piece. Returns false,
/// having printed nothing, when the file cannot be opened or its first read fails.
bool stream_raw(AppContext& ctx, std::size_t index) {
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

/// Whether the run could go in pieces if --sf turns out to leave the file as it is: no other
/// option that changes lines than those of the query printer.
bool can_stream_unformatted(const AppContext& ctx) {
    if (!ctx.u_args[ARGS_SPECIFIC_FORMATS] || !is_utf8_name(ctx.arg_parser->file_encoding) ||
        has_range(*ctx.arg_parser))
        return false;
    return is_plain(ctx, true) || prints_queries_only(ctx, true);
}

/// Whether the file, read whole once, is certainly not formatted by --sf (neither JSON nor XML).
/// False also when that cannot be told without the content path (other line ends, bytes that
/// are not UTF-8, colors to strip).
bool is_unformattable(const AppContext& ctx, std::size_t index) {
    FileText text;
    if (!text.read(ctx.u_files[index].path)) return false;
    std::string_view view = text.view();
    const utf8::TextScan scan = utf8::scan_text(view);
    const bool strip = !out().is_terminal() && ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE);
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
    PieceText text(fallback);
    long long lines = 0;
    for_each_line_piece(reader, [&](std::string_view piece) {
        utf8::TextScan scan;
        std::string decoded;
        piece = text.next(piece, decoded, scan);
        if (scan.other_line_ends) {
            lines += static_cast<long long>(split_lines(piece).size());
        } else {
            // a final LF starts no empty line
            lines += static_cast<long long>(std::count(piece.begin(), piece.end(), '\n')) +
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
    std::unique_ptr<char[]> buffer(new char[PIECE]);
    std::string text;
    try {
        for (;;) {
            check_interrupt();
            const ssize_t n = io_posix::read_retry(fd, buffer.get(), PIECE);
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
    std::unique_ptr<char[]> buffer(new char[PIECE]);
    std::string text;  // decoded, not yet handed over
    for (bool more = true; more && !writer.done();) {
        check_interrupt();
        const ssize_t n = io_posix::read_retry(fd, buffer.get(), PIECE);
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
bool stream_file(AppContext& ctx, std::size_t index, bool unformatted = false) {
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
    if (!is_utf8_name(encoding)) {
        // Text in other encodings goes in pieces when it decodes without an error; the whole path
        // tells about the rest (a fallback decoding, --plain, archives).
        if (ctx.u_args[ARGS_PLAIN_ONLY] || !range_goes_forward(*ctx.arg_parser) ||
            !decodes_strictly(fd, encoding) || ::lseek(fd, 0, SEEK_SET) != 0) {
            return false;
        }
        PieceWriter writer(ctx, index, unformatted);
        if (!writer.usable()) return false;
        write_decoded_pieces(fd, encoding, writer);
        writer.finish();
        return true;
    }
    std::optional<Slice> range;
    if (!range_goes_forward(*ctx.arg_parser)) {
        const std::optional<long long> lines = count_lines(fd, fallback_mode(ctx));
        if (!lines) return false;
        range = range_from_start(ctx.arg_parser->file_truncate, *lines);
    }
    PieceWriter writer(ctx, index, unformatted, range);
    if (!writer.usable()) return false;
    PieceReader reader(fd);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for_each_line_piece(reader, [&](std::string_view piece) {
        writer.write(piece, regular ? fd : -1, reader.unconsumed_offset());
        return !writer.done();  // past the end of the line range the rest is not read
    });
    writer.finish();
    return true;
}

/// Output to a terminal is flushed before every read of standard input, output to a pipe only
/// when the input stalls.
void flush_when_stalled(OutputStream& output) {
    if (output.is_terminal() || !IoHelper::StdinTextReader::input_within(STALL_MS)) output.flush();
}

/// Writes the bytes of standard input as they arrive, or their base64 text.
void stream_raw_stdin(bool base64) {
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
void stream_stdin_strings(const AppContext& ctx) {
    StringsPrinter printer(ctx);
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

bool print_in_pieces(AppContext& ctx, std::size_t index) {
    // an empty file is left to the whole path, which tells about a file piped into itself
    if (ctx.u_files[index].file_size <= 0) return false;
    if (ctx.u_args[ARGS_RAW]) return can_stream_raw(ctx) && stream_raw(ctx, index);
    if (can_stream(ctx) && stream_file(ctx, index)) return true;
    if (can_stream_unformatted(ctx) && is_unformattable(ctx, index) &&
        stream_file(ctx, index, true))
        return true;
    if (can_stream_strings(ctx) && stream_strings(ctx, index)) return true;
    return can_reorder_lines(ctx) && (reverses_only(ctx) ? print_lines_backwards(ctx, index)
                                                         : print_reordered_lines(ctx, index));
}

bool can_stream_stdin(const AppContext& ctx) {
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
    return can_stream(ctx) || can_stream_strings(ctx);
}

void stream_stdin(AppContext& ctx, std::size_t index) {
    if (ctx.u_args[ARGS_RAW]) {
        stream_raw_stdin(ctx.u_args[ARGS_B64E]);
        return;
    }
    if (ctx.u_args[ARGS_STRINGS]) {
        stream_stdin_strings(ctx);
        return;
    }
    PieceWriter writer(ctx, index, false);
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
        if (!more || writer.done()) break;
    }
    writer.finish();
}

}  // namespace velmora
