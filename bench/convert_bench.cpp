// Kernels of the byte views: hexadecimal view lines, base64 both ways, printable strings and
// line evaluation, over a 32 MB buffer. Compare with: xxd FILE, base64 -w0 FILE, strings -n 4 FILE
// (bench/ peer scripts time those tools on the same data).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "domain/content_buffer.hpp"
#include "service/format/base64.hpp"
#include "service/number/converter.hpp"
#include "service/bytes/raw_viewer.hpp"
#include "service/bytes/strings_extractor.hpp"

namespace {

// 32 << 20 is 33,554,432 bytes. All benchmarks except decode and line evaluation report it as the
// bytes processed per iteration.
constexpr std::size_t SIZE = 32u << 20;

const std::string& buffer() {
    // The buffer is built once, on first use, from the fixed seed 1, so every run and every
    // benchmark sees the same bytes.
    static const std::string data = [] {
        std::mt19937 rng(1);
        std::string s(SIZE, '\0');
        for (char& c : s) {
            // About six bytes in ten are printable ASCII (32 + 0..94, so 32..126); the others are
            // any byte from 0 to 255.
            unsigned r = rng() % 10;
            c = static_cast<char>(r < 6 ? 32 + rng() % 95 : rng() % 256);
        }
        return s;
    }();
    return data;
}

const std::string& buffer_file() {
    // The buffer is written once to a fixed name in the temporary directory, because RawViewLines
    // reads from a path rather than from memory.
    static const std::string path = [] {
        std::string p =
            (std::filesystem::temp_directory_path() / "velmora_convert_bench.bin").string();
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(buffer().data(), 1, buffer().size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_HexView(benchmark::State& state) {
    const std::string& path = buffer_file();
    for (auto _ : state) {
        velmora::RawViewLines view(path, 'X', velmora::Slice{}, "utf-8",
                                   velmora::ColorDic::empty());
        std::string line;
        std::size_t total = 0;
        while (view.next(line)) total += line.size() + 1;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_HexView)->Unit(benchmark::kMillisecond);

void BM_Base64Encode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(velmora::encode_base64(buffer()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

void BM_Base64EncodeChunks(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t total = 0;
        // The callback only adds up piece sizes, so this measures encoding without building one
        // full output string.
        velmora::encode_base64_chunks(buffer(),
                                      [&](std::string_view piece) { total += piece.size(); });
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_Base64EncodeChunks)->Unit(benchmark::kMillisecond);

void BM_Base64Decode(benchmark::State& state) {
    // The text is encoded once, outside the timed loop. Throughput counts its length, which is
    // about 4/3 of SIZE, rather than SIZE.
    const std::string text = velmora::encode_base64(buffer());
    for (auto _ : state) benchmark::DoNotOptimize(velmora::decode_base64(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

void BM_Strings(benchmark::State& state) {
    // The whole buffer becomes a single line of the ContentBuffer. The 4 matches the minimum
    // length of strings -n 4.
    velmora::ContentBuffer content = velmora::ContentBuffer::from_lines({buffer()});
    for (auto _ : state) benchmark::DoNotOptimize(velmora::get_strings(content, 4, "\n"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond);

void BM_StringsStreamed(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t total = 0;
        // Each found string arrives through the callback as a string_view instead of being
        // collected.
        velmora::for_each_string_line(buffer(), 4, "\n",
                                      [&](std::string_view line) { total += line.size() + 1; });
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
}
BENCHMARK(BM_StringsStreamed)->Unit(benchmark::kMillisecond);

void BM_EvalLines(benchmark::State& state) {
    std::vector<std::string> lines;
    // Every third line holds arithmetic, for example i = 3 gives "total: 3*3+(7//2) items". That
    // is 33,334 of the 100,000 lines; the rest are plain prose.
    for (int i = 0; i < 100000; ++i) {
        lines.push_back(
            i % 3 == 0 ? std::string("total: ").append(std::to_string(i)).append("*3+(7//2) items")
                       : "a line of prose without any arithmetic in it");
    }
    velmora::ContentBuffer content = velmora::ContentBuffer::from_lines(lines);
    // The identity function is the third argument to comp_eval and returns its input unchanged.
    auto identity = [](const std::string& s) { return s; };
    for (auto _ : state)
        benchmark::DoNotOptimize(velmora::Converter::comp_eval(content, "--eval", identity));
    // Items are lines here rather than bytes, since the lines differ in length.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_EvalLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
