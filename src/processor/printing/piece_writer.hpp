#pragma once
// The lines of one input, handed over a piece of whole lines at a time, go through the steps that
// the active options take line by line: line numbers, the line range, -u, -p, the query printer
// and the line actions. The output is the same as the input read whole.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app_context.hpp"
#include "processor/printing/emitter.hpp"
#include "processor/printing/line_squeezer.hpp"
#include "processor/printing/peek_printer.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/printing/prefixes.hpp"
#include "processor/printing/query_printer.hpp"
#include "service/text/encoding.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

/// The range with positions counted from the end turned into positions from the start, for a
/// text of `lines` lines (as the content steps take a range over them).
Slice range_from_start(const Slice& range, long long lines);

/// The text of a file's pieces as their lines show it: a piece that is not UTF-8 decoded with the
/// fallback (pieces end after a line end, which no character spans, so this is the text the whole
/// file decoded at once gives), and its colors stripped when asked.
class PieceText {
  public:
    PieceText(ErrorMode fallback, bool strip) : fallback_(fallback), strip_(strip) {}
    /// The shown text of `piece` (kept in `storage` when it differs from the piece) and the scan
    /// of its decoded text.
    std::string_view next(std::string_view piece, std::string& storage, utf8::TextScan& scan);
    /// Whether every piece so far was valid UTF-8.
    bool valid() const { return valid_; }
    ErrorMode fallback() const { return fallback_; }
    bool strips() const { return strip_; }

  private:
    ErrorMode fallback_;
    bool strip_;
    bool valid_ = true;
};

/// Writes the lines of one input, handed over a piece of whole lines at a time, through the steps
/// that the active options take line by line: the same output as the input read whole.
class PieceWriter {
  public:
    /// `range`: the run's line range with its positions counted from the start, when they were
    /// not already.
    PieceWriter(AppContext& ctx, std::size_t index, const PrintPlan& plan, bool unformatted,
                std::optional<Slice> range = std::nullopt);

    /// Whether the option set can go in pieces at all.
    bool usable() const { return usable_; }
    /// Whether the line range ended: no later line can be printed.
    bool done() const { return done_; }

    /// Writes a piece of whole lines (the last piece: what is left). `file` >= 0: the piece is
    /// the bytes of that regular file from `offset` on.
    void write(std::string_view piece, int file = -1, long long offset = 0);
    /// Writes the start of a line that has not ended yet, where the lines print as they are;
    /// returns how many of the bytes it took (up to a point where no character, escape sequence
    /// or line end is cut; 0 when the line must wait for its end).
    std::size_t write_partial(std::string_view bytes);

    /// Prints what the steps held back and notes what was found.
    void finish();

  private:
    AppContext& ctx_;
    std::size_t index_;
    std::optional<Slice> range_;  // the run's line range (trunc=), taken piece by piece
    bool plain_;
    bool squeeze_;
    LineSqueezer squeezer_;
    bool peek_;
    std::optional<PeekPrinter> peeker_;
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
    bool open_line_ = false;  // the start of a line went out, its line end has not
    bool any_text_ = false;   // some piece held text once decoded (bad bytes may be dropped)
};
}  // namespace velmora
