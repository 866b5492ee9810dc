/*
 * Keeps the document as a list of pieces followed by a tail of file rows. A document row is mapped
 * to a piece through starts_, a table of piece start rows that is rebuilt only when read after a
 * change. Rows past piece_rows_ map into the tail. Row text comes from added_, from overrides_, or
 * from the file through a small most-recently-used cache. Edits split pieces with split_at, mark
 * starts_ stale and lower first_changed_. Search and write walk the pieces and then the tail, and
 * hand runs of unchanged file rows to RowSource so they are handled as raw bytes.
 */
#include "service/document/document.hpp"

#include <algorithm>
#include <utility>

#include "service/text/utf32.hpp"

namespace velmora {

namespace {

/// Output is gathered into pieces of about this size before it is written.
constexpr std::size_t WRITE_PIECE = std::size_t{1} << 20;

// Code points U+D800 to U+DFFF are UTF-16 surrogates; a char32_t in that range has no UTF-8
// encoding.
bool holds_surrogate(const std::u32string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char32_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

}  // namespace

// Clearing first drops any pieces, overrides and cached rows of the previous source, whose file
// row numbers would be wrong for the new one.
void Document::open(std::unique_ptr<RowSource> source) {
    clear();
    source_ = std::move(source);
}

// An empty starts_ matches the empty pieces_, so it counts as fresh. first_changed_ becomes 0, so
// the next take_first_changed_row reports every row from the top as changed.
void Document::clear() {
    source_.reset();
    first_changed_ = 0;
    pieces_.clear();
    piece_rows_ = tail_from_ = exposed_ = 0;
    starts_.clear();
    starts_fresh_ = true;
    overrides_.clear();
    added_.clear();
    cache_.clear();
    cache_index_.clear();
}

// Only the tail grows: it is the file rows [tail_from_, exposed_), so raising exposed_ by `more`
// raises size() by the same amount.
bool Document::load_upto(std::size_t rows) {
    if (!source_ || size() >= rows) return false;
    const std::size_t more = rows - size();
    // Example: with size() 100, exposed_ 80 and rows 150, more is 50 and wanted is 130. A huge
    // `rows` such as SIZE_MAX is clamped here, not wrapped.
    const std::size_t wanted = more > SIZE_MAX - exposed_ ? SIZE_MAX : exposed_ + more;
    // Rows of a file read in place are read when shown: none once the file changed under them.
    if (source_->reads_file_in_place() && !source_->in_sync()) return false;
    // The source is asked to index further only when it knows too few rows, and exposed_ never
    // passes what it actually has. The result is true only when at least one row was added.
    if (source_->rows() < wanted) source_->index_upto(wanted);
    const std::size_t before = exposed_;
    exposed_ = std::min(wanted, source_->rows());
    return exposed_ > before;
}

// Prefix sums of the piece counts, rebuilt in one pass over all pieces. Example: counts 3, 5, 2
// give starts 0, 3, 8.
void Document::update_starts() const {
    if (starts_fresh_) return;
    starts_.resize(pieces_.size());
    std::size_t row = 0;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        starts_[k] = row;
        row += pieces_[k].count;
    }
    starts_fresh_ = true;
}

// Precondition: row < size(). Tail rows map straight to tail_from_ plus their distance past
// piece_rows_. Otherwise upper_bound minus one finds the last piece starting at or before the row.
// Example: starts 0, 3, 8 and row 4 give piece 1 at offset 1. This works because starts_[0] is 0
// and no piece is empty: pieces are created only with positive counts.
Document::Place Document::locate(std::size_t row) const {
    if (row >= piece_rows_) return {false, tail_from_ + (row - piece_rows_)};
    update_starts();
    auto k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), row) -
                                      starts_.begin() - 1);
    const Piece& piece = pieces_[k];
    return {piece.added, piece.first + (row - starts_[k])};
}

// Example for the tail case: with piece_rows_ 10, tail_from_ 50 and row 13, the new piece is file
// rows 50 to 52, tail_from_ becomes 53 and piece_rows_ becomes 13. The returned pieces_.size() is
// the position just after the last piece.
std::size_t Document::split_at(std::size_t row) {
    if (row >= piece_rows_) {
        // Rows of the tail before `row` become a piece of their own.
        const std::size_t n = row - piece_rows_;
        if (n > 0) {
            // A piece of its own even where it continues the last one: the caller may cut
            // at this very row next.
            pieces_.push_back({false, tail_from_, n});
            tail_from_ += n;
            piece_rows_ += n;
            starts_fresh_ = false;
        }
        return pieces_.size();
    }
    update_starts();
    auto k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), row) -
                                      starts_.begin() - 1);
    const std::size_t offset = row - starts_[k];
    // The row already starts a piece, so nothing is split.
    if (offset == 0) return k;
    // Example: piece {file, 20, 5} starting at row 10, cut at row 12, becomes {20, 2} and is
    // followed by the inserted {22, 3}.
    Piece rest = pieces_[k];
    rest.first += offset;
    rest.count -= offset;
    pieces_[k].count = offset;
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k + 1), rest);
    starts_fresh_ = false;
    return k + 1;
}

// splice moves the hit to the front without invalidating list iterators, so the iterators stored
// in cache_index_ stay correct. On a miss, the least recently used row at the back is evicted once
// CACHED_ROWS are held. That eviction is what ends the life of a reference returned for a file
// row.
const Document::Line& Document::file_row(std::size_t index) const {
    if (auto it = cache_index_.find(index); it != cache_index_.end()) {
        cache_.splice(cache_.begin(), cache_, it->second);
        return it->second->second;
    }
    if (cache_.size() >= CACHED_ROWS) {
        cache_index_.erase(cache_.back().first);
        cache_.pop_back();
    }
    cache_.emplace_front(index, to_u32(source_->row(index)));
    cache_index_[index] = cache_.begin();
    return cache_.front().second;
}

// Precedence: rows of added_, then overridden file rows, then the file's own text.
const Document::Line& Document::operator[](std::size_t row) const {
    const Place place = locate(row);
    if (place.added) return added_[place.index];
    if (auto it = overrides_.find(place.index); it != overrides_.end()) return it->second;
    return file_row(place.index);
}

// Unchanged rows that are not cached come back as the source's own bytes, with no decoding. Added,
// overridden and cached rows are re-encoded from their decoded text into `scratch`, which the
// returned view then refers to.
std::string_view Document::utf8_row(std::size_t row, std::string& scratch) const {
    const Place place = locate(row);
    const Line* text = nullptr;
    if (place.added) {
        text = &added_[place.index];
    } else if (auto it = overrides_.find(place.index); it != overrides_.end()) {
        text = &it->second;
    } else if (auto cached = cache_index_.find(place.index); cached != cache_index_.end()) {
        text = &cached->second->second;
    } else {
        return source_->row(place.index);
    }
    scratch = to_utf8(*text);
    return scratch;
}

// first_changed_ is mutable, so a const reader can consume the mark. It is reset to SIZE_MAX until
// the next change.
std::size_t Document::take_first_changed_row() const {
    return std::exchange(first_changed_, SIZE_MAX);
}

// first_changed_ is lowered before the row is returned, because the caller changes it afterwards.
// A file row gets a copy of its decoded text in overrides_, keyed by its file row, so its piece
// stays whole. The copy leaves the cache entry in place.
Document::Line& Document::edit(std::size_t row) {
    first_changed_ = std::min(first_changed_, row);
    const Place place = locate(row);
    if (place.added) return added_[place.index];
    if (auto it = overrides_.find(place.index); it != overrides_.end()) return it->second;
    Line text = file_row(place.index);
    return overrides_.emplace(place.index, std::move(text)).first->second;
}

void Document::insert(std::size_t at, Line row) {
    std::vector<Line> rows;
    rows.push_back(std::move(row));
    insert(at, std::move(rows));
}

// added_ is a deque, so push_back keeps references to its earlier rows valid, including those
// handed out by operator[].
void Document::insert(std::size_t at, std::vector<Line> rows) {
    if (rows.empty()) return;
    first_changed_ = std::min(first_changed_, at);
    const std::size_t k = split_at(at);
    const std::size_t first = added_.size();
    const std::size_t n = rows.size();
    for (Line& row : rows) added_.push_back(std::move(row));
    // Rows typed one after the other land next to each other in added_: one piece for them all.
    if (k > 0 && pieces_[k - 1].added && pieces_[k - 1].first + pieces_[k - 1].count == first) {
        pieces_[k - 1].count += n;
    } else {
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k), Piece{true, first, n});
    }
    // Only piece rows grow. If `at` was inside the tail, split_at has already moved the tail rows
    // before it into a piece.
    piece_rows_ += n;
    starts_fresh_ = false;
}

// Splitting at both ends makes pieces [a, b) hold exactly the removed rows. Tail rows in the range
// were moved into pieces by split_at, so piece_rows_ can then drop by the whole count. The indices
// of added_ are kept, so pieces after the range still point at their rows.
void Document::erase(std::size_t first, std::size_t last) {
    last = std::min(last, size());
    if (first >= last) return;
    first_changed_ = std::min(first_changed_, first);
    const std::size_t a = split_at(first);
    const std::size_t b = split_at(last);
    for (std::size_t k = a; k < b; ++k) {
        const Piece& piece = pieces_[k];
        if (piece.added) {
            // Removed rows are not shown again (undo inserts them anew): free their text.
            for (std::size_t i = piece.first; i < piece.first + piece.count; ++i)
                Line().swap(added_[i]);
        } else {
            // Overrides of the removed file rows are dropped with them, so the rows' changed text
            // is freed.
            overrides_.erase(overrides_.lower_bound(piece.first),
                             overrides_.lower_bound(piece.first + piece.count));
        }
    }
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(a),
                  pieces_.begin() + static_cast<std::ptrdiff_t>(b));
    piece_rows_ -= last - first;
    starts_fresh_ = false;
}

// Added rows are returned at once without being searched. For a run of file rows, the search stops
// before the next overridden row, because the raw file text there no longer holds the row's
// current content. Example: `from` 10 maps to file row 100 with run_end 20 and an override at 104.
// Then file rows 100 to 103 are searched, and if none hits, the next pass returns row 14.
std::size_t Document::next_candidate(std::string_view needle, std::size_t from,
                                     std::size_t to) const {
    to = std::min(to, size());
    while (from < to) {
        // The run of the file's rows that `from` lies in, and how far it goes.
        std::size_t file_row, run_end;
        if (from >= piece_rows_) {
            file_row = tail_from_ + (from - piece_rows_);
            run_end = to;
        } else {
            update_starts();
            auto k = static_cast<std::size_t>(
                std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin() - 1);
            if (pieces_[k].added) return from;
            file_row = pieces_[k].first + (from - starts_[k]);
            run_end = std::min(to, starts_[k] + pieces_[k].count);
        }
        // Changed rows of the file are candidates of their own.
        auto changed = overrides_.lower_bound(file_row);
        // The overridden row is the current row itself.
        if (changed != overrides_.end() && changed->first == file_row) return from;
        std::size_t stop = run_end;
        // The override lies inside the remaining run, so the raw search must end just before it.
        if (changed != overrides_.end() && changed->first < file_row + (run_end - from)) {
            stop = from + (changed->first - file_row);
        }
        const std::size_t hit = source_->find_row(needle, file_row, file_row + (stop - from));
        // find_row returns its end bound when nothing is found, so anything below it is a hit,
        // translated back to a document row.
        if (hit < file_row + (stop - from)) return from + (hit - file_row);
        from = stop;
    }
    return to;
}

// Only file rows past exposed_ are searched. The source is indexed further in steps that start at
// 65,536 rows and double up to 4,194,304 rows. The result is the distance from exposed_ to the hit
// plus one, so loading that many more rows shows the hit. Example: exposed_ 1000 and a hit at file
// row 1500 give 501. The result is 0 when the input ends or a file read in place has changed.
std::size_t Document::rows_to_next_candidate(std::string_view needle) {
    if (!source_) return 0;
    std::size_t searched = exposed_;
    std::size_t step = std::size_t{1} << 16;
    for (;;) {
        const std::size_t known = source_->rows();
        if (searched < known) {
            const std::size_t hit = source_->find_row(needle, searched, known);
            if (hit < known) return hit - exposed_ + 1;
            searched = known;
        }
        if (source_->at_end()) return 0;
        if (source_->reads_file_in_place() && !source_->in_sync()) return 0;
        source_->index_upto(known + step);
        step = std::min(step * 2, std::size_t{1} << 22);
    }
}

// Only rows the user supplied are checked: rows of added_ still referenced by a piece, and every
// override.
bool Document::has_surrogates() const {
    for (const Piece& piece : pieces_) {
        if (!piece.added) continue;
        for (std::size_t i = piece.first; i < piece.first + piece.count; ++i) {
            if (holds_surrogate(added_[i])) return true;
        }
    }
    return std::any_of(overrides_.begin(), overrides_.end(),
                       [](const auto& entry) { return holds_surrogate(entry.second); });
}

// Rows are gathered in `buffer` and handed to `out` whenever it reaches WRITE_PIECE. `separate`
// puts the separator before every row except the first.
void Document::write(std::string_view separator, const std::function<void(std::string_view)>& out,
                     const io_posix::RangeCopier* copy) const {
    std::string buffer;
    bool first_row = true;
    auto flush = [&] {
        if (!buffer.empty()) out(buffer);
        buffer.clear();
    };
    auto separate = [&] {
        if (!first_row) buffer += separator;
        first_row = false;
    };
    auto row_text = [&](const Line& text) {
        separate();
        buffer += to_utf8(text);
        if (buffer.size() >= WRITE_PIECE) flush();
    };
    // Runs of the file's rows go out as the file has them when its line ends are the ones
    // written; otherwise row by row.
    const bool copy_runs =
        source_ && source_->uniform_separators() &&
        (source_->first_separator().empty() || source_->first_separator() == separator);
    // Walks file rows [from, to) in order, sending each stretch between overrides as unchanged
    // file rows and each overridden row as its new text.
    auto file_rows = [&](std::size_t from, std::size_t to) {
        auto it = overrides_.lower_bound(from);
        while (from < to) {
            // The next overridden file row inside [from, to), or `to` when there is none.
            const std::size_t stop = it != overrides_.end() && it->first < to ? it->first : to;
            if (from < stop) {
                if (copy_runs) {
                    // The separator for the run's first row goes into the buffer, and the buffer
                    // is flushed before the copy, so output order is kept. copy_rows carries the
                    // file's own line ends between the run's rows but not after its last row,
                    // which the next separate supplies.
                    separate();
                    flush();
                    source_->copy_rows(from, stop, out, copy);
                } else {
                    for (std::size_t r = from; r < stop; ++r) {
                        separate();
                        // The second argument requests a strict read, so a file that changed since
                        // it was indexed makes writing throw, not write missing rows.
                        buffer += source_->row(r, true);
                        if (buffer.size() >= WRITE_PIECE) flush();
                    }
                }
            }
            // The row at `stop` is overridden: its new text is written and the walk continues just
            // past it.
            if (stop < to) {
                row_text(it->second);
                ++it;
                from = stop + 1;
            } else {
                from = to;
            }
        }
    };
    for (const Piece& piece : pieces_) {
        if (piece.added) {
            for (std::size_t i = piece.first; i < piece.first + piece.count; ++i)
                row_text(added_[i]);
        } else {
            file_rows(piece.first, piece.first + piece.count);
        }
    }
    // The tail comes after every piece.
    file_rows(tail_from_, exposed_);
    flush();
}

// Sums the capacities of the held texts, the source's own figure, and the piece and start tables.
// A fixed amount is added per override and per cache entry.
std::size_t Document::memory_bytes() const {
    std::size_t total = source_ ? source_->memory_bytes() : 0;
    total += pieces_.capacity() * sizeof(Piece) + starts_.capacity() * sizeof(std::size_t);
    for (const auto& entry : overrides_) total += entry.second.capacity() * sizeof(char32_t) + 64;
    for (const Line& row : added_) total += row.capacity() * sizeof(char32_t) + sizeof(Line);
    for (const auto& entry : cache_) total += entry.second.capacity() * sizeof(char32_t) + 96;
    return total;
}

// Compares the shown rows one by one through operator[], which decodes file rows through each
// document's cache.
bool operator==(const Document& a, const Document& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r] != b[r]) return false;
    }
    return true;
}

}  // namespace velmora
