// The hex editor on a sparse 1 GiB file in /tmp: the first screen, Ctrl+End, a jump, a key
// press with its redraw on a 120x40 screen, a search that finds nothing (every byte is read),
// and saving with one byte changed. Peak memory (maximum resident set) is reported as a counter.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON
//   cmake --build build --target hex_editor_bench && ./build/bench/hex_editor_bench
//
// Targets: first screen < 0.3 s, Ctrl+End and a jump < 0.5 s, search and save < 5 s, a key
// press < 10 ms, peak memory < 64 MiB while viewing.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/hex/hex_search.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {
namespace {

constexpr long long GIB = 1LL << 30;

/// A sparse file of 1 GiB of zeros with a few bytes at its start and end, made once.
const std::string& sparse_file() {
    static const std::string path = [] {
        std::string p = "/tmp/vlx_hex_bench_" + std::to_string(::getpid()) + ".bin";
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, GIB) != 0) std::abort();
        if (::pwrite(fd, "start", 5, 0) != 5 || ::pwrite(fd, "end", 3, GIB - 3) != 3) std::abort();
        ::close(fd);
        std::atexit([] {
            ::unlink(("/tmp/vlx_hex_bench_" + std::to_string(::getpid()) + ".bin").c_str());
            ::unlink(("/tmp/vlx_hex_bench_" + std::to_string(::getpid()) + ".saved").c_str());
        });
        return p;
    }();
    return path;
}

double peak_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Session {
    RecordingScreen screen{40, 120};
    std::unique_ptr<HexEditor> editor;
    explicit Session(const std::string& path) {
        editor = std::make_unique<HexEditor>(std::vector<FileEntry>{{path, "bench.bin"}});
        editor->attach(screen);
    }
};

void BM_FirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        Session s(sparse_file());
        s.editor->render_screen();
        benchmark::DoNotOptimize(s.screen.cell(2, 13));
    }
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);

void BM_CtrlEnd(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Session s(sparse_file());
        s.editor->render_screen();
        s.screen.push_named("kEND5");
        state.ResumeTiming();
        s.editor->process_pending_keys();
        if (s.editor->cpos.row != GIB / 16 - 1) state.SkipWithError("not at the end");
    }
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_CtrlEnd)->Unit(benchmark::kMillisecond);

void BM_Jump(benchmark::State& state) {
    Session s(sparse_file());
    s.editor->render_screen();
    long long offset = 0x12345678;
    for (auto _ : state) {
        s.screen.push_text(U"\x05");  // ^E
        std::string digits = [&] {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%llx", offset);
            return std::string(buffer);
        }();
        for (char c : digits) s.screen.push_text(std::u32string(1, static_cast<char32_t>(c)));
        s.screen.push_text(U"\r");
        s.editor->process_pending_keys();
        offset = (offset * 7 + 0x1000003) % GIB;
    }
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_Jump)->Unit(benchmark::kMillisecond);

void BM_KeyPressRedraw(benchmark::State& state) {
    Session s(sparse_file());
    s.editor->render_screen();
    int n = 0;
    for (auto _ : state) {
        s.screen.push_named(++n % 64 < 32 ? "KEY_DOWN" : "KEY_UP");
        s.editor->process_pending_keys();
    }
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_KeyPressRedraw)->Unit(benchmark::kMicrosecond);

void BM_SearchWithoutMatch(benchmark::State& state) {
    Session s(sparse_file());
    s.editor->render_screen();
    s.editor->search = "0123456789";
    for (auto _ : state) {
        HexSearchIterator it(*s.editor, 1, true);
        if (it.next()) state.SkipWithError("unexpected match");
    }
    state.SetBytesProcessed(state.iterations() * GIB);
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_SearchWithoutMatch)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SearchFindsTheEnd(benchmark::State& state) {
    Session s(sparse_file());
    s.editor->render_screen();
    s.editor->search = "656E64";  // "end", in the file's last three bytes
    for (auto _ : state) {
        HexSearchIterator it(*s.editor, 1, true);
        if (!it.next()) state.SkipWithError("no match");
    }
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_SearchFindsTheEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SaveWithOneByteChanged(benchmark::State& state) {
    const std::string target = "/tmp/vlx_hex_bench_" + std::to_string(::getpid()) + ".saved";
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(target.c_str());
        if (::link(sparse_file().c_str(), target.c_str()) != 0) {
            // A copy of the sparse file stands in where hard links are not possible.
            int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::ftruncate(fd, GIB) != 0) std::abort();
            ::close(fd);
        }
        Session s(target);
        s.editor->render_screen();
        s.screen.push_text(U"ff");
        s.editor->process_pending_keys();
        state.ResumeTiming();
        s.editor->action_save();
        if (s.editor->unsaved_progress) state.SkipWithError(s.editor->error_bar.c_str());
    }
    ::unlink(target.c_str());
    state.SetBytesProcessed(state.iterations() * GIB);
    state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_SaveWithOneByteChanged)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
