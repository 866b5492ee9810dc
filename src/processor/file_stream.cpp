#include "processor/file_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "const/argconstants.hpp"
#include "processor/file_loop.hpp"
#include "processor/prefixes.hpp"
#include "processor/transformations.hpp"
#include "service/helper/encoding.hpp"
#include "service/helper/interrupt.hpp"
#include "service/helper/io_posix.hpp"
#include "service/helper/output.hpp"
#include "service/helper/text_escapes.hpp"
#include "service/helper/utf8_codec.hpp"

namespace velmora {

namespace {

constexpr std::size_t PIECE = 4u << 20;

// Options whose work is done per line, or outside the content: a piece at a time gives the same
// output as the whole file at once.
constexpr int PER_LINE_OPTIONS[] = {
    ARGS_DEBUG,
    ARGS_DEBUG_LOG,
    ARGS_LLENGTH,
    ARGS_NUMBER,
    ARGS_FILE_PREFIX,
    ARGS_FFILE_PREFIX,
    ARGS_ENDS,
    ARGS_CHR,
    ARGS_EOL,
    ARGS_BLANK,
    ARGS_ECHO,
    ARGS_STDIN,
    ARGS_ONELINE,
    ARGS_URI,
    ARGS_FILES,
    ARGS_DIRECTORIES,
    ARGS_SUM,
    ARGS_WORDCOUNT,
    ARGS_CHARCOUNT,
    ARGS_GREP,
    ARGS_GREP_ONLY,
    ARGS_NOKEYWORD,
    ARGS_NOBREAK,
    ARGS_WATCH,
    ARGS_DOTFILES,
    ARGS_PLAIN_ONLY,
    ARGS_NOCOL,
    ARGS_RECONFIGURE,
    ARGS_RECONFIGURE_IN,
    ARGS_RECONFIGURE_OUT,
    ARGS_RECONFIGURE_ERR,
    ARGS_CUT,
    ARGS_REPLACE,
    ARGS_B64D,
};

// Options that leave every line as it is.
constexpr int NEUTRAL_OPTIONS[] = {
    ARGS_DEBUG,           ARGS_DEBUG_LOG,       ARGS_ECHO,
    ARGS_STDIN,           ARGS_ONELINE,         ARGS_URI,
    ARGS_FILES,           ARGS_DIRECTORIES,     ARGS_SUM,
    ARGS_WORDCOUNT,       ARGS_CHARCOUNT,       ARGS_NOBREAK,
    ARGS_WATCH,           ARGS_DOTFILES,        ARGS_PLAIN_ONLY,
    ARGS_NOCOL,           ARGS_RECONFIGURE,     ARGS_RECONFIGURE_IN,
    ARGS_RECONFIGURE_OUT, ARGS_RECONFIGURE_ERR, ARGS_B64D,
};

template <std::size_t N>
bool only(const Arguments& args, const int (&allowed)[N]) {
    return std::all_of(args.begin(), args.end(), [&](const ArgPair& p) {
        return std::find(std::begin(allowed), std::end(allowed), p.id) != std::end(allowed);
    });
}

bool has_range(const ArgParser& parser) {
    const Slice& t = parser.file_truncate;
    return t[0] || t[1] || t[2];
}

/// Whether every line of the run prints exactly as read, apart from a line number.
bool is_plain(const AppContext& ctx) {
    if (!ctx.arg_parser->file_queries.empty()) return false;
    return std::all_of(ctx.u_args.begin(), ctx.u_args.end(), [](const ArgPair& p) {
        return p.id == ARGS_NUMBER ||
               std::find(std::begin(NEUTRAL_OPTIONS), std::end(NEUTRAL_OPTIONS), p.id) !=
                   std::end(NEUTRAL_OPTIONS);
    });
}

/// Line ends other than LF that the line splitting also honours.
bool has_other_line_ends(std::string_view text) {
    const char* data = text.data();
    const std::size_t n = text.size();
    for (char c : {'\r', '\v', '\f', '\x1c', '\x1d', '\x1e'}) {
        if (std::memchr(data, c, n) != nullptr) return true;
    }
    // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\xc2', n - (p - data))));) {
        if (++p < data + n && *p == '\x85') return true;
    }
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\xe2', n - (p - data))));) {
        if (++p + 1 < data + n && p[0] == '\x80' && (p[1] == '\xa8' || p[1] == '\xa9')) return true;
    }
    return false;
}

/// Reads a file piece by piece into one reusable buffer; what the caller leaves unconsumed is
/// kept in front of the next piece.
class PieceReader {
  public:
    explicit PieceReader(int fd) : fd_(fd) {}
    /// Reads up to one more piece; false at end of file (or on a read error). Throws on Ctrl+C.
    bool read_more() {
        if (start_ > 0) {
            std::memmove(data_.get(), data_.get() + start_, size_ - start_);
            size_ -= start_;
            start_ = 0;
        }
        if (capacity_ - size_ < PIECE) grow(size_ + PIECE);
        ssize_t n;
        do {
            n = ::read(fd_, data_.get() + size_, PIECE);
            if (n < 0 && errno == EINTR) check_interrupt();
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        size_ += static_cast<std::size_t>(n);
        return true;
    }
    std::string_view unconsumed() const { return {data_.get() + start_, size_ - start_}; }
    void consume(std::size_t bytes) { start_ += bytes; }

  private:
    void grow(std::size_t needed) {
        std::size_t capacity = std::max(needed, capacity_ * 2);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    int fd_;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t start_ = 0;
};

bool file_is_valid_utf8(int fd) {
    PieceReader reader(fd);
    while (reader.read_more()) {
        std::string_view data = reader.unconsumed();
        std::size_t valid = utf8::valid_prefix_length(data);
        // up to three bytes at the end may be a character cut by the piece boundary
        if (data.size() - valid > 3) return false;
        reader.consume(valid);
    }
    return reader.unconsumed().empty();
}

bool has_ansi_marker(std::string_view text) {
    return std::memchr(text.data(), '\x1b', text.size()) != nullptr;
}

/// Writes each line with its number prefix; returns the number of lines.
long long write_numbered_piece(const AppContext& ctx, std::string_view piece,
                               long long first_number, long long file_number) {
    long long number = first_number;
    const LinePrefixWriter prefixes(ctx, file_number);
    std::string row;
    auto write_line = [&](std::string_view line) {
        row.clear();
        prefixes.append(row, number++);
        row.append(line);
        row.push_back('\n');
        out().write(row);
    };
    if (has_other_line_ends(piece)) {
        for (std::string_view line : split_lines(piece)) write_line(line);
        return number - first_number;
    }
    // only LF ends lines here: find them directly
    std::size_t start = 0;
    while (start < piece.size()) {
        const void* lf = std::memchr(piece.data() + start, '\n', piece.size() - start);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data())
                             : piece.size();
        write_line(piece.substr(start, end - start));
        start = end + 1;
    }
    return number - first_number;
}

void write_plain_piece(std::string_view piece) {
    if (!has_other_line_ends(piece)) {
        out().write(piece);
        if (!piece.empty() && piece.back() != '\n') out().put('\n');
        return;
    }
    for (std::string_view line : split_lines(piece)) {
        out().write(line);
        out().put('\n');
    }
}

}  // namespace

long long stream_min_size() {
    static const long long size = [] {
        const char* v = std::getenv("VELMORA_STREAM_MIN_SIZE");
        if (v != nullptr && *v != '\0') return std::atoll(v);
        return 8LL << 20;
    }();
    return size;
}

bool can_stream(const AppContext& ctx) {
    if (!is_utf8_name(ctx.arg_parser->file_encoding) || has_range(*ctx.arg_parser)) return false;
    if (!only(ctx.u_args, PER_LINE_OPTIONS)) return false;
    // grep context lines look across rows
    return !(ctx.u_args[ARGS_GREP] && ctx.const_dic.integer(DKW::GREP_CONTEXT_LINES) > 0);
}

bool stream_file(AppContext& ctx, std::size_t index) {
    const File& file = ctx.u_files[index];
    int fd = io_posix::open_read_descriptor(file.path.c_str());
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!file_is_valid_utf8(fd) || ::lseek(fd, 0, SEEK_SET) != 0) return false;

    const bool strip = !out().is_terminal() && ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE);
    const bool plain = is_plain(ctx);
    const bool keep_ends = ctx.u_args[ARGS_EOL];
    const bool numbered = ctx.u_args[ARGS_NUMBER];
    PieceReader reader(fd);
    long long line_offset = 0;
    bool more = true;
    while (more) {
        check_interrupt();
        more = reader.read_more();
        std::string_view buffer = reader.unconsumed();
        // a piece ends after its last LF, so that no line end and no character is cut
        std::size_t cut = more ? buffer.rfind('\n') : buffer.size() - 1;
        if (buffer.empty() || (more && cut == std::string_view::npos)) continue;
        std::string_view piece = buffer.substr(0, cut + 1);
        std::string stripped;
        if (strip && has_ansi_marker(piece)) {
            stripped = strip_ansi_text(piece);
            piece = stripped;
        }
        if (plain && numbered) {
            line_offset += write_numbered_piece(ctx, piece, line_offset + 1,
                                                static_cast<long long>(index) + 1);
        } else if (plain) {
            write_plain_piece(piece);
        } else {
            std::vector<std::string> lines;
            for (std::string_view line : split_lines(piece, keep_ends)) lines.emplace_back(line);
            line_offset += static_cast<long long>(lines.size());
            ctx.content = ContentBuffer::from_lines(std::move(lines));
            edit_content(ctx, static_cast<long long>(index),
                         line_offset - static_cast<long long>(ctx.content.size()));
        }
        reader.consume(cut + 1);
    }
    return true;
}

}  // namespace velmora
