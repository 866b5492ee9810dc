#include "processor/printing/line_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "const/argconstants.hpp"
#include "processor/printing/emitter.hpp"
#include "processor/printing/line_squeezer.hpp"
#include "processor/printing/piece_reader.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/printing/piece_writer.hpp"
#include "processor/printing/prefixes.hpp"
#include "processor/printing/query_printer.hpp"
#include "processor/transformations.hpp"
#include "service/archive/archive_viewer.hpp"
#include "service/io/file_text.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/query/ansi_line.hpp"
#include "service/text/case_fold.hpp"
#include "service/text/encoding.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8.hpp"
#include "service/text/utf8_codec.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

struct TableRow {
    std::string_view line;
    long long repeats;   // how many equal lines -u collapsed into this one
    std::size_t number;  // where the line stood in the file, from 1 (for -n)
};

/// Prints the lines of text whose lines all end in LF, last first; they are found from the end,
/// with no table.
void print_reversed(std::string_view text) {
    OutputStream& output = out();
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == '\n') --end;  // a final line end starts no empty line
    for (;;) {
        const void* lf = end == 0 ? nullptr : ::memrchr(text.data(), '\n', end);
        std::size_t start =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : 0;
        output.write(text.substr(start, end - start));
        output.put('\n');
        if (start == 0) return;
        end = start - 1;
    }
}

std::vector<TableRow> split_rows(std::string_view text, bool other_line_ends) {
    std::vector<TableRow> rows;
    if (other_line_ends) {
        for (std::string_view line : split_lines(text)) rows.push_back({line, 1, rows.size() + 1});
        return rows;
    }
    rows.reserve(text.size() / 32);
    std::size_t start = 0;
    while (start < text.size()) {
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        rows.push_back({text.substr(start, end - start), 1, rows.size() + 1});
        start = end + 1;
    }
    return rows;
}

void squeeze(std::vector<TableRow>& rows) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[i].line == rows[kept - 1].line) {
            rows[kept - 1].repeats += rows[i].repeats;
            continue;
        }
        rows[kept++] = rows[i];
    }
    rows.resize(kept);
}

/// Stable sort by the case-folded line; the folding is looked at only where two lines part.
void sort_rows(std::vector<TableRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        return compare_case_folded(a.line, b.line) < 0;
    });
}

/// Stable sort by the number of characters of the line.
void sort_rows_by_length(std::vector<TableRow>& rows) {
    std::vector<std::size_t> lengths(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) lengths[i] = utf8::char_count(rows[i].line);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    lengths = std::vector<std::size_t>();
    // Rows move into place cycle by cycle (no second table): position j takes the row at
    // order[j], and a placed position is marked by order[j] == j.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (order[i] == i) continue;
        const TableRow first = rows[i];
        std::size_t j = i;
        while (order[j] != i) {
            const std::size_t from = order[j];
            rows[j] = rows[from];
            order[j] = j;
            j = from;
        }
        rows[j] = first;
        order[j] = j;
    }
}

/// Prints the lines of a run of whole lines, last first.
void print_reversed(std::string_view text, bool other_line_ends) {
    if (!other_line_ends) {
        print_reversed(text);
        return;
    }
    std::vector<std::string_view> lines = split_lines(text);
    OutputStream& output = out();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        output.write(*line);
        output.put('\n');
    }
}

/// Reads `size` bytes at `offset` into `into`; false on a read error or when the file ended early.
bool read_at(int fd, long long offset, std::size_t size, char* into) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, into + done, size - done,
                            static_cast<off_t>(offset + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR) {
            check_interrupt();
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool print_lines_backwards(AppContext& ctx, std::size_t index, const PrintPlan& plan) {
    File& file = ctx.u_files[index];
    // files that would not be printed as text at all are left to the whole path
    if (ctx.u_args[ARGS_PLAIN_ONLY] || is_listable_archive(file.path)) return false;
    const io_posix::FileDescriptor file_descriptor(
        io_posix::open_read_descriptor(file.path.c_str()));
    const int fd = file_descriptor.get();
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;

    PieceText text(plan.fallback, plan.strip_colors);
    // The file is read from its end. A piece starts after the first LF of what was read, so that
    // it holds whole lines (no line end and no character is cut); the bytes before that LF wait,
    // in the order they were read, until the line they belong to is whole.
    std::vector<std::string> waiting;
    // both buffers live across the pieces: no fresh memory for each
    const std::size_t backward_piece = piece_sizes().backward;
    const std::unique_ptr<char[]> buffer(new char[backward_piece]);
    std::string joined;  // a piece made of the chunk and what waits
    long long offset = st.st_size;
    bool started = false;
    while (offset > 0) {
        check_interrupt();
        const std::size_t size = static_cast<std::size_t>(
            std::min<long long>(offset, static_cast<long long>(backward_piece)));
        offset -= static_cast<long long>(size);
        if (!read_at(fd, offset, size, buffer.get())) {
            if (!started) return false;
            break;  // the file shrank while read: what was read is printed
        }
        const std::string_view chunk(buffer.get(), size);
        std::size_t cut = 0;
        if (offset > 0) {
            cut = chunk.find('\n');
            if (cut == std::string_view::npos) {
                waiting.emplace_back(chunk);
                continue;
            }
            ++cut;
        }
        std::string_view piece = chunk.substr(cut);
        if (!waiting.empty()) {
            joined.assign(piece);
            for (auto part = waiting.rbegin(); part != waiting.rend(); ++part) joined += *part;
            waiting.clear();
            piece = joined;
        }
        if (cut > 0) waiting.emplace_back(chunk.substr(0, cut));
        if (piece.empty()) continue;

        utf8::TextScan scan;
        std::string shown;
        piece = text.next(piece, shown, scan);
        if (!text.valid()) file.set_plaintext(false);
        started = true;
        // the last line of the file may strip or decode to nothing: it then starts no line
        if (piece.empty()) continue;
        print_reversed(piece, scan.other_line_ends);
    }
    return true;
}

bool print_reordered_lines(AppContext& ctx, std::size_t index, const PrintPlan& plan) {
    FileText file;
    if (!file.read(ctx.u_files[index].path) || file.view().empty()) return false;
    std::string_view text = file.view();
    utf8::TextScan scan = utf8::scan_text(text);
    if (!scan.valid) return false;
    std::string stripped;
    if (scan.escapes && plan.strip_colors) {
        stripped = strip_ansi_text(text);
        if (stripped.empty()) return false;  // the whole path tells about the empty content
        text = stripped;
    }
    std::vector<TableRow> rows = split_rows(text, scan.other_line_ends);
    for (const ArgPair& p : ctx.u_args) {
        check_interrupt();
        if (p.id == ARGS_REVERSE) std::reverse(rows.begin(), rows.end());
        if (p.id == ARGS_SQUEEZE) squeeze(rows);
        if (p.id == ARGS_SORT) sort_rows(rows);
        if (p.id == ARGS_SSORT) sort_rows_by_length(rows);
    }
    const bool counters = ctx.const_dic.boolean(DKW::SQUEEZE_COLLAPSE_SUFFIXES);
    const std::string& color = ctx.color_dic[CKW::SQUEEZE];
    const std::string& reset = ctx.color_dic[CKW::RESET_ALL];
    OutputStream& output = out();
    // the lines are numbered where they stood in the file, before they moved
    const bool numbered = ctx.u_args[ARGS_NUMBER];
    const LinePrefixWriter prefixes(ctx, static_cast<long long>(index) + 1);
    std::string prefix;
    if (prints_through_queries(ctx)) {
        // the rows in their new order, each with the counter of -u as its suffix
        Emitter emit(nullptr);
        QueryLinePrinter printer(ctx, emit);
        std::string suffix;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            check_interrupt();
            const TableRow& row = rows[i];
            prefix.clear();
            if (numbered) prefixes.append(prefix, static_cast<long long>(row.number));
            suffix.clear();
            if (counters && row.repeats > 1) suffix = squeeze_counter(row.repeats, color, reset);
            printer.line(prefix, row.line, suffix, static_cast<long long>(i));
        }
        ctx.u_files[index].set_contains_queried(printer.any_hit());
        return true;
    }
    for (const TableRow& row : rows) {
        if (numbered) {
            prefix.clear();
            prefixes.append(prefix, static_cast<long long>(row.number));
            output.write(prefix);
        }
        write_counted_line(output, row.line, counters ? row.repeats : 1, color, reset);
    }
    return true;
}

}  // namespace velmora
