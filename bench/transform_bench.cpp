// The editor's transform prompt over a 10 MB selection (all of a file of 120,000 mixed ASCII and
// UTF-8 lines): a transformation, a function of the function language, and a test of the joined
// area, each from ^T to the closed prompt. The counters give the selection's size in memory
// (4 bytes a character) and the growth of the peak resident size during the command, as a
// multiple of it.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build --target transform_bench && ./build/bench/transform_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "service/text/utf32.hpp"

namespace velmora {
namespace {

constexpr std::size_t FILE_BYTES = 10u << 20;

/// A 10 MB file of deterministic lines, written once.
const std::string& text_file() {
    static std::string path;
    if (!path.empty()) return path;
    static const char* WORDS[] = {"the",  "Error", "warning", "Zürich", "日本語", "request",
                                  "ΟΔΟΣ", "naïve", "data",    "straße", "value",  "they're"};
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::string text;
    while (text.size() < FILE_BYTES) {
        for (int w = 0; w < 10; ++w) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            text += WORDS[state % (sizeof WORDS / sizeof *WORDS)];
            text += ' ';
        }
        text += '\n';
    }
    char name[] = "/tmp/vlx_transform_benchXXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    std::ofstream(name, std::ios::binary) << text;
    path = name;
    std::atexit([] { std::remove(path.c_str()); });
    return path;
}

long long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::string(field).size());
    }
    return 0;
}

/// Resets the peak resident size to the current one (Linux 4.0 and later).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void run_query(benchmark::State& state, const std::string& query) {
    double growth = 0, selection_mb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RecordingScreen screen(40, 120);
        auto editor = std::make_unique<Editor>(std::vector<FileEntry>{{text_file(), "f.txt"}});
        editor->attach(screen);
        editor->build_file();
        std::size_t characters = 0;
        for (std::size_t r = 0; r < editor->window_content.size(); ++r) characters += editor->window_content[r].size() + 1;
        selection_mb = characters * 4.0 / (1 << 20);
        screen.push_text(U"\x01\x14");  // ^A selects all, ^T opens the prompt
        screen.push_text(to_u32(query));
        screen.push_text(U"\r");
        // Leaves a prompt that stays open (a test) at once.
        screen.push_named("KEY_LEFT");
        screen.push_text(U"\x1b");
        reset_peak();
        long long before = status_kib("VmRSS:");
        state.ResumeTiming();

        editor->process_pending_keys();

        state.PauseTiming();
        growth = (status_kib("VmHWM:") - before) / 1024.0 / selection_mb;
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["selection_MB"] = selection_mb;
    state.counters["peak_growth_x"] = growth;
}

void BM_TransformUpper(benchmark::State& state) { run_query(state, "upper"); }
void BM_TransformTitle(benchmark::State& state) { run_query(state, "title"); }
void BM_FunctionOnLines(benchmark::State& state) {
    run_query(state, "lambda x: x.strip().replace('a', 'b') + str(len(x))");
}
void BM_TestOnJoinedArea(benchmark::State& state) { run_query(state, "isprintable"); }

BENCHMARK(BM_TransformUpper)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransformTitle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FunctionOnLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TestOnJoinedArea)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
