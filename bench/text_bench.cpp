// The kernels of the printing paths, each over 8 MB of mixed ASCII and UTF-8 log text: the
// one-pass scan of a piece (validity, line ends, escapes), UTF-8 validation, line splitting,
// escape-sequence stripping, character counting and the LF count.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build --target text_bench && ./build/bench/text_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "service/query/ansi_line.hpp"
#include "service/text/line_split.hpp"
#include "service/text/utf8.hpp"
#include "service/text/utf8_codec.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {
namespace {

constexpr std::size_t TEXT_BYTES = 8u << 20;

// Deterministic log lines; `colored` wraps some words in escape sequences.
const std::string& log_text(bool colored) {
    static std::string built[2];
    std::string& text = built[colored ? 1 : 0];
    if (!text.empty()) return text;
    static const char* WORDS[] = {"the",     "error",   "warning", "zürich", "日本語",
                                  "request", "timeout", "naïve",   "data",   "Ünïcödé",
                                  "—",       "€",       "value",   "ok"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    while (text.size() < TEXT_BYTES) {
        text += "2026-12-16 10:00:00 [INFO]";
        for (std::uint64_t words = 3 + next() % 12; words > 0; --words) {
            text += ' ';
            const char* word = WORDS[next() % 14];
            if (colored && next() % 8 == 0) {
                text += "\x1b[31m";
                text += word;
                text += "\x1b[0m";
            } else {
                text += word;
            }
        }
        text += '\n';
    }
    return text;
}

void set_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ScanText(benchmark::State& state) {
    const std::string& text = log_text(false);
    for (auto _ : state) benchmark::DoNotOptimize(utf8::scan_text(text));
    set_bytes(state, text.size());
}

void BM_ValidPrefixLength(benchmark::State& state) {
    const std::string& text = log_text(false);
    for (auto _ : state) benchmark::DoNotOptimize(utf8::valid_prefix_length(text));
    set_bytes(state, text.size());
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = log_text(false);
    for (auto _ : state) benchmark::DoNotOptimize(split_lines(text).size());
    set_bytes(state, text.size());
}

void BM_StripAnsi(benchmark::State& state) {
    const std::string& text = log_text(true);
    for (auto _ : state) benchmark::DoNotOptimize(strip_ansi_text(text).size());
    set_bytes(state, text.size());
}

void BM_CharCount(benchmark::State& state) {
    const std::string& text = log_text(false);
    for (auto _ : state) benchmark::DoNotOptimize(utf8::char_count(text));
    set_bytes(state, text.size());
}

void BM_CountLineFeeds(benchmark::State& state) {
    const std::string& text = log_text(false);
    for (auto _ : state) benchmark::DoNotOptimize(utf8::count_line_feeds(text));
    set_bytes(state, text.size());
}

BENCHMARK(BM_ScanText);
BENCHMARK(BM_ValidPrefixLength);
BENCHMARK(BM_SplitLines);
BENCHMARK(BM_StripAnsi);
BENCHMARK(BM_CharCount);
BENCHMARK(BM_CountLineFeeds);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
