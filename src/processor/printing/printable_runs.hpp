#pragma once
// --strings over a stream of raw bytes when each printable run is an output line of its own:
// runs are written as they are found, so that a run of any length costs no memory, and escape
// sequences that the pipe output strips are skipped inside a run just as stripping the text
// first would join its two sides.

#include <cstddef>
#include <string>
#include <string_view>

#include "app_context.hpp"
#include "processor/printing/piece_route.hpp"
#include "service/bytes/strings_extractor.hpp"
#include "service/io/output.hpp"

namespace velmora {

class PrintableRunWriter {
  public:
    PrintableRunWriter(OutputStream& output, std::size_t min_length, bool skip_escapes);
    /// Takes the next bytes; returns how many it used. It stops early only when `more_follows`
    /// and the bytes end inside what may be an escape sequence: the caller passes those bytes
    /// again, with what follows them.
    std::size_t feed(std::string_view bytes, bool more_follows);
    /// Ends the last run.
    void finish();

  private:
    void extend(std::string_view part);
    void end_run();

    OutputStream& output_;
    std::size_t min_length_;
    bool skip_escapes_;
    std::string pending_;   // the start of a run while it is shorter than the minimum
    bool writing_ = false;  // the run reached the minimum and is being written
};

/// --strings over text handed over a piece at a time. When each run is an output line of its
/// own, runs are written as they are found and pieces may end anywhere between characters;
/// otherwise a piece holds whole lines, and the runs of each line are joined by the delimiter.
class StringsPrinter {
  public:
    StringsPrinter(const AppContext& ctx, const PrintPlan& plan);

    bool runs_alone() const { return strings_.rows_are_runs(); }
    /// With runs_alone: takes bytes of whole characters; returns how many it used (the rest may
    /// start an escape sequence and comes again with what follows).
    std::size_t feed_runs(std::string_view bytes, bool more) { return runs_.feed(bytes, more); }
    /// Otherwise: takes a piece of whole lines; returns whether it was valid UTF-8.
    bool feed_lines(std::string_view piece);
    void finish() {
        if (runs_alone()) runs_.finish();
    }

  private:
    bool strip_;
    StringLines strings_;
    PrintableRunWriter runs_;
};

}  // namespace velmora
