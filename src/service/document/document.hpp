#pragma once
// The text editor's document: rows of characters over a file that stays on disk.
//
// The rows are a sequence of runs ("pieces"): a run of the file's rows, or a run of rows typed
// or pasted, kept beside the file in `added_`. A row of the file that is changed in place keeps
// its place in its run and its new text in `overrides_`, so that typing into a row, however many
// rows were changed before, never splits the sequence. After the last piece come the file's rows
// that were shown so far and not touched (the "tail"), which grows as more of the file is asked
// for. Rows of the file are decoded to characters only when asked for, and kept in a small cache
// of recently used rows; nothing else of the file is held in memory but its row index.

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/document/row_source.hpp"

namespace velmora {

class Document {
  public:
    using Line = std::u32string;

    Document() = default;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    /// Starts over on `source`: no rows are shown until load_upto asks for them.
    void open(std::unique_ptr<RowSource> source);
    /// No rows and no file.
    void clear();

    /// Rows shown so far (the whole text once fully_loaded()).
    std::size_t size() const { return piece_rows_ + (exposed_ - tail_from_); }
    bool empty() const { return size() == 0; }
    /// The text of a row. The reference stays valid until the row is changed or removed, or
    /// until a few hundred other rows of the file have been read.
    const Line& operator[](std::size_t row) const;
    /// The text of a row, to be changed in place.
    Line& edit(std::size_t row);
    void insert(std::size_t at, Line row);
    void insert(std::size_t at, std::vector<Line> rows);
    /// Removes rows [first, last).
    void erase(std::size_t first, std::size_t last);
    void push_back(Line row) { insert(size(), std::move(row)); }

    /// A row as UTF-8: a view into the file's text for unchanged rows (valid until the next
    /// read), else the row encoded into `scratch`. For passes over many rows that draw nothing.
    std::string_view utf8_row(std::size_t row, std::string& scratch) const;
    /// The first row that any change since the last call touched (SIZE_MAX: none); forgets them.
    std::size_t take_first_changed_row() const;

    /// Shows more rows of the file until `rows` are shown; false when no more came.
    bool load_upto(std::size_t rows);
    bool fully_loaded() const {
        return !source_ || (source_->at_end() && exposed_ == source_->rows());
    }
    /// The file under the rows, if any.
    RowSource* source() const { return source_.get(); }

    /// The first row in [from, to) that may hold `needle` (UTF-8, without line ends): the file's
    /// unchanged rows are searched in their raw text, changed rows are always candidates. `to`
    /// when none may.
    std::size_t next_candidate(std::string_view needle, std::size_t from, std::size_t to) const;

    /// How many more rows of the file must be shown for the first of the rows not shown yet that
    /// holds `needle` to be shown; 0 when none of them does. Reads on as far as that row.
    std::size_t rows_to_next_candidate(std::string_view needle);

    /// Whether a row changed by the user holds a lone surrogate, which no encoding can write.
    bool has_surrogates() const;
    /// Writes every shown row as UTF-8, joined by `separator`, in large pieces: unchanged runs of
    /// the file are copied as they are when their own line ends equal `separator`. Throws when
    /// the file's rows cannot be read as they were.
    /// With `copy`, those runs go from file to file without passing through memory.
    void write(std::string_view separator, const std::function<void(std::string_view)>& out,
               const io_posix::RangeCopier* copy = nullptr) const;

    /// Bytes held for the rows (benchmark figures).
    std::size_t memory_bytes() const;

    friend bool operator==(const Document& a, const Document& b);

  private:
    struct Piece {
        bool added;         // rows of added_, else rows of the file
        std::size_t first;  // index of the first row in added_ or in the file
        std::size_t count;
    };
    struct Place {
        bool added;
        std::size_t index;
    };

    Place locate(std::size_t row) const;
    /// Makes a piece start at `row` (<= size()) and returns its index (pieces_.size() when the
    /// row is in the tail or at the end).
    std::size_t split_at(std::size_t row);
    void update_starts() const;
    const Line& file_row(std::size_t index) const;

    std::unique_ptr<RowSource> source_;
    std::vector<Piece> pieces_;
    std::size_t piece_rows_ = 0;
    std::size_t tail_from_ = 0;  // the tail: rows [tail_from_, exposed_) of the file
    std::size_t exposed_ = 0;
    mutable std::size_t first_changed_ = SIZE_MAX;
    mutable std::vector<std::size_t> starts_;  // first row of each piece, when fresh
    mutable bool starts_fresh_ = true;
    std::map<std::size_t, Line> overrides_;
    std::deque<Line> added_;

    // Recently read rows of the file, most recent first.
    static constexpr std::size_t CACHED_ROWS = 1024;
    using CacheList = std::list<std::pair<std::size_t, Line>>;
    mutable CacheList cache_;
    mutable std::unordered_map<std::size_t, CacheList::iterator> cache_index_;
};

}  // namespace velmora
