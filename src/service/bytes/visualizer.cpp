/*
 * Draws the bytes of each file, limited to the `truncate` slice, as colored terminal cells in the
 * view named by `v_type`. The digraph and entropy views have their own methods, and every other
 * name goes to the curve view. For the curve and entropy views, a square side is fitted to the
 * slice length and half the terminal width. A `CurveDrawer` then takes values piece by piece,
 * turns them into rows through `ScanRows` or a `CurveLayout`, and hands each row to a
 * `CellPainter` that writes it to `out()`. Cell colors come from two LRU caches, which are
 * registered with the cache registry when the program starts.
 */
#include "service/bytes/visualizer.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "const/colorconstants.hpp"
#include "const/environment.hpp"
#include "service/bytes/entropy.hpp"
#include "service/io/io_helper.hpp"
#include "service/status/logger.hpp"
#include "service/lru_cache.hpp"
#include "service/io/output.hpp"
#include "service/status/pbar.hpp"
#include "service/io/sliced_file_reader.hpp"

namespace velmora {

// Shared by every painter and read again at each row, so `set_flags` affects any row painted after
// the call.
bool Visualizer::debug_mode = false;

namespace {

// The reused read buffer is 64 KiB, so memory stays the same whatever the file size.
constexpr std::size_t READ_PIECE = 1 << 16;
// Entropy values of inputs up to this many bytes are all computed (under the progress bar)
// before the drawing starts; larger inputs are computed and drawn piece by piece.
constexpr long long ENTROPY_IN_MEMORY_LIMIT = 64LL << 20;

// The caches hold pointers to the `CVis` strings, so that clearing the colors shows at once.
LruCache<int, const std::string*>& byte_view_cache() {
    // The 256 matches the number of byte values, so the byte-view cache can hold each byte's color
    // at once.
    static LruCache<int, const std::string*> cache("get_color_byte_view", 256);
    return cache;
}

LruCache<int, const std::string*>& entropy_cache() {
    static LruCache<int, const std::string*> cache("get_color_entropy", 100);
    return cache;
}

// Runs once during static initialization, so both caches report to the registry before any of them
// is used.
[[maybe_unused]] const bool caches_registered = [] {
    CacheRegistry::instance().add([] { return byte_view_cache().info(); });
    CacheRegistry::instance().add([] { return entropy_cache().info(); });
    return true;
}();

// Examples: 0 and 255 each have their own color; 255 is tested before the `>= 128` case. Tab (9),
// LF (10) and CR (13) count as printable, 127 and 31 as control, and 200 as extended.
const std::string* byte_view_color(int byte) {
    if (byte == 0) return &CVis::BYTE_VIEW_0;
    if (byte == 255) return &CVis::BYTE_VIEW_256;
    if (byte >= 128) return &CVis::BYTE_VIEW_EXTENDED;
    if ((byte >= 32 && byte <= 126) || byte == 9 || byte == 10 || byte == 13)
        return &CVis::BYTE_VIEW_PRINTABLE;
    return &CVis::BYTE_VIEW_CONTROL;
}

// The bounds are exclusive: 81 is very high, 80 high, 21 low and 20 very low.
const std::string* entropy_color(int e) {
    if (e > 80) return &CVis::ENTROPY_VERY_HIGH;
    if (e > 60) return &CVis::ENTROPY_HIGH;
    if (e > 40) return &CVis::ENTROPY_MEDIUM;
    if (e > 20) return &CVis::ENTROPY_LOW;
    return &CVis::ENTROPY_VERY_LOW;
}

// Only a whole positive decimal is taken. "120" gives 120, while "120x", "0", "-5" or an unset
// variable give 0, which the caller treats as "not given".
long long env_columns() {
    const char* text = std::getenv(COLUMNS_ENV.data());
    if (text == nullptr) return 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value > 0 ? value : 0;
}

/// Reads the whole slice a piece at a time, handing each piece to `take`.
template <typename Take>
void for_each_piece(SlicedFileReader& reader, Take&& take) {
    // The span handed to `take` points into this one buffer, so it is only valid during the call;
    // the next read overwrites it.
    std::vector<std::uint8_t> buffer(READ_PIECE);
    for (;;) {
        std::size_t n = reader.read(buffer.data(), buffer.size());
        if (n == 0) break;
        take(std::span<const std::uint8_t>(buffer.data(), n));
    }
}

// Uses its own reader, so the caller's reader keeps its position. It loops because a read can
// return fewer bytes than asked. The result is shorter than `count` when the slice ends first.
std::vector<std::uint8_t> read_head(const std::string& path, const Slice& truncate,
                                    std::size_t count) {
    SlicedFileReader reader(path, truncate);
    std::vector<std::uint8_t> head(count);
    std::size_t got = 0;
    while (got < count) {
        std::size_t n = reader.read(head.data() + got, count - got);
        if (n == 0) break;
        got += n;
    }
    head.resize(got);
    return head;
}

/// Draws a stream of values along a curve of side s, one block (or scan row) at a time.
class CurveDrawer {
  public:
    // The sink captures `this` and paints through `painter_`, so a drawer must stay where it was
    // built. "ZOrderCurveView" selects a Z-order layout; "HilbertCurveView" and "ShannonEntropy"
    // select Hilbert. Any other kind has no layout and draws scan rows.
    CurveDrawer(const std::string& kind, std::size_t side, CellPainter::ColorFn color)
        : painter_(color),
          scan_(side),
          sink_([this](std::span<const int> row) { painter_.paint_row(row); }) {
        if (kind == "ZOrderCurveView") layout_.emplace(CurveLayout::Kind::ZORDER, side);
        if (kind == "HilbertCurveView" || kind == "ShannonEntropy")
            layout_.emplace(CurveLayout::Kind::HILBERT, side);
        if (layout_) block_.reserve(layout_->block_size());
    }

    // With a layout, values collect until a full block of `block_size()` is ready; each full block
    // is turned into rows at once and the buffer is emptied.
    void feed(std::span<const std::uint8_t> values) {
        if (!layout_) {
            scan_.feed(values, false, sink_);
            return;
        }
        for (std::uint8_t v : values) {
            block_.push_back(v);
            if (block_.size() == layout_->block_size()) {
                layout_->block_rows(block_, sink_);
                block_.clear();
            }
        }
    }

    // Must come after the last `feed`. It flushes the scan rows with the final flag, or draws the
    // partial last block, and then writes the closing reset line.
    void finish() {
        if (!layout_) {
            scan_.feed({}, true, sink_);
        } else if (!block_.empty()) {
            layout_->block_rows(block_, sink_);
        }
        CellPainter::finish();
    }

  private:
    CellPainter painter_;
    ScanRows scan_;
    std::optional<CurveLayout> layout_;
    std::vector<std::uint8_t> block_;
    RowSink sink_;
};

}  // namespace

Visualizer::Visualizer(std::vector<std::string> files_, std::string v_type_, Slice truncate_)
    : files(std::move(files_)), v_type(std::move(v_type_)), truncate(truncate_) {}

void Visualizer::set_flags(bool debug) { debug_mode = debug; }

const std::string& Visualizer::get_color_byte_view(int byte) {
    return *byte_view_cache().get_or_compute(byte, [byte] { return byte_view_color(byte); });
}

const std::string& Visualizer::get_color_entropy(int entropy) {
    return *entropy_cache().get_or_compute(entropy, [entropy] { return entropy_color(entropy); });
}

// Example: COLUMNS=120 gives 60 cells, because each cell is two characters wide; with no COLUMNS
// and no terminal it gives 80 / 2 = 40.
long long Visualizer::cell_width() {
    // As the pager does: COLUMNS first, then the terminal on standard output, else 80.
    long long columns = env_columns();
    if (columns == 0) {
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) columns = ws.ws_col;
    }
    if (columns == 0) columns = 80;
    return columns / 2;
}

void CellPainter::paint(const CurveRows& rows) {
    for (const CurveRow& row : rows) paint_row(row);
}

// `previous_` persists across rows and calls, so a color escape is only written when the color
// changes. Empty cells take 2 spaces, or 4 in debug mode to match the "%4d" number, so columns
// stay aligned. Only a row with no cells at all gives empty text and prints no line.
void CellPainter::paint_row(std::span<const int> row) {
    const bool debug = Visualizer::debug_mode;
    const std::string& block = GRAY_SCALE_VECTOR[0];
    text_.clear();
    for (int cell : row) {
        if (cell == EMPTY_CELL) {
            text_.append(debug ? 4 : 2, ' ');
            continue;
        }
        const std::string& color = color_(cell);
        // Colors are compared by content, not only by address. The reset comes before the new
        // color so nothing from the previous color carries over.
        if (previous_ == nullptr || *previous_ != color) {
            text_ += CVis::COLOR_RESET;
            text_ += color;
            previous_ = &color;
        }
        if (debug) {
            char number[16];
            std::snprintf(number, sizeof number, "%4d", cell);
            text_ += number;
        } else {
            text_ += block;
            text_ += block;
        }
    }
    if (text_.empty()) return;
    text_ += '\n';
    out().write(text_);
}

void CellPainter::finish() {
    out().write(CVis::COLOR_RESET);
    out().put('\n');
}

// Calling `slice_span` first checks `truncate` before any heading is written. A read error ends
// only the current file; output is flushed first, so the partly drawn view comes before the logged
// message.
void Visualizer::visualize_files() const {
    slice_span(0, truncate);  // a zero step fails before anything is drawn
    for (const std::string& path : files) {
        out().write("Visualizing '" + path + "':\n");
        try {
            visualize_file(path);
        } catch (const IoError& e) {
            out().flush();
            logger.error(e.what());
        }
    }
}

void Visualizer::visualize_file(const std::string& path) const {
    if (v_type == "DigraphDotPlotView") {
        visualize_digraph_dot_plot(path);
    } else if (v_type == "ShannonEntropy") {
        visualize_entropy(path);
    } else {
        visualize_curve(path);
    }
}

void Visualizer::visualize_curve(const std::string& path) const {
    SlicedFileReader reader(path, truncate);
    // The side is fitted to the number of bytes in the slice and to the cell width of the
    // terminal.
    auto side = static_cast<std::size_t>(get_fit_terminal_square(reader.size(), cell_width()));
    CurveDrawer drawer(v_type, side, &Visualizer::get_color_byte_view);
    for_each_piece(reader, [&drawer](std::span<const std::uint8_t> piece) { drawer.feed(piece); });
    drawer.finish();
}

void Visualizer::visualize_entropy(const std::string& path) const {
    SlicedFileReader reader(path, truncate);
    const long long length = reader.size();
    auto side = static_cast<std::size_t>(get_fit_terminal_square(length, cell_width()));
    CurveDrawer drawer(v_type, side, &Visualizer::get_color_entropy);
    // The first `ENTROPY_WINDOW - 1` bytes, or fewer for a shorter slice, are read through a
    // second reader and given to the stream when it is built.
    std::vector<std::uint8_t> head = read_head(
        path, truncate, static_cast<std::size_t>(std::min<long long>(length, ENTROPY_WINDOW - 1)));

    // Up to 64 MiB, values are gathered and drawn after the bar closes; above that, they are drawn
    // as they arrive, so memory does not grow with the file.
    const bool in_memory = length <= ENTROPY_IN_MEMORY_LIMIT;
    // Streamed values are drawn while they are computed: the bar then only shows when the
    // drawing does not go to the same terminal.
    const bool show_bar = length > 0 && (in_memory || !out().is_terminal());
    PBar bar(length, "Calculating Entropy", "", 1, 100, "\u2501", "\u257A");
    std::optional<PBar::Session> session;
    if (show_bar) {
        out().flush();  // the heading comes before the bar
        session.emplace(bar.init());
    }
    // Progress reaches the bar only while a session exists, so the throttle can be called whether
    // or not a bar is shown.
    ProgressThrottle progress(length, [&session](long long i) {
        if (session) (*session)(i);
    });

    std::vector<std::uint8_t> values;
    if (in_memory) values.reserve(static_cast<std::size_t>(length));
    long long done = 0;
    // `done` adds up the values produced so far and drives the progress.
    EntropyStream stream(length, std::move(head), [&](std::span<const std::uint8_t> piece) {
        done += static_cast<long long>(piece.size());
        progress(done);
        if (in_memory) {
            values.insert(values.end(), piece.begin(), piece.end());
        } else {
            drawer.feed(piece);
        }
    });
    for_each_piece(reader, [&stream](std::span<const std::uint8_t> piece) { stream.feed(piece); });
    // The order matters. `finish` emits the last values; resetting the session closes the bar
    // before drawing starts, so the bar never lands inside the picture; only then are gathered
    // values drawn and the closing line written.
    stream.finish();
    session.reset();
    if (in_memory) drawer.feed(values);
    drawer.finish();
}

}  // namespace velmora
