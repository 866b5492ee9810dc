#include "processor/printing/piece_writer.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "const/argconstants.hpp"
#include "processor/printing/piece_reader.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/transformations.hpp"
#include "service/io/output.hpp"
#include "service/query/ansi_line.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora {

namespace {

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

/// The size of `text` without a color sequence that may go on past its end, which stripping
/// must see whole. Only the last one can: it starts at the last ESC, or at a \x01 after it or
/// just before it.
std::size_t before_open_escape(std::string_view text) {
    std::size_t start = text.rfind('\x1b');
    const std::size_t wrapper = text.rfind('\x01');
    if (wrapper != std::string_view::npos &&
        (start == std::string_view::npos || wrapper > start || wrapper + 1 == start))
        start = wrapper;
    if (start == std::string_view::npos) return text.size();
    bool open = false;
    color_sequence_length(text, start, open, SequenceDigits::ASCII);
    return open ? start : text.size();
}

/// The cut `before_open_escape` makes in the decoded text of `bytes`, as a size of the bytes.
/// Decoding keeps every ESC and \x01 but may drop the bytes between them, which can leave a
/// sequence open that the bytes alone close (ESC [, dropped bytes, then a final letter).
std::size_t before_open_escape_decoded(std::string_view bytes, ErrorMode fallback) {
    if (utf8::valid_prefix_length(bytes) == bytes.size()) return before_open_escape(bytes);
    const std::string decoded = decode(bytes, "utf-8", fallback);
    const std::size_t cut = before_open_escape(decoded);
    // the ESC and \x01 marks from the cut on, found again from the end of the bytes
    std::size_t marks = 0;
    for (std::size_t i = cut; i < decoded.size(); ++i)
        marks += decoded[i] == '\x1b' || decoded[i] == '\x01';
    std::size_t at = bytes.size();
    while (marks > 0 && at > 0) {
        --at;
        if (bytes[at] == '\x1b' || bytes[at] == '\x01') --marks;
    }
    return at;
}

/// Whether `bytes` show nothing once decoded (the fallback may drop bad bytes) and, with
/// `strip`, stripped of their colors.
bool shows_nothing(std::string_view bytes, ErrorMode fallback, bool strip) {
    std::string decoded;
    if (utf8::valid_prefix_length(bytes) != bytes.size()) {
        decoded = decode(bytes, "utf-8", fallback);
        bytes = decoded;
    }
    return bytes.empty() || (strip && strip_ansi_text(bytes).empty());
}

/// The size of the start of `bytes`, a line that has not ended yet, that can go out now: no
/// character is cut, no color sequence or \x01 that stripping (`strip`) must see whole, and no CR
/// that an LF after it may still join, also across what decoding and stripping remove.
std::size_t printable_now(std::string_view bytes, ErrorMode fallback, bool strip) {
    std::size_t size = whole_characters_size(bytes);
    for (std::size_t before = bytes.size() + 1; size != before;) {
        before = size;
        if (strip) size = before_open_escape_decoded(bytes.substr(0, size), fallback);
        const std::size_t cr = bytes.substr(0, size).rfind('\r');
        if (cr != std::string_view::npos &&
            shows_nothing(bytes.substr(cr + 1, size - cr - 1), fallback, strip))
            size = cr;
    }
    return size;
}

}  // namespace

std::string_view PieceText::next(std::string_view piece, std::string& storage,
                                 utf8::TextScan& scan) {
    // one look at the piece tells whether it is text, and which slower steps it needs
    scan = utf8::scan_text(piece);
    std::string_view text = piece;
    if (!scan.valid) {
        valid_ = false;
        storage = decode(piece, "utf-8", fallback_);
        text = storage;
        scan = utf8::scan_text(text);
    }
    if (strip_ && scan.escapes) {
        storage = strip_ansi_text(text);
        text = storage;
    }
    return text;
}

Slice range_from_start(const Slice& range, long long lines) {
    long long start = range[0].value_or(0);
    long long stop = range[1].value_or(lines);
    if (start < 0) start = std::max(0LL, start + lines);
    if (stop < 0) stop = std::max(0LL, stop + lines);
    return Slice{std::min(start, lines), std::min(stop, lines), range[2]};
}

PieceWriter::PieceWriter(AppContext& ctx, std::size_t index, const PrintPlan& plan,
                         bool unformatted, std::optional<Slice> range)
    : ctx_(ctx),
      index_(index),
      range_(range                        ? range
             : has_range(*ctx.arg_parser) ? std::optional<Slice>(ctx.arg_parser->file_truncate)
                                          : std::nullopt),
      plain_(!range_ && is_plain(ctx, unformatted)),
      squeeze_(squeezes_only(ctx)),
      squeezer_(ctx),
      peek_(peeks_only(ctx)),
      keep_ends_(ctx.u_args[ARGS_EOL]),
      numbered_(ctx.u_args[ARGS_NUMBER]),
      text_(plan.fallback, plan.strip_colors),
      prefixes_(ctx, static_cast<long long>(index) + 1),
      prefix_(prefixes_, 1),
      emit_(nullptr) {
    // a line range is taken by the content steps, between the numbers and the line actions
    if (!range_ && !plain_ && !squeeze_ &&
        (peek_ ? prints_through_queries(ctx) : prints_queries_only(ctx, unformatted)))
        queries_.emplace(ctx, emit_);
    if (peek_) peeker_.emplace(ctx, queries_ ? &*queries_ : nullptr);
    // the formatting step of the content path must not run on pieces
    usable_ = !(unformatted && !plain_ && !queries_);
}

void PieceWriter::write(std::string_view piece, int file, long long offset) {
    const bool was_open = std::exchange(open_line_, false);  // every piece ends with a line end
    utf8::TextScan scan;
    std::string storage;
    const std::string_view bytes = piece;
    piece = text_.next(bytes, storage, scan);
    if (!text_.valid()) ctx_.u_files[index_].set_plaintext(false);
    any_text_ = any_text_ || !piece.empty();
    const bool no_escapes = !scan.escapes;
    const bool as_read = piece.data() == bytes.data();  // the file's bytes, unchanged
    if (plain_ && numbered_) {
        line_offset_ += write_numbered_piece(piece, scan.other_line_ends, prefix_);
    } else if (plain_) {
        if (!piece.empty()) {
            write_plain_piece(piece, scan.other_line_ends, as_read ? file : -1, offset);
        } else if (was_open) {
            out().put('\n');  // the end of a line whose start went out, with nothing left of it
        }
    } else if (squeeze_) {
        squeezer_.feed(piece, scan.other_line_ends);
    } else if (queries_ || peek_) {
        const auto print = [&](std::string_view line) {
            const std::string_view number = numbered_ ? prefix_.text() : std::string_view();
            if (peeker_) {
                peeker_->line(number, line);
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
            for (std::string_view line : split_lines(piece, keep_ends_)) lines.emplace_back(line);
        } else {
            for_each_lf_line(piece, keep_ends_,
                             [&lines](std::string_view line) { lines.emplace_back(line); });
        }
        // a piece whose bytes were all dropped holds no line: whether the whole file shows
        // nothing is asked once, at the end
        if (lines.empty()) return;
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

std::size_t PieceWriter::write_partial(std::string_view bytes) {
    if (!plain_ || numbered_) return 0;
    const std::size_t size = printable_now(bytes, text_.fallback(), text_.strips());
    std::string_view part = bytes.substr(0, size);
    if (part.empty()) return 0;
    any_text_ = true;
    if (utf8::has_other_line_ends(part)) {
        // the lines that end inside go out whole, and the start of the last one as it is
        const std::vector<std::string_view> lines = split_lines(part);
        const auto last = static_cast<std::size_t>(lines.back().data() - part.data());
        if (last + lines.back().size() < part.size()) {
            write(part);
            return size;
        }
        if (last > 0) write(part.substr(0, last));
        part.remove_prefix(last);
    }
    utf8::TextScan scan;
    std::string storage;
    const std::string_view text = text_.next(part, storage, scan);
    if (!text_.valid()) ctx_.u_files[index_].set_plaintext(false);
    out().write(text);
    open_line_ = true;
    return size;
}

void PieceWriter::finish() {
    if (!any_text_ && !done_ && !ctx_.u_files.is_streamed_stdin(index_)) {
        // the file's bytes all dropped by decoding: what the whole content, empty, would print
        ctx_.content = ContentBuffer();
        edit_content(ctx_, static_cast<long long>(index_), 0);
    }
    if (open_line_) out().put('\n');
    squeezer_.finish();
    if (peeker_) peeker_->finish();
    if (queries_) ctx_.u_files[index_].set_contains_queried(queries_->any_hit());
}

}  // namespace velmora
