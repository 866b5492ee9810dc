/*
 * Indexes where each row starts by decoding the input to UTF-8 block by block and scanning it for
 * line ends. It then reads rows back by offset. A FILE source is a regular UTF-8 file read in
 * place, with offsets into the file past base_. A SPILL source decodes into an unlinked temporary
 * file that row reads then use. A TEXT source holds its text in memory. index_upto drives
 * read_block, which feeds the decoder and then scan, which records starts through add_row_start.
 * Size and modification time recorded at open are checked again by still_in_sync; a change ends
 * indexing and makes strict reads throw.
 */
#include "service/document/row_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "domain/errors.hpp"
#include "service/io/io_helper.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora {

namespace {

/// The first read is as small as a screenful needs; later reads of the same request grow up to
/// this size, so that going to the end of a big file takes few system calls.
constexpr std::size_t FIRST_READ = std::size_t{1} << 16;
constexpr std::size_t LARGEST_READ = std::size_t{1} << 22;
/// Rows are read back in aligned blocks of this size; a row that crosses blocks is read alone.
constexpr std::size_t BLOCK = std::size_t{1} << 18;
/// A character of any supported encoding is at most this long: what a block may cut.
constexpr std::size_t LONGEST_CHARACTER = 4;

// The message text is produced by IoError, so it reads the same as that of a thrown IoError.
std::string errno_message(int error_number) {
    return IoError(error_number, std::strerror(error_number)).what();
}

}  // namespace

// index_ always starts with the start of row 0 at offset 0, so it holds one entry more than the
// rows whose end is known until the input ends.
std::unique_ptr<RowSource> RowSource::open_file(const std::string& path,
                                                std::string_view encoding) {
    std::unique_ptr<RowSource> source(new RowSource());
    // The encoding is looked at first: an unknown name is the failure even for a missing file.
    source->decoder_ = std::make_unique<StreamDecoder>(encoding, ErrorMode::STRICT);
    source->utf8_ = is_utf8_name(encoding);
    source->input_.reset(io_posix::open_read_descriptor(path.c_str()));
    // The error carries the path and the errno of the failed open.
    if (source->input_.get() < 0) throw io_posix::os_error(errno, path);
    source->note_file_state();
    // Only for regular UTF-8 input are decoded offsets the same as file offsets, which lets rows
    // be read from the file itself; everything else goes through the spill file.
    source->kind_ = source->utf8_ && source->regular_ ? Kind::FILE : Kind::SPILL;
    source->index_.push(0);
    return source;
}

std::unique_ptr<RowSource> RowSource::open_section(io_posix::FileDescriptor file,
                                                   std::uint64_t offset, LineEnds ends) {
    std::unique_ptr<RowSource> source(new RowSource());
    source->decoder_ = std::make_unique<StreamDecoder>("utf-8", ErrorMode::STRICT);
    source->utf8_ = true;
    source->ends_ = ends;
    source->base_ = offset;
    source->input_ = std::move(file);
    source->note_file_state();
    // Rows are read with pread at base_ plus their offset, which requires a regular file.
    if (!source->regular_) throw IoError(EINVAL, "not a regular file");
    source->kind_ = Kind::FILE;
    source->index_.push(0);
    return source;
}

// A TEXT source is indexed in one pass on the first index_upto.
std::unique_ptr<RowSource> RowSource::of_text(std::string text, LineEnds ends) {
    std::unique_ptr<RowSource> source(new RowSource());
    source->kind_ = Kind::TEXT;
    source->ends_ = ends;
    source->text_ = std::move(text);
    source->index_.push(0);
    return source;
}

RowSource::~RowSource() = default;

// Only regular files get recorded state. Others keep regular_ false and are read sequentially, not
// with pread.
void RowSource::note_file_state() {
    struct stat st {};
    if (::fstat(input_.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    regular_ = true;
    size_at_open_ = static_cast<std::uint64_t>(st.st_size);
    mtime_sec_ = st.st_mtim.tv_sec;
    mtime_nsec_ = st.st_mtim.tv_nsec;
}

// Reads grow from 64 KiB and double up to 4 MiB, until row_count_ reaches `rows` or read_block
// reports the end of input or a failure.
void RowSource::index_upto(std::size_t rows) {
    if (kind_ == Kind::TEXT && !at_end_) {
        // Indexed whole at once: the text is in memory already.
        scan(text_);
        finish_input();
        return;
    }
    std::size_t size = FIRST_READ;
    while (row_count_ < rows && read_block(size)) size = std::min(size * 2, LARGEST_READ);
}

// Other inputs count as in sync unless they were already marked otherwise. Once a change is seen,
// the mark stays for good and at_end_ stops any further indexing.
bool RowSource::still_in_sync() {
    if (!regular_ || out_of_sync_) return !out_of_sync_;
    struct stat st {};
    if (::fstat(input_.get(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) == size_at_open_ &&
        st.st_mtim.tv_sec == mtime_sec_ && st.st_mtim.tv_nsec == mtime_nsec_) {
        return true;
    }
    out_of_sync_ = true;
    failure_ = std::string(OUT_OF_SYNC);
    at_end_ = true;
    return false;
}

// A FILE source keeps its descriptor because rows already indexed are still read from it. Other
// kinds drop the input; a spill file stays readable.
void RowSource::stop(std::string message) {
    failure_ = std::move(message);
    at_end_ = true;
    if (kind_ != Kind::FILE) input_.reset();
}

bool RowSource::read_block(std::size_t size) {
    if (at_end_ || !still_in_sync()) return false;
    // The spill file is created on the first block. It is unlinked right after mkstemp, so only
    // the descriptor keeps it alive.
    if (kind_ == Kind::SPILL && spill_.get() < 0) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
        std::string name = ((ec ? std::filesystem::path("/tmp") : dir) / "vlx-doc-XXXXXX").string();
        int fd = ::mkstemp(name.data());
        if (fd < 0) {
            stop(errno_message(errno));
            return false;
        }
        // Nobody else needs the name: the decoded copy goes away with the descriptor.
        ::unlink(name.c_str());
        spill_.reset(fd);
    }
    std::string& buffer = scratch_;
    buffer.resize(size);
    ssize_t n;
    // pread at an explicit offset makes reading independent of the descriptor's file position.
    if (regular_) {
        do {
            n = ::pread(input_.get(), buffer.data(), buffer.size(),
                        static_cast<off_t>(base_ + input_read_));
        } while (n < 0 && errno == EINTR);
    } else {
        n = io_posix::read_retry(input_.get(), buffer.data(), buffer.size());
    }
    if (n < 0) {
        stop(errno_message(errno));
        return false;
    }
    std::string_view input(buffer.data(), static_cast<std::size_t>(n));
    std::string decoded;
    try {
        // A read of 0 bytes means end of input, and that is passed to the decoder so it finishes.
        decoder_->feed(input, n == 0, decoded);
    } catch (const std::exception& e) {
        if (utf8_) {
            // The rows before the bad bytes are still good: the valid part of what the decoder
            // held back from the last block and of this one.
            std::size_t held = static_cast<std::size_t>(input_read_ - decoded_);
            std::string rest =
                input_tail_.substr(input_tail_.size() - std::min(held, input_tail_.size())) +
                std::string(input);
            std::string_view good =
                std::string_view(rest).substr(0, utf8::valid_prefix_length(rest));
            if (kind_ == Kind::SPILL) io_posix::write_all(spill_.get(), good);
            scan(good);
        }
        stop(e.what());
        return false;
    }
    input_read_ += input.size();
    // input_tail_ keeps the last LONGEST_CHARACTER bytes of input across blocks, for the recovery
    // above.
    input_tail_ += input.substr(input.size() - std::min(input.size(), LONGEST_CHARACTER));
    if (input_tail_.size() > LONGEST_CHARACTER) {
        input_tail_.erase(0, input_tail_.size() - LONGEST_CHARACTER);
    }
    // Decoded text goes to the spill file before scan, so the offsets scan records address that
    // file.
    if (kind_ == Kind::SPILL && !io_posix::write_all(spill_.get(), decoded)) {
        stop(errno_message(errno));
        return false;
    }
    scan(decoded);
    if (n == 0) {
        finish_input();
        return false;
    }
    return true;
}

// row_count_ counts rows whose end is known, one less than the starts held. uniform_ is cleared
// once any separator differs from the first one seen.
void RowSource::add_row_start(std::uint64_t start, std::string_view separator) {
    index_.push(start);
    row_count_ = index_.size() - 1;
    if (first_separator_.empty()) {
        first_separator_ = std::string(separator);
    } else if (separator != first_separator_) {
        uniform_ = false;
    }
}

// Offsets are positions in the decoded text, continuing from where the previous chunk ended. A CR
// at the very end of a chunk is held in pending_cr_, because a LF may open the next chunk.
// Example: "a\r" followed by "\nb" records one row start at the LF's end, with "\r\n".
void RowSource::scan(std::string_view text) {
    const std::uint64_t base = decoded_;
    decoded_ += text.size();
    std::size_t i = 0;
    if (pending_cr_ && !text.empty()) {
        pending_cr_ = false;
        if (text[0] == '\n') {
            add_row_start(base + 1, "\r\n");
            i = 1;
        } else {
            add_row_start(base, "\r");
        }
    }
    const char* data = text.data();
    const std::size_t size = text.size();
    // Unless ends_ is ANY, only LF ends a row. A chunk with no CR takes the memchr path that looks
    // for LF alone.
    const bool any_cr = ends_ == LineEnds::ANY && std::memchr(data + i, '\r', size - i) != nullptr;
    if (!any_cr) {
        while (i < size) {
            const void* lf = std::memchr(data + i, '\n', size - i);
            if (!lf) break;
            i = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
            add_row_start(base + i, "\n");
        }
        return;
    }
    for (; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            add_row_start(base + i + 1, "\n");
        } else if (c == '\r') {
            if (i + 1 == size) {
                pending_cr_ = true;
            } else if (data[i + 1] == '\n') {
                ++i;
                add_row_start(base + i + 1, "\r\n");
            } else {
                add_row_start(base + i + 1, "\r");
            }
        }
    }
}

// A held CR at the end of input ends a row. Counting every start makes the last row real even when
// empty: "a\n" gives the rows "a" and "".
void RowSource::finish_input() {
    if (pending_cr_) {
        pending_cr_ = false;
        add_row_start(decoded_, "\r");
    }
    at_end_ = true;
    row_count_ = index_.size();
    if (kind_ == Kind::SPILL) input_.reset();
}

// The start of the next row, or the end of the decoded text for the last row. The range includes
// the row's line end.
std::uint64_t RowSource::row_limit(std::size_t row) const {
    return row + 1 < index_.size() ? index_[row + 1] : decoded_;
}

// A FILE source that changed throws when strict and otherwise gives back nothing. Read errors
// record only the first failure message. A short read, for example at the end of a file that
// shrank, leaves `out` holding just the bytes that were read.
void RowSource::read_at(int fd, std::uint64_t at, std::size_t size, std::string& out, bool strict) {
    out.resize(size);
    std::size_t got = 0;
    if (kind_ == Kind::FILE && !still_in_sync()) {
        if (strict) throw IoError(ESTALE, failure_);
        out.clear();
        return;
    }
    if (kind_ == Kind::FILE) at += base_;
    while (got < size) {
        ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error_number = errno;
            if (failure_.empty()) failure_ = errno_message(error_number);
            if (strict) throw IoError(error_number, std::strerror(error_number));
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
}

// Ranges inside one 256 KiB aligned block are served from a small ring of cached blocks, replaced
// in turn through next_block_. A range that crosses a block end is read on its own into scratch_,
// whose view lasts only until the next such read. Example: bytes 300000 to 300100 lie in the block
// at 262144 and need its first 37956 bytes.
std::string_view RowSource::bytes(std::uint64_t from, std::uint64_t to, bool strict) {
    const std::size_t length = static_cast<std::size_t>(to - from);
    if (kind_ == Kind::TEXT) return std::string_view(text_).substr(from, length);
    const int fd = kind_ == Kind::FILE ? input_.get() : spill_.get();
    const std::uint64_t aligned = from / BLOCK * BLOCK;
    if (to > aligned + BLOCK) {
        read_at(fd, from, length, scratch_, strict);
        return scratch_;
    }
    const std::size_t need = static_cast<std::size_t>(to - aligned);
    for (Block& block : blocks_) {
        // A block read near the end of the input can be short, so a hit must hold every byte up to
        // `to`.
        if (block.start == aligned && block.data.size() >= need) {
            return std::string_view(block.data).substr(from - aligned, length);
        }
    }
    Block& block = blocks_[next_block_];
    next_block_ = (next_block_ + 1) % std::size(blocks_);
    read_at(fd, aligned, BLOCK, block.data, strict);
    block.start = aligned;
    if (block.data.size() < need) {
        // The bytes are gone (the file was cut short under us): nothing of the row is shown.
        block.start = UINT64_MAX;
        if (strict) throw IoError(ESTALE, std::string(OUT_OF_SYNC));
        return {};
    }
    return std::string_view(block.data).substr(from - aligned, length);
}

// Every row but the last has its line end in range and has it removed: CR LF or a lone CR when
// ends_ is ANY, otherwise LF alone, so a CR before it stays in the text.
std::string_view RowSource::row(std::size_t row, bool strict) {
    std::string_view text = bytes(row_begin(row), row_limit(row), strict);
    if (row + 1 < index_.size() && !text.empty()) {
        if (text.back() == '\n') {
            text.remove_suffix(1);
            if (ends_ == LineEnds::ANY && !text.empty() && text.back() == '\r')
                text.remove_suffix(1);
        } else if (ends_ == LineEnds::ANY && text.back() == '\r') {
            text.remove_suffix(1);
        }
    }
    return text;
}

// The copied bytes run from the first row's start to the end of the last row's text, leaving out
// its line end. The strict read of that last row both finds its length and checks the file. A copy
// through `copy` is bracketed by sync checks, so a change during it throws.
void RowSource::copy_rows(std::size_t first, std::size_t last,
                          const std::function<void(std::string_view)>& write,
                          const io_posix::RangeCopier* copy) {
    if (first >= last) return;
    const std::uint64_t from = row_begin(first);
    const std::uint64_t to = row_begin(last - 1) + row(last - 1, true).size();
    if (kind_ == Kind::TEXT) {
        write(std::string_view(text_).substr(from, to - from));
        return;
    }
    const int fd = kind_ == Kind::FILE ? input_.get() : spill_.get();
    if (copy != nullptr) {
        if (kind_ == Kind::FILE && !still_in_sync()) throw IoError(ESTALE, failure_);
        (*copy)(fd, (kind_ == Kind::FILE ? base_ : 0) + from, to - from);
        // A change while the bytes were copied may have mixed old and new content.
        if (kind_ == Kind::FILE && !still_in_sync()) throw IoError(ESTALE, failure_);
        return;
    }
    std::string piece;
    for (std::uint64_t at = from; at < to;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - at, LARGEST_READ));
        read_at(fd, at, size, piece, true);
        // A short read means the file lost bytes after it was indexed.
        if (piece.size() < size) throw IoError(ESTALE, std::string(OUT_OF_SYNC));
        write(piece);
        at += size;
    }
}

// An empty range or empty needle returns `first`. The raw bytes from the first row's start to the
// last row's end are searched in pieces of at most 4 MiB, and a hit is mapped back to its row by
// binary search over index_ within [first, last). Reads are not strict: a piece cut short ends the
// search with `last`.
std::size_t RowSource::find_row(std::string_view needle, std::size_t first, std::size_t last) {
    if (first >= last || needle.empty()) return first;
    const std::uint64_t from = row_begin(first);
    const std::uint64_t to = row_limit(last - 1);
    // The row that holds the byte at `offset`.
    auto row_of = [&](std::uint64_t offset) {
        std::size_t low = first, high = last;  // index_[low] <= offset < index_[high]
        while (high - low > 1) {
            const std::size_t mid = low + (high - low) / 2;
            (index_[mid] <= offset ? low : high) = mid;
        }
        return low;
    };
    for (std::uint64_t at = from; at < to;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - at, LARGEST_READ));
        std::string_view piece = bytes(at, at + size, false);
        if (piece.size() < needle.size()) break;
        const void* hit = ::memmem(piece.data(), piece.size(), needle.data(), needle.size());
        if (hit != nullptr) {
            return row_of(at +
                          static_cast<std::uint64_t>(static_cast<const char*>(hit) - piece.data()));
        }
        if (at + size >= to) break;
        // The next piece starts early enough to see a match cut by this piece's end.
        at += size - (needle.size() - 1);
    }
    return last;
}

// Counts the index, the scratch buffer, an in-memory text and the cached blocks.
std::size_t RowSource::memory_bytes() const {
    std::size_t total = index_.memory_bytes() + scratch_.capacity() + text_.capacity();
    for (const Block& block : blocks_) total += block.data.capacity();
    return total;
}

}  // namespace velmora
