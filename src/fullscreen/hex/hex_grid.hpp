#pragma once
// The hex editor's grid: the cells of a file in rows of `columns`, each cell a byte as read or a
// position inserted since, and beside them the edit overlay (a new value, deleted, or a value
// half typed). Every row but the last is full, so a grid address is row * columns + column, and
// an insertion moves every later cell one place on.
//
// Nothing is copied per byte: the cells are a list of runs (a stretch of the file as read, or
// of inserted cells) that carry their overlay, and the file itself is read on demand. How many
// rows count as loaded follows the editor's lazy reading, so that the row count, scrolling
// bounds and the bottom border behave as if the file were read a screenful at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fullscreen/hex/hex_source.hpp"

namespace velmora {

class HexGrid {
  public:
    /// What one cell shows: its value as read (`grid`, -1 for an inserted cell, shown "--") and
    /// its overlay entry ("AB" a new value, "--" deleted, "A-" half typed; empty: none).
    struct Cell {
        int grid = -1;
        std::string entry;
        bool has_entry() const { return !entry.empty(); }
        /// The two characters the cell stands for now: the entry, else the value as read.
        std::string current() const;
        /// The byte the cell contributes to the file, if any.
        std::optional<std::uint8_t> byte() const;
    };

    explicit HexGrid(int columns = 16);

    /// Starts over on `source`: no cells loaded (one empty row), no edits.
    void reset(std::unique_ptr<ByteSource> source);
    int columns() const { return columns_; }
    ByteSource& source() { return *source_; }

    // --- loading (how far the file counts as read) ---
    /// Reads on until `to_row` rows are loaded, taking (to_row - rows) * columns bytes at once.
    void load_upto_rows(long long to_row);
    void load_all();
    bool fully_loaded() const;
    /// Loaded rows, at least one (an empty grid is one empty row).
    long long row_count() const;
    long long row_length(long long row) const;
    /// Loaded cells.
    long long cell_count() const { return loaded_source_ + inserted_; }

    // --- cells ---
    Cell cell(long long index);
    /// The cells [from, from + count) of the loaded ones.
    void cells(long long from, long long count, std::vector<Cell>& out);
    /// Sets or (with "") removes the overlay entry of one cell.
    void set_entry(long long index, std::string_view entry);
    /// Marks the cells [from, to) deleted, or removes their entries.
    void mark_range(long long from, long long to, bool deleted);
    /// Inserts `count` cells ("--" in grid and overlay) before cell `at`.
    void insert_cells(long long at, long long count);
    /// Whether any cell has an entry or was inserted.
    bool edited() const;

    // --- the current bytes: what saving would write ---
    /// Bytes contributed by the cells before `index` (of all cells, loaded or not); negative
    /// indexes and indexes past the end count on one byte per cell.
    long long bytes_before(long long index) const;
    long long total_bytes() const;
    /// The cell that contributes byte `offset` (0 <= offset < total_bytes()).
    long long cell_of_byte(long long offset) const;
    /// Appends the current bytes [from, to) to `out`.
    void read_bytes(long long from, long long to, std::string& out);
    /// The current bytes of one row.
    std::string row_bytes(long long row);
    /// Streams every current byte to `write` in pieces of at most `block` bytes; a file that
    /// shrank meanwhile fails (IoError).
    void stream_bytes(const std::function<void(std::string_view)>& write,
                      long long block = 1 << 20);

    /// The whole grid (every byte of the source and the edit overlay) for a saved view; the
    /// source is read to its end first.
    nlohmann::json save_state();
    /// Takes a saved grid; throws InvalidViewState when it is malformed.
    void restore_state(const nlohmann::json& state);

  private:
    enum class Mark : std::uint8_t { NONE, VALUE, DELETED, RAW };
    struct Run {
        long long count = 0;
        long long src = -1;  ///< source offset of the first cell; -1 for inserted cells
        Mark mark = Mark::NONE;
        std::string data;  ///< VALUE: one byte per cell; RAW: the entry's two characters
        long long yields() const;
    };

    /// Pulls newly read bytes of a sequential source into the runs.
    void sync_source();
    std::size_t run_of_cell(long long index) const;
    std::size_t run_of_byte(long long offset) const;
    /// Splits the runs so that one starts at `index`; its position.
    std::size_t split_at(long long index);
    static bool mergeable(const Run& a, const Run& b);
    /// Merges neighbours in [from - 1, to + 1] and recomputes the run starts.
    void normalize(std::size_t from, std::size_t to);
    void recount();
    long long total_cells() const { return cell_start_.back(); }

    int columns_;
    std::unique_ptr<ByteSource> source_;
    long long synced_ = 0;         ///< source bytes covered by runs
    long long loaded_source_ = 0;  ///< source bytes counted as read
    long long inserted_ = 0;       ///< inserted cells (all lie within the loaded ones)
    std::vector<Run> runs_;
    std::vector<long long> cell_start_{0};  ///< first cell of each run, then the total
    std::vector<long long> byte_start_{0};  ///< first current byte of each run, then the total
};

/// The two upper-case hexadecimal digits of a byte.
std::string hex_pair(std::uint8_t byte);

}  // namespace velmora
