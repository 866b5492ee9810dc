/*
 * Keeps a file's cells as runs over a ByteSource and answers cell, row and byte questions through
 * two prefix-sum tables. Every edit first splits runs at the edited cells with split_at, then
 * changes their marks, then calls normalize to merge neighbours and recount, so cell_start_ and
 * byte_start_ match runs_ after every change. Lookups binary-search those tables: run_of_cell for
 * grid addresses, and run_of_byte for offsets in the bytes that saving would write. Loading only
 * moves loaded_source_ forward, sync_source appends newly available source bytes as an unmarked
 * run, and the readers fetch source bytes on demand.
 */
#include "fullscreen/hex/hex_grid.hpp"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// byte_of treats as not a byte.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// The byte of a two-digit entry, if it is one.
std::optional<std::uint8_t> byte_of(std::string_view entry) {
    // Only exactly two digits make a byte: "a5" gives 165, while "--", a half-typed "A-" or a
    // single digit give nothing.
    if (entry.size() != 2) return std::nullopt;
    int hi = digit_value(entry[0]), lo = digit_value(entry[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

}  // namespace

// The high nibble picks the first digit, so 0x3C gives "3C".
std::string hex_pair(std::uint8_t byte) { return {HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 0xF]}; }

std::string HexGrid::Cell::current() const {
    // An entry wins over the value as read; an inserted cell with no entry (grid -1) shows "--".
    if (has_entry()) return entry;
    return grid < 0 ? std::string("--") : hex_pair(static_cast<std::uint8_t>(grid));
}

// Parses what the cell shows, so a deleted, inserted or half-typed cell gives no byte.
std::optional<std::uint8_t> HexGrid::Cell::byte() const { return byte_of(current()); }

// These are the current bytes a run adds: one new value per cell, or the source bytes of an
// unmarked stretch. Deleted, half-typed and unmarked inserted cells add none, and byte_start_ is
// summed from this.
long long HexGrid::Run::yields() const {
    if (mark == Mark::VALUE) return count;
    if (mark == Mark::NONE && src >= 0) return count;
    return 0;
}

// Fewer than one column is raised to one, so row arithmetic never divides by zero.
HexGrid::HexGrid(int columns) : columns_(std::max(columns, 1)) {
    reset(ByteSource::from_bytes(std::string()));
}

void HexGrid::reset(std::unique_ptr<ByteSource> source) {
    source_ = std::move(source);
    runs_.clear();
    synced_ = 0;
    loaded_source_ = 0;
    inserted_ = 0;
    // Picks up whatever the new source already reports as available, as one unmarked run.
    sync_source();
}

void HexGrid::sync_source() {
    long long known = source_->available();
    // Only bytes beyond those already in runs are added.
    if (known <= synced_) return;
    Run fresh{known - synced_, synced_, Mark::NONE, {}};
    // A fresh stretch extends an unmarked source run that ends at synced_, so after a run [0, 100)
    // and 50 more bytes, that run becomes [0, 150).
    if (!runs_.empty() && mergeable(runs_.back(), fresh)) {
        runs_.back().count += fresh.count;
    } else {
        runs_.push_back(std::move(fresh));
    }
    synced_ = known;
    recount();
}

void HexGrid::load_upto_rows(long long to_row) {
    long long rows = row_count();
    if (rows >= to_row) return;
    long long want = to_row - rows;
    // limit keeps want * columns_ from overflowing, and a larger request aims at half the long
    // long range instead. Example: with 16 columns, 32 bytes loaded (2 rows) and to_row 5, want is
    // 3 and target is 32 + 48 = 80.
    long long limit = std::numeric_limits<long long>::max() / 2 / columns_;
    long long target = want >= limit ? std::numeric_limits<long long>::max() / 2
                                     : loaded_source_ + want * columns_;
    // A complete source is only clamped to its size. Otherwise the source is asked for target
    // bytes, its answer becomes the target, and the new bytes are synced into runs.
    if (source_->complete()) {
        target = std::min(target, source_->available());
    } else {
        target = source_->make_available(target);
        sync_source();
    }
    // max keeps the loaded count from moving back.
    loaded_source_ = std::max(loaded_source_, target);
}

void HexGrid::load_all() {
    if (!source_->complete()) {
        source_->make_available(std::numeric_limits<long long>::max() / 2);
        sync_source();
    }
    loaded_source_ = source_->available();
}

bool HexGrid::fully_loaded() const {
    return source_->complete() && loaded_source_ >= source_->available();
}

long long HexGrid::row_count() const {
    long long cells = cell_count();
    // Rounds up: 33 cells in 16 columns make 3 rows, and no cells still count as one empty row.
    return std::max(1LL, (cells + columns_ - 1) / columns_);
}

long long HexGrid::row_length(long long row) const {
    if (row < 0) return 0;
    // Every row but the last is full: with 33 cells and 16 columns, row 2 has 1 cell and row 3 has
    // 0.
    return std::clamp(cell_count() - row * columns_, 0LL, static_cast<long long>(columns_));
}

std::size_t HexGrid::run_of_cell(long long index) const {
    // Returns the last run starting at or before index; an index at the total or beyond gives
    // runs_.size().
    auto it = std::upper_bound(cell_start_.begin(), cell_start_.end(), index);
    return static_cast<std::size_t>(it - cell_start_.begin()) - 1;
}

std::size_t HexGrid::run_of_byte(long long offset) const {
    // Runs that yield nothing repeat their start in byte_start_, and upper_bound steps past equal
    // starts, so the run found holds the byte; an offset at total_bytes() ends at runs_.size().
    auto it = std::upper_bound(byte_start_.begin(), byte_start_.end(), offset);
    std::size_t i = static_cast<std::size_t>(it - byte_start_.begin()) - 1;
    while (i < runs_.size() && runs_[i].yields() == 0) ++i;
    return i;
}

HexGrid::Cell HexGrid::cell(long long index) {
    std::vector<Cell> one;
    cells(index, 1, one);
    // An index outside the cells gives a default Cell: grid -1 and no entry.
    return one.empty() ? Cell{} : one.front();
}

void HexGrid::cells(long long from, long long count, std::vector<Cell>& out) {
    out.clear();
    // Clamps to the cells held in runs, which can include synced bytes not yet counted as loaded.
    long long end = std::min(from + count, total_cells());
    if (from < 0 || from >= end) return;
    std::string bytes;
    // k is from's offset inside run i; each pass takes the rest of that run or of the range,
    // reading its source bytes in one call.
    for (std::size_t i = run_of_cell(from); i < runs_.size() && from < end; ++i) {
        const Run& run = runs_[i];
        long long k = from - cell_start_[i];
        long long take = std::min(run.count - k, end - from);
        if (run.src >= 0) {
            bytes.resize(static_cast<std::size_t>(take));
            source_->read(run.src + k, take, bytes.data(), false);
        }
        for (long long j = 0; j < take; ++j) {
            Cell c;
            if (run.src >= 0)
                c.grid = static_cast<unsigned char>(bytes[static_cast<std::size_t>(j)]);
            switch (run.mark) {
                case Mark::NONE:
                    break;
                case Mark::VALUE:
                    c.entry = hex_pair(
                        static_cast<std::uint8_t>(run.data[static_cast<std::size_t>(k + j)]));
                    break;
                case Mark::DELETED:
                    c.entry = "--";
                    break;
                // A RAW run's two characters stand for every cell of the run.
                case Mark::RAW:
                    c.entry = run.data;
                    break;
            }
            out.push_back(std::move(c));
        }
        from += take;
    }
}

std::size_t HexGrid::split_at(long long index) {
    // No run starts at or past the end, so nothing is split.
    if (index >= total_cells()) return runs_.size();
    std::size_t i = run_of_cell(index);
    long long k = index - cell_start_[i];
    if (k == 0) return i;
    // Example: a source run at src 100 with 10 cells, split at k = 4, keeps 100 and 4 cells on the
    // left and gets 104 and 6 cells on the right. A VALUE run hands data[4..] to the right half.
    // The copy is taken before the insert, and left is not used after the insert.
    Run right = runs_[i];
    Run& left = runs_[i];
    right.count = left.count - k;
    left.count = k;
    if (right.src >= 0) right.src += k;
    if (left.mark == Mark::VALUE) {
        right.data = left.data.substr(static_cast<std::size_t>(k));
        left.data.resize(static_cast<std::size_t>(k));
    }
    runs_.insert(runs_.begin() + static_cast<long>(i) + 1, std::move(right));
    recount();
    return i + 1;
}

bool HexGrid::mergeable(const Run& a, const Run& b) {
    // RAW runs never merge, because their data is one entry and not one byte per cell.
    if (a.mark != b.mark || a.mark == Mark::RAW) return false;
    // Inserted runs join only inserted runs, and source runs join only when contiguous: src 0 with
    // 10 cells joins a run at src 10, but not one at src 12.
    if (a.src < 0 || b.src < 0) return a.src < 0 && b.src < 0;
    return a.src + a.count == b.src;
}

void HexGrid::normalize(std::size_t from, std::size_t to) {
    // Compacts runs from - 1 through to in place. It drops empty runs and folds each run into the
    // kept one before it; out is the next free slot. Example: clearing cell 5's entry leaves [0,5)
    // [5,6) [6,10) all unmarked, and these fold back into one run.
    std::size_t lo = from > 0 ? from - 1 : 0;
    std::size_t hi = std::min(to + 1, runs_.size());
    std::size_t out = lo;
    for (std::size_t i = lo; i < hi; ++i) {
        if (runs_[i].count == 0) continue;
        if (out > lo && mergeable(runs_[out - 1], runs_[i])) {
            Run& kept = runs_[out - 1];
            kept.count += runs_[i].count;
            if (kept.mark == Mark::VALUE) kept.data += runs_[i].data;
            continue;
        }
        if (out != i) runs_[out] = std::move(runs_[i]);
        ++out;
    }
    runs_.erase(runs_.begin() + static_cast<long>(out), runs_.begin() + static_cast<long>(hi));
    recount();
}

void HexGrid::recount() {
    cell_start_.assign(1, 0);
    byte_start_.assign(1, 0);
    cell_start_.reserve(runs_.size() + 1);
    byte_start_.reserve(runs_.size() + 1);
    for (const Run& run : runs_) {
        cell_start_.push_back(cell_start_.back() + run.count);
        byte_start_.push_back(byte_start_.back() + run.yields());
    }
}

void HexGrid::set_entry(long long index, std::string_view entry) {
    if (index < 0 || index >= total_cells()) return;
    // Both splits come before the reference is taken, because split_at inserts into runs_. The
    // second split lands after i, so i still names index's one-cell run.
    std::size_t i = split_at(index);
    split_at(index + 1);
    Run& run = runs_[i];
    run.data.clear();
    // An empty entry removes it, "--" deletes, two digits store a value, and anything else is kept
    // as typed.
    if (entry.empty()) {
        run.mark = Mark::NONE;
    } else if (entry == "--") {
        run.mark = Mark::DELETED;
    } else if (std::optional<std::uint8_t> b = byte_of(entry)) {
        run.mark = Mark::VALUE;
        run.data.assign(1, static_cast<char>(*b));
    } else {
        run.mark = Mark::RAW;
        run.data.assign(entry);
    }
    normalize(i, i + 1);
}

void HexGrid::mark_range(long long from, long long to, bool deleted) {
    from = std::max(from, 0LL);
    to = std::min(to, total_cells());
    if (from >= to) return;
    // first stays valid, because the second split inserts after it.
    std::size_t first = split_at(from);
    std::size_t last = split_at(to);
    for (std::size_t i = first; i < last; ++i) {
        // Clearing inserted cells leaves them unmarked with src -1, and they still yield no byte.
        runs_[i].mark = deleted ? Mark::DELETED : Mark::NONE;
        runs_[i].data.clear();
    }
    normalize(first, last);
}

void HexGrid::insert_cells(long long at, long long count) {
    if (count <= 0) return;
    at = std::clamp(at, 0LL, total_cells());
    std::size_t i = split_at(at);
    // New cells have no source and are marked deleted, so they show "--" and add no byte until
    // given a value.
    runs_.insert(runs_.begin() + static_cast<long>(i), Run{count, -1, Mark::DELETED, {}});
    inserted_ += count;
    normalize(i, i + 1);
}

bool HexGrid::edited() const {
    return inserted_ > 0 || std::any_of(runs_.begin(), runs_.end(),
                                        [](const Run& r) { return r.mark != Mark::NONE; });
}

long long HexGrid::bytes_before(long long index) const {
    // Outside [0, total), each cell counts as one byte.
    if (index <= 0) return index;
    long long total = total_cells();
    if (index >= total) return total_bytes() + (index - total);
    std::size_t i = run_of_cell(index);
    // Example: with runs of 4 source cells, 2 inserted cells and 4 source cells, bytes_before(5)
    // is 4, bytes_before(7) is 4 + 1 = 5, and bytes_before(12) is 8 + 2 = 10.
    return byte_start_[i] + (runs_[i].yields() > 0 ? index - cell_start_[i] : 0);
}

long long HexGrid::total_bytes() const { return byte_start_.back(); }

long long HexGrid::cell_of_byte(long long offset) const {
    // On the runs above, offset 5 lies in the third run and gives cell 6 + 1 = 7.
    std::size_t i = run_of_byte(offset);
    if (i >= runs_.size()) return total_cells();
    return cell_start_[i] + (offset - byte_start_[i]);
}

void HexGrid::read_bytes(long long from, long long to, std::string& out) {
    to = std::min(to, total_bytes());
    from = std::max(from, 0LL);
    if (from >= to) return;
    std::size_t start = out.size();
    // out is grown once and filled through dst: VALUE bytes come from data and unmarked source
    // bytes come from the source.
    out.resize(start + static_cast<std::size_t>(to - from));
    char* dst = out.data() + start;
    for (std::size_t i = run_of_byte(from); i < runs_.size() && from < to; ++i) {
        const Run& run = runs_[i];
        long long yields = run.yields();
        if (yields == 0) continue;
        long long k = from - byte_start_[i];
        long long take = std::min(yields - k, to - from);
        if (run.mark == Mark::VALUE) {
            std::copy_n(run.data.data() + k, take, dst);
        } else {
            source_->read(run.src + k, take, dst, true);
        }
        dst += take;
        from += take;
    }
}

std::string HexGrid::row_bytes(long long row) {
    long long first = row * columns_;
    std::string out;
    // Mapping the row's cells to byte offsets drops deleted and inserted cells; a row past the
    // loaded ones has length 0 and gives no bytes.
    read_bytes(bytes_before(first), bytes_before(first + row_length(row)), out);
    return out;
}

void HexGrid::stream_bytes(const std::function<void(std::string_view)>& write, long long block) {
    std::string buffer;
    long long total = total_bytes();
    // With the default block, 2.5 MiB is written as 1, 1 and 0.5 MiB, and an empty grid writes
    // nothing.
    for (long long at = 0; at < total; at += block) {
        buffer.clear();
        read_bytes(at, std::min(total, at + block), buffer);
        write(buffer);
    }
}

}  // namespace velmora
