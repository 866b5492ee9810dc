/*
 * Produces a file's byte view one line at a time through next: a header, then lines of up to 16
 * sliced bytes, then a note when a truncation slice was given. The nested Source reads bytes on
 * demand. A regular file is read through an aligned 1 MiB pread window; any other readable file is
 * first read whole into a buffer. The truncation slice maps each shown position to a file offset.
 * group writes each line into a pre-sized buffer, using a table of fixed-size display entries when
 * every display string is short enough.
 */
#include "service/bytes/raw_viewer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "domain/errors.hpp"
#include "service/io/io_posix.hpp"
#include "service/report/file_stats.hpp"

namespace velmora {

// A regular file is read through a window of pread calls, never mapped: memory stays bounded on
// huge files, and a file that shrinks while it is shown ends the view early instead of faulting.
struct RawViewLines::Source {
    static constexpr std::size_t WINDOW = 1u << 20;

    // Kept open only for a regular file; the destructor closes it.
    int fd = -1;
    std::size_t size = 0;
    std::string
        buffer;  // the whole content of a file that cannot be read by position, or the window
    std::size_t window_start = 0;
    // True when buffer holds the whole content from offset 0, so refill is never called.
    bool whole = true;

    ~Source() {
        if (fd >= 0) ::close(fd);
    }

    // Returns 0 or the errno of the failure.
    int load(const std::string& path) {
        int file = io_posix::open_read_descriptor(path.c_str());
        if (file < 0) return errno;
        struct stat st {};
        if (fstat(file, &st) != 0) {
            int e = errno;
            ::close(file);
            return e;
        }
        // A directory is reported as EISDIR instead of being read.
        if (S_ISDIR(st.st_mode)) {
            ::close(file);
            return EISDIR;
        }
        // A regular file keeps its descriptor and takes its size from fstat; its bytes are read
        // later, through refill.
        if (S_ISREG(st.st_mode)) {
            fd = file;
            size = static_cast<std::size_t>(st.st_size);
            whole = false;
            return 0;
        }
        // Any other kind of file is read to its end in 64 KiB chunks, retrying interrupted reads.
        char chunk[1 << 16];
        while (true) {
            ssize_t n = ::read(file, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR) continue;
                int e = errno;
                ::close(file);
                return e;
            }
            if (n == 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(file);
        size = buffer.size();
        return 0;
    }

    /// The byte at `pos` (< size); false when the file no longer holds it.
    bool byte(std::size_t pos, unsigned char& value) { return bytes(pos, 1, &value) == 1; }

    /// Copies up to `n` bytes from `pos` on; returns how many the file still holds.
    std::size_t bytes(std::size_t pos, std::size_t n, unsigned char* out) {
        std::size_t have = 0;
        while (have < n) {
            const std::size_t at = pos + have;
            // A byte outside the current window triggers a refill; if the new window still does
            // not reach it, the file is shorter now and the copy stops short.
            if (!whole && (at < window_start || at >= window_start + buffer.size())) refill(at);
            if (at < window_start || at >= window_start + buffer.size()) break;
            // Copies as much as the window holds in one run, then loops for the rest, which may
            // lie in the next window.
            const std::size_t run = std::min(n - have, window_start + buffer.size() - at);
            std::memcpy(out + have, buffer.data() + (at - window_start), run);
            have += run;
        }
        return have;
    }

    void refill(std::size_t pos) {
        // aligned windows serve reading forwards and backwards alike
        window_start = pos - pos % WINDOW;
        buffer.resize(WINDOW);
        std::size_t got = 0;
        while (got < WINDOW) {
            ssize_t n = ::pread(fd, buffer.data() + got, WINDOW - got,
                                static_cast<off_t>(window_start + got));
            if (n < 0 && errno == EINTR) continue;
            // End of file or an error ends the window early; the buffer is then shrunk to what was
            // read, possibly nothing.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        buffer.resize(got);
    }
};

namespace {

constexpr char HEX_UPPER[] = "0123456789ABCDEF";
constexpr char HEX_LOWER[] = "0123456789abcdef";

// An unset slice bound shows as None.
std::string bound_text(const Bound& b) { return b ? std::to_string(*b) : "None"; }

}  // namespace

RawViewLines::RawViewLines(const std::string& path, char mode, const Slice& truncate,
                           std::string_view file_encoding, const ColorDic& colors)
    : source_(std::make_unique<Source>()),
      mode_(mode == 'x' || mode == 'b' ? mode : 'X'),
      truncate_(truncate),
      truncated_(truncate[0] || truncate[1] || truncate[2]),
      display_(file_encoding, 16),
      color_(colors[CKW::RAWVIEWER]),
      reset_(colors[CKW::RESET_ALL]) {
    // On a load failure only error_ is set; range_ and the tables stay empty, and next shows the
    // error line alone.
    int e = source_->load(path);
    if (e != 0) {
        error_ = os_error_kind_name(e);
        return;
    }
    // range_ maps sliced positions to file offsets and gives their count, based on the size seen
    // when the file was opened.
    range_ = slice_span(static_cast<long long>(source_->size), truncate_);
    for (const std::string& text : display_.table())
        longest_char_ = std::max(longest_char_, text.size());
    // The extra byte is the leading space; the packed path is used only when every entry fits the
    // 8-byte slot.
    packed_ = longest_char_ + 1 <= sizeof(PackedChar::bytes);
    if (!packed_) return;
    for (std::size_t b = 0; b < 256; ++b) {
        PackedChar& c = packed_table_[b];
        c.bytes[0] = ' ';
        // The unused tail of each slot stays zero; only size bytes of it end up in the line.
        std::memcpy(c.bytes + 1, display_.table()[b].data(), display_.table()[b].size());
        c.size = static_cast<unsigned char>(1 + display_.table()[b].size());
    }
}

RawViewLines::~RawViewLines() = default;

void RawViewLines::header(std::string& line) const {
    line = color_;
    line += "Address  ";
    for (int c = 0; c < 16; ++c) {
        line += HEX_UPPER[c >> 4];
        line += HEX_UPPER[c & 15];
        line += ' ';
        // In base 2 each byte column is 8 digits wide, so each two-digit label is padded with 6
        // spaces to stay above its byte.
        if (mode_ == 'b') line.append(6, ' ');
    }
    line += "# Decoded Text                   ";
    line += reset_;
}

std::size_t RawViewLines::group(std::string& line, std::size_t first, std::size_t n) {
    unsigned char bytes[16];
    std::size_t have = 0;
    // A step of 1 means consecutive file offsets, read with one copy; any other step fetches each
    // byte at its own offset.
    if (range_.step == 1) {
        have = source_->bytes(static_cast<std::size_t>(range_.at(static_cast<long long>(first))), n,
                              bytes);
    } else {
        while (have < n) {
            long long index = range_.at(static_cast<long long>(first + have));
            if (!source_->byte(static_cast<std::size_t>(index), bytes[have])) break;
            ++have;
        }
    }
    n = have;  // fewer: the file shrank
    if (n == 0) return 0;
    const unsigned char* p = bytes;
    const std::size_t width = mode_ == 'b' ? 8 : 2;
    // Written through a pointer into a buffer sized for the longest line: this is the hot loop
    // of a byte view.
    const std::size_t longest = 2 * color_.size() + 2 * reset_.size() + 8 + 2 + 16 * (width + 1) +
                                1 + 16 * (1 + longest_char_) + sizeof(PackedChar::bytes);
    // The bound covers the colors, the 8 address digits, the spacer, 16 byte columns, the '#' and
    // 16 decoded entries, plus one full slot of slack for the packed copy.
    line.resize(longest);
    char* o = line.data();
    auto put = [&o](std::string_view text) {
        std::memcpy(o, text.data(), text.size());
        o += text.size();
    };
    put(color_);
    std::size_t offset = first;
    // The address is the sliced position, not the file offset; its upper-case hex digits are
    // written from the right, so o[7] gets the lowest digit.
    for (int k = 7; k >= 0; --k) {
        o[k] = HEX_UPPER[offset & 15];
        offset >>= 4;
    }
    o += 8;
    put(reset_);
    *o++ = ' ';
    const char* digits = mode_ == 'x' ? HEX_LOWER : HEX_UPPER;
    for (std::size_t k = 0; k < n; ++k) {
        // Base 2 writes the most significant bit first: 0x41 gives 01000001.
        if (width == 2) {
            o[0] = digits[p[k] >> 4];
            o[1] = digits[p[k] & 15];
        } else {
            for (int bit = 0; bit < 8; ++bit)
                o[bit] = static_cast<char>('0' + ((p[k] >> (7 - bit)) & 1));
        }
        o[width] = ' ';
        o += width + 1;
    }
    // The "#" stands in the same column whether the group is complete or not.
    const std::size_t pad = (width + 1) * (16 - n);
    std::memset(o, ' ', pad);
    o += pad;
    put(color_);
    *o++ = '#';
    put(reset_);
    if (packed_) {
        // a fixed-size copy per byte; the buffer has room for the longest entry past the end
        for (std::size_t k = 0; k < n; ++k) {
            const PackedChar& c = packed_table_[p[k]];
            // Copies all 8 bytes of the slot but advances only by its size, so the next entry
            // overwrites the tail; the slack in longest keeps the last copy inside the buffer.
            std::memcpy(o, c.bytes, sizeof c.bytes);
            o += c.size;
        }
    } else {
        const auto& table = display_.table();
        for (std::size_t k = 0; k < n; ++k) {
            *o++ = ' ';
            put(table[p[k]]);
        }
    }
    // Cuts the line back to the bytes actually written.
    line.resize(static_cast<std::size_t>(o - line.data()));
    return n;
}

bool RawViewLines::next(std::string& line) {
    // A failed load yields one line, the error name, and then the view ends.
    if (!error_.empty()) {
        if (stage_ == Stage::DONE) return false;
        line = error_;
        stage_ = Stage::DONE;
        return true;
    }
    switch (stage_) {
        case Stage::HEADER:
            header(line);
            stage_ = Stage::GROUPS;
            return true;
        case Stage::GROUPS:
            // position_ counts the sliced bytes already shown; each group takes at most 16 of
            // them.
            if (position_ < static_cast<std::size_t>(range_.count)) {
                std::size_t n = group(
                    line, position_,
                    std::min<std::size_t>(16, static_cast<std::size_t>(range_.count) - position_));
                position_ += n;
                if (n > 0) return true;
                // A group of zero bytes means the file shrank below the range, so the view ends
                // without further reads.
                position_ = static_cast<std::size_t>(range_.count);  // the file ended early
            }
            stage_ = Stage::NOTE;
            // Drops into NOTE in the same call, so the last group is followed directly by the note
            // or by the end.
            [[fallthrough]];
        case Stage::NOTE:
            stage_ = Stage::DONE;
            if (truncated_) {
                line = "The raw file content was truncated to [" + bound_text(truncate_[0]) + ", " +
                       bound_text(truncate_[1]) + ", " + bound_text(truncate_[2]) +
                       "]. The address information could be wrong.";
                return true;
            }
            return false;
        case Stage::DONE:
            return false;
    }
    return false;
}

}  // namespace velmora
