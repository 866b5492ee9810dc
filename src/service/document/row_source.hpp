#pragma once
// The text of a file as rows of UTF-8, read only as far as someone asks. The file is decoded in
// blocks as it is read and the start of every row is noted in a RowIndex; the rows themselves
// are not kept. A UTF-8 file is its own decoded form, so its rows are read back from the file
// with positioned reads; a file in any other encoding (or one that cannot be read twice, a pipe)
// has its decoded form written to an unnamed temporary file as it is read, and rows come from
// there. A text already in memory (a saved view) is indexed the same way.
//
// A row ends after LF, CR LF or a CR not followed by LF (only LF for texts that keep CRs in
// rows); there is always one more row than there are line ends. Reading stops at the first bytes
// that cannot be decoded, at a read error, or when the file changes on disk while it is open;
// the rows before that point stay readable and `failure` says what happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service/document/row_index.hpp"
#include "service/io/io_posix.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

enum class LineEnds { ANY, LF_ONLY };

class RowSource {
  public:
    /// Opens `path` to be read in `encoding` (strict). Throws IoError when it cannot be opened.
    static std::unique_ptr<RowSource> open_file(const std::string& path, std::string_view encoding);
    /// The UTF-8 text of an open regular file from `offset` to its end (a saved view's rows).
    static std::unique_ptr<RowSource> open_section(io_posix::FileDescriptor file,
                                                   std::uint64_t offset, LineEnds ends);
    /// The rows of a UTF-8 text held in memory.
    static std::unique_ptr<RowSource> of_text(std::string text, LineEnds ends);
    ~RowSource();
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    /// Rows whose whole text is known.
    std::size_t rows() const { return row_count_; }
    /// Nothing more will be read: the end was reached, or reading stopped (see failure()).
    bool at_end() const { return at_end_; }
    /// Reads on until `rows` rows are known or nothing more can be read.
    void index_upto(std::size_t rows);
    void index_all() { index_upto(SIZE_MAX); }

    /// Row `row` (< rows()) without its line end, valid until the next call. When it cannot be
    /// read any more (a read error, the file changed on disk) the row is empty and failure() says
    /// why; with `strict` that throws instead.
    std::string_view row(std::size_t row, bool strict = false);
    /// Writes rows [first, last) with the line ends between them as the text has them, in large
    /// pieces. Throws when they cannot be read as they were (the file changed on disk).
    /// With `copy`, the bytes of a file go from file to file without passing through memory.
    void copy_rows(std::size_t first, std::size_t last,
                   const std::function<void(std::string_view)>& write,
                   const io_posix::RangeCopier* copy = nullptr);

    /// The first of rows [first, last) whose text holds `needle` (UTF-8 without line ends),
    /// found in the raw text in large pieces; `last` when none does.
    std::size_t find_row(std::string_view needle, std::size_t first, std::size_t last);

    /// The first line end of the text ("\r\n", "\r" or "\n"); empty while none was met.
    const std::string& first_separator() const { return first_separator_; }
    /// Every line end met so far equals the first one.
    bool uniform_separators() const { return uniform_; }
    /// Why reading stopped before the end: the decode or read failure's message, or the
    /// out-of-sync message. Empty while nothing failed.
    const std::string& failure() const { return failure_; }
    /// The file changed on disk under the rows: nothing more is read from it.
    bool out_of_sync() const { return out_of_sync_; }
    /// Looks whether the file is still as it was opened (size and modification time).
    bool in_sync() { return still_in_sync(); }
    /// The file's bytes are the rows' own (a UTF-8 file read in place).
    bool reads_file_in_place() const { return kind_ == Kind::FILE; }
    /// Bytes held for the index and the read blocks (benchmark figures).
    std::size_t memory_bytes() const;

    static constexpr std::string_view OUT_OF_SYNC =
        "Out-Of-Sync Error: The file has been modified since it was opened.";

  private:
    enum class Kind { TEXT, FILE, SPILL };
    struct Block {
        std::uint64_t start = UINT64_MAX;
        std::string data;
    };

    RowSource() = default;
    /// Reads and indexes one more block of the input; false at the end.
    bool read_block(std::size_t size);
    void scan(std::string_view text);
    void add_row_start(std::uint64_t start, std::string_view separator);
    void finish_input();
    void stop(std::string message);
    /// Notes whether the input is a regular file, and its size and modification time.
    void note_file_state();
    bool still_in_sync();
    std::uint64_t row_begin(std::size_t row) const { return index_[row]; }
    std::uint64_t row_limit(std::size_t row) const;
    /// The decoded bytes [from, to), valid until the next read.
    std::string_view bytes(std::uint64_t from, std::uint64_t to, bool strict);
    void read_at(int fd, std::uint64_t at, std::size_t size, std::string& out, bool strict);

    Kind kind_ = Kind::TEXT;
    LineEnds ends_ = LineEnds::ANY;
    std::string text_;
    io_posix::FileDescriptor input_;
    io_posix::FileDescriptor spill_;
    std::unique_ptr<StreamDecoder> decoder_;
    bool utf8_ = false;
    std::uint64_t input_read_ = 0;  // bytes read from the input so far
    std::string input_tail_;        // its last bytes: a character cut by the block's end
    bool regular_ = false;
    std::uint64_t base_ = 0;  // where the text starts in the file
    std::uint64_t size_at_open_ = 0;
    std::int64_t mtime_sec_ = 0, mtime_nsec_ = 0;

    RowIndex index_;
    std::size_t row_count_ = 0;
    std::uint64_t decoded_ = 0;  // decoded bytes scanned so far
    bool pending_cr_ = false;    // the scanned text ends in a CR that LF may follow
    bool at_end_ = false;
    std::string failure_;
    bool out_of_sync_ = false;
    std::string first_separator_;
    bool uniform_ = true;

    Block blocks_[4];
    unsigned next_block_ = 0;
    std::string scratch_;
};

}  // namespace velmora
