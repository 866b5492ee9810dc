// Highlighting about 100 MB of text with one literal and one pattern query: the per-line work of
// the output when queries are active (find the keywords, insert the marks into hit lines).
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build --target query_bench && ./build/bench/query_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "const/argconstants.hpp"
#include "app_context.hpp"
#include "processor/printing/output.hpp"
#include "service/io/output.hpp"
#include "service/query/query_engine.hpp"

namespace velmora {
namespace {

constexpr std::size_t TARGET_BYTES = 100u << 20;

// Deterministic text: lines of 60-100 characters of words; about one line in 50 holds the
// literal, one in 40 a date-like number for the pattern. `colored` wraps some words in colors.
std::vector<std::string> make_lines(bool colored) {
    static const char* WORDS[] = {"alpha", "beta", "gamma", "delta", "omega", "lorem", "ipsum",
                                  "dolor", "sit",  "amet",  "velit", "esse",  "quam",  "nulla"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < TARGET_BYTES) {
        std::string line;
        std::size_t length = 60 + next() % 41;
        while (line.size() < length) {
            if (!line.empty()) line += ' ';
            const char* word = WORDS[next() % (sizeof WORDS / sizeof *WORDS)];
            if (colored && next() % 8 == 0) {
                line += "\x1b[34m";
                line += word;
                line += "\x1b[0m";
            } else {
                line += word;
            }
        }
        std::uint64_t r = next() % 200;
        if (r < 4) line += " needle";
        if (r >= 100 && r < 105) line += " 2024-11";
        total += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& plain_lines() {
    static const std::vector<std::string> lines = make_lines(false);
    return lines;
}

const std::vector<std::string>& colored_lines() {
    static const std::vector<std::string> lines = make_lines(true);
    return lines;
}

std::vector<Query> queries() {
    return {Query{std::string("needle"), false},
            Query{std::make_shared<const Regex>("[0-9]{4}-[0-9]{2}", Regex::DOTALL), false}};
}

std::int64_t total_bytes(const std::vector<std::string>& lines) {
    std::int64_t n = 0;
    for (const std::string& l : lines) n += static_cast<std::int64_t>(l.size()) + 1;
    return n;
}

// The engine alone: find the keywords in every line and highlight the lines with hits.
void highlight_kernel(benchmark::State& state, const std::vector<std::string>& lines) {
    QueryManager manager(queries());
    const ColorDic colors = ColorDic::defaults();
    AnsiLine layout;
    Keywords kw;
    std::size_t hit_lines = 0;
    for (auto _ : state) {
        hit_lines = 0;
        for (const std::string& line : lines) {
            layout.assign(line);
            manager.find_keywords(layout.plain(), kw);
            if (kw.has_hits()) {
                std::string out = highlight_line(layout, kw.marks, colors);
                benchmark::DoNotOptimize(out.data());
                ++hit_lines;
            }
        }
    }
    state.counters["hit_lines"] = static_cast<double>(hit_lines);
    state.SetBytesProcessed(state.iterations() * total_bytes(lines));
}

void BM_HighlightPlainText(benchmark::State& state) { highlight_kernel(state, plain_lines()); }
void BM_HighlightColoredText(benchmark::State& state) { highlight_kernel(state, colored_lines()); }

// The whole output step: print_file with the two queries and --nb, written to the null device.
void BM_PrintFileWithQueries(benchmark::State& state) {
    create_app_context();
    AppContext& ctx = app_context();
    ctx.color_dic = ColorDic::defaults();
    ctx.arg_parser = std::make_unique<ArgParser>();
    ctx.arg_parser->file_queries = queries();
    ctx.u_args.set_args({{ARGS_NOBREAK, std::string("--nb")}});
    ctx.content = ContentBuffer::from_lines(plain_lines());

    out().flush();
    int saved = ::dup(1);
    int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(print_file(ctx, nullptr, 0));
        out().flush();
    }
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null_fd);
    state.SetBytesProcessed(state.iterations() * total_bytes(plain_lines()));
}

BENCHMARK(BM_HighlightPlainText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HighlightColoredText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PrintFileWithQueries)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
