// The diff engine (line differ and row parser) on the inputs that decide the viewer's first
// screen: two 100,000-line files of about 4 MB with about 1,000 scattered single-line changes,
// insertions and deletions; and the two shapes that defeat the line matcher and leave one huge
// replaced block: a file against a re-indented copy, and two files drawn from 40 distinct texts.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build-bench --target diff_bench && ./build-bench/bench/diff_bench

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "service/diff/difflib_parser.hpp"
#include "service/text/line_split.hpp"

namespace velmora {
namespace {

constexpr std::size_t LINES = 100000;

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

  private:
    std::uint64_t state_;
};

const char* const WORDS[] = {"value", "result", "index",  "count", "buffer", "offset", "name",
                             "size",  "line",   "config", "entry", "item",   "status", "error",
                             "total", "node",   "parent", "child", "key",    "data"};
constexpr std::size_t WORD_COUNT = sizeof(WORDS) / sizeof(WORDS[0]);

// A code-like line of about 40 bytes at the given nesting depth (indent of 4 per level).
std::string code_line(Random& random, std::size_t depth, const std::string& unit) {
    std::string line;
    for (std::size_t d = 0; d < depth; ++d) line += unit;
    line += WORDS[random.below(WORD_COUNT)];
    line += " = ";
    line += WORDS[random.below(WORD_COUNT)];
    line += '(';
    line += WORDS[random.below(WORD_COUNT)];
    line += ", ";
    line += WORDS[random.below(WORD_COUNT)];
    line += ", " + std::to_string(random.below(100000000));
    line += ");";
    return line;
}

// A program text of LINES lines: functions with a unique head line (indented by `head`), bodies
// at depth 1 to 3, a few frequent lines ("", "}", "return result;") among them.
std::vector<std::string> program(std::uint64_t seed, const std::string& unit,
                                 const std::string& head = "") {
    Random random(seed);
    std::vector<std::string> lines;
    lines.reserve(LINES);
    std::size_t function = 0;
    while (lines.size() < LINES) {
        lines.push_back(head + "int function_" + std::to_string(function++) + "(int value) {");
        for (std::size_t body = 5 + random.below(30); body > 0 && lines.size() < LINES; --body) {
            std::size_t roll = random.below(100);
            std::size_t depth = 1 + random.below(3);
            if (roll < 4) {
                lines.emplace_back();
            } else if (roll < 8) {
                lines.push_back(unit + "return result;");
            } else {
                lines.push_back(code_line(random, depth, unit));
            }
        }
        lines.push_back("}");
        lines.emplace_back();
    }
    lines.resize(LINES);
    return lines;
}

// About `changes` scattered edits: a changed line, an inserted line or a deleted line each.
std::vector<std::string> scatter_changes(const std::vector<std::string>& lines, std::size_t changes,
                                         std::uint64_t seed) {
    Random random(seed);
    std::vector<std::string> out;
    out.reserve(lines.size() + changes);
    const std::size_t every = lines.size() / changes;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (random.below(every) != 0) {
            out.push_back(lines[k]);
            continue;
        }
        switch (random.below(3)) {
            case 0: {  // one word changed
                std::string changed = lines[k];
                changed.insert(changed.size() / 2, WORDS[random.below(WORD_COUNT)]);
                out.push_back(changed);
                break;
            }
            case 1:  // a new line before this one
                out.push_back(code_line(random, 2, "    "));
                out.push_back(lines[k]);
                break;
            default:  // deleted
                break;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).push_back('\n');
    return text;
}

// The viewer reads whole files and splits them with split_lines; the texts stay alive here.
struct TextPair {
    std::string left;
    std::string right;
};

void run(benchmark::State& state, const TextPair& texts) {
    std::vector<std::string_view> left = split_lines(texts.left);
    std::vector<std::string_view> right = split_lines(texts.right);
    std::size_t rows = 0;
    std::size_t changed = 0;
    for (auto _ : state) {
        DifflibParser parser(left, right, 0.74, 0.75);
        rows = parser.get_diff().size();
        changed = parser.count_changed();
        benchmark::DoNotOptimize(rows);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["MB_in"] = static_cast<double>(texts.left.size() + texts.right.size()) / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The reference case: 100,000 lines with about 1,000 scattered edits.
const TextPair& scattered_texts() {
    static const TextPair texts = [] {
        std::vector<std::string> left = program(1, "    ");
        return TextPair{joined(left), joined(scatter_changes(left, 1000, 2))};
    }();
    return texts;
}

void BM_DiffScatteredChanges(benchmark::State& state) { run(state, scattered_texts()); }
BENCHMARK(BM_DiffScatteredChanges)->Unit(benchmark::kMillisecond);

// Every line differs (four blanks per level become a tab, the function heads move in by one)
// but "}" and the blank lines, which are popular: one block of 100,000 by 100,000 lines.
void BM_DiffReindented(benchmark::State& state) {
    static const TextPair texts = [] {
        return TextPair{joined(program(3, "    ")), joined(program(3, "\t", "\t"))};
    }();
    run(state, texts);
}
BENCHMARK(BM_DiffReindented)->Unit(benchmark::kMillisecond)->Iterations(1);

// The function heads stay where they are: some 4,000 blocks of a function body each, small
// enough for the exhaustive pair search, with nearly every pair similar.
void BM_DiffReindentedBodies(benchmark::State& state) {
    static const TextPair texts = [] {
        return TextPair{joined(program(3, "    ")), joined(program(3, "  "))};
    }();
    run(state, texts);
}
BENCHMARK(BM_DiffReindentedBodies)->Unit(benchmark::kMillisecond)->Iterations(1);

// 40 distinct texts: all of them are popular, the line matcher finds nothing, and the whole
// file is one replaced block.
void BM_DiffFortyTexts(benchmark::State& state) {
    static const TextPair texts = [] {
        Random random(4);
        std::vector<std::string> pool;
        for (std::size_t k = 0; k < 40; ++k) pool.push_back(code_line(random, k % 3, "    "));
        std::vector<std::string> left;
        std::vector<std::string> right;
        for (std::size_t k = 0; k < LINES; ++k) {
            left.push_back(pool[random.below(pool.size())]);
            right.push_back(pool[random.below(pool.size())]);
        }
        return TextPair{joined(left), joined(right)};
    }();
    run(state, texts);
}
BENCHMARK(BM_DiffFortyTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every other line changed: 50,000 equal blocks of one line, all equally long, so that each
// search of the line matcher takes the first block of its range.
void BM_DiffEveryOtherLine(benchmark::State& state) {
    static const TextPair texts = [] {
        std::vector<std::string> left = program(5, "    ");
        std::vector<std::string> right = left;
        for (std::size_t k = 1; k < right.size(); k += 2) right[k] += " // changed";
        return TextPair{joined(left), joined(right)};
    }();
    run(state, texts);
}
BENCHMARK(BM_DiffEveryOtherLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// The viewer on the reference case, from reading both files to the first complete frame, and
// one key with its redraw.
std::vector<FileEntry> written_pair() {
    static const std::vector<FileEntry> files = [] {
        auto folder = std::filesystem::temp_directory_path() / "velmora_diff_bench";
        std::filesystem::create_directories(folder);
        const TextPair& texts = scattered_texts();
        std::ofstream(folder / "left.txt", std::ios::binary) << texts.left;
        std::ofstream(folder / "right.txt", std::ios::binary) << texts.right;
        return std::vector<FileEntry>{{(folder / "left.txt").string(), "left.txt"},
                                      {(folder / "right.txt").string(), "right.txt"}};
    }();
    return files;
}

void BM_ViewerFirstScreen(benchmark::State& state) {
    std::vector<FileEntry> files = written_pair();
    for (auto _ : state) {
        RecordingScreen screen(30, 100);
        DiffViewer viewer(files);
        viewer.attach(screen);
        viewer.render_screen();
        benchmark::DoNotOptimize(screen.frames());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ViewerFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ViewerKeyRedraw(benchmark::State& state) {
    RecordingScreen screen(30, 100);
    DiffViewer viewer(written_pair());
    viewer.attach(screen);
    viewer.render_screen();
    bool down = true;
    for (auto _ : state) {
        // Ctrl+End and Ctrl+Home: the window jumps across the whole file each time.
        screen.push_named(down ? "kEND5" : "kHOM5");
        down = !down;
        viewer.process_pending_keys();
    }
}
BENCHMARK(BM_ViewerKeyRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
