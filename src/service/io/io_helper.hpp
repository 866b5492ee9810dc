#pragma once
// Reading and writing files and standard input with an encoding, writing the missing files of
// the command line, and connecting the standard streams to the terminal for prompts and
// full-screen tools while they are redirected.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/text/encoding.hpp"

namespace velmora {

namespace IoHelper {

/// Text: the decoded file (line ends untranslated). `file_length` >= 0 reads in 250 MiB chunks
/// with the progress bar. Bytes: the raw content. Throws IoError / UnicodeDecodeError /
/// LookupError.
std::string read_file(const std::string& path, bool binary = false,
                      std::string_view encoding = "utf-8", ErrorMode errors = ErrorMode::STRICT,
                      long long file_length = -1);

/// Chunk size of the progress-bar read of very large files (250 MiB).
inline constexpr std::size_t READ_CHUNK_SIZE = 262144000;

/// Lazily yields the lines of a text file (LF, CR LF and CR end a line and are removed; one extra
/// empty piece follows a final line end). `sink` returns false to stop early.
void yield_file(const std::string& path, std::string_view encoding, ErrorMode errors,
                const std::function<bool(std::string&&)>& sink);
/// Lazily yields the bytes of a file.
void yield_file_bytes(const std::string& path, const std::function<bool(std::uint8_t)>& sink);

/// "\r\n", "\n" or "\r" as used by the file's first line, else `default_newline`.
std::string get_newline(const std::string& path, std::string_view default_newline = "\n");

/// Writes text (encoded) or bytes; creates or truncates. A regular file is written to a
/// temporary file in the same directory and renamed over the target (permissions kept), so a
/// failure leaves the old content intact. Throws IoError or UnicodeEncodeError.
std::string write_file(const std::string& path, std::string_view content,
                       std::string_view encoding = "utf-8", ErrorMode errors = ErrorMode::STRICT);
std::string write_file_bytes(const std::string& path, std::string_view bytes);

/// Standard input. Text mode: CR LF and CR arrive as LF. One-line mode: the first line without
/// its line end (and one final Ctrl+Z). Text mode stops at a line ending in Ctrl+Z. Text mode
/// decodes with `encoding` and `errors` (undecodable bytes become U+FFFD by default); without an
/// encoding, with the stream's own (UTF-8 unless -R/--Rin changed it).
std::string get_stdin_content(bool one_line = false, bool binary = false,
                              std::string_view encoding = {},
                              ErrorMode errors = ErrorMode::REPLACE);

/// Copies standard input, read in text mode as `get_stdin_content` reads it, into `path` encoded
/// in `encoding`, a read at a time, so that memory stays bounded whatever its size. `path` is a
/// scratch file of this run (made by the temporary-file helper): it is written in place, unsynced.
void copy_stdin_text_to_file(const std::string& path, std::string_view encoding);

/// When standard input is a regular file read from its start whose text mode would change
/// nothing (UTF-8 in and out, valid, no CR, no Ctrl+Z, no byte order mark), a path that opens
/// that very file, so that it need not be copied; otherwise nothing. The path must only be read.
std::optional<std::string> stdin_as_unchanged_file();

/// Standard input in text mode (as `get_stdin_content` reads it), handed out as it arrives: each
/// call reads once and gives the lines that are complete by then.
class StdinTextReader {
  public:
    /// Without an encoding, the stream's own.
    explicit StdinTextReader(std::string_view encoding = {}, ErrorMode errors = ErrorMode::REPLACE);
    /// Waits for input and appends to `lines` the text of the lines completed by it, each with
    /// its LF (at the end of input: all that is left). False once the input has ended.
    bool read(std::string& lines);
    /// Whether input arrives within `milliseconds` (or the end of input: a read would not wait).
    static bool input_within(int milliseconds);
    /// The text read after the last complete line, the start of a line that has not ended yet,
    /// as far as it is settled: a Ctrl+Z among its last two bytes is left out (with what follows
    /// it), since the rule of read() may still end the input there.
    std::string_view pending() const;
    /// Drops the first `bytes` of pending(), handed on already.
    void take_pending(std::size_t bytes) {
        text_.erase(0, bytes);
        scanned_ = text_.size();
    }

  private:
    /// Moves the decoded text into `text_`, CR LF and CR turned into LF.
    void translate_line_ends();

    StreamDecoder decoder_;
    std::string text_;         // decoded, line ends translated, not yet handed out
    std::string decoded_;      // decoder output of one read
    std::size_t scanned_ = 0;  // no LF in text_[0, scanned_)
    bool pending_cr_ = false;  // the last character was a CR: an LF right after it belongs to it
    bool ended_ = false;
};

/// One raw line of standard input without its line end (LF, CR LF); nullopt at end of input.
/// Reads no further than the line, so later readers of standard input see the rest.
std::optional<std::string> read_stdin_line();

/// Writes `content` into each file; asks before creating empty files. Returns the files written.
std::vector<std::string> write_files(const std::vector<std::string>& files,
                                     std::string_view content, std::string_view encoding,
                                     bool binary = false);
/// Creates missing directories, then writes; on failure removes the directories it created.
bool create_file(const std::string& path, std::string_view content, std::string_view encoding,
                 bool binary = false);
/// Asks the user to type the content of the missing files, then writes them.
std::vector<std::string> read_write_files_from_stdin(const std::vector<std::string>& files,
                                                     std::string_view encoding,
                                                     bool one_line = false);

/// While alive, standard input and output are connected to the terminal when redirected.
class DupStdStreams {
  public:
    DupStdStreams();
    ~DupStdStreams();
    DupStdStreams(const DupStdStreams&) = delete;
    DupStdStreams& operator=(const DupStdStreams&) = delete;

    /// Whether standard input / output now lead to the terminal device instead of the original.
    bool replaced_input() const { return backup_in_ >= 0; }
    bool replaced_output() const { return backup_out_ >= 0; }

  private:
    int backup_in_ = -1, backup_out_ = -1, tty_in_ = -1, tty_out_ = -1;
};

/// Marks standard input as the data being printed (or the lines of the shell). From then on an
/// answer is read from the terminal only: where standard input is not a terminal and no terminal
/// can be opened, a question is answered as at end of input instead of taking the data.
void mark_stdin_as_data();

/// Reads one line from the terminal (through DupStdStreams); nullopt at end of input, and when
/// the only place left to read from is standard input that holds the data.
std::optional<std::string> read_terminal_line();

}  // namespace IoHelper
}  // namespace velmora
