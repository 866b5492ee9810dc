#pragma once
// --strings over a stream of raw bytes when each printable run is an output line of its own:
// runs are written as they are found, so that a run of any length costs no memory, and escape
// sequences that the pipe output strips are skipped inside a run just as stripping the text
// first would join its two sides.

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace velmora
