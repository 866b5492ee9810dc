// The five checksums of one file in one pass (reads once, two threads) against what a user would
// otherwise run: md5sum, sha1sum, sha256sum, sha512sum and a CRC-32, one after the other. Both
// sides read the same file from the page cache. Run: build-bench/bench/checksum_bench
// (cmake -DVELMORA_BENCH=ON). Set VELMORA_BENCH_MB for another file size (default 256).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "service/report/checksums.hpp"
#include "service/io/subprocess.hpp"

namespace {

// The file is removed at exit; its name is never destroyed, so the exit handler can use it.
const std::string& bench_file() {
    static const std::string* path = [] {
        const char* mb_env = std::getenv("VELMORA_BENCH_MB");
        const std::size_t mb = mb_env ? std::strtoul(mb_env, nullptr, 10) : 256;
        auto* name = new std::string(
            std::string("/tmp/velmora_checksum_bench_").append(std::to_string(::getpid())));
        std::ofstream out(*name, std::ios::binary);
        std::mt19937_64 rng(42);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < mb; ++i) {
            for (std::size_t j = 0; j < block.size(); j += 8) {
                const auto v = rng();
                block.replace(j, 8, reinterpret_cast<const char*>(&v), 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return name;
    }();
    static const bool cleanup = [] { return std::atexit([] { ::unlink(path->c_str()); }) == 0; }();
    (void)cleanup;
    return *path;
}

// The CRC-32 tool: python's zlib, the reference the tests use; the interpreter is taken from
// /usr/bin so that a version-manager shim does not add its start-up time.
std::vector<std::string> crc_command(const std::string& file) {
    const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return {python, "-c",
            "import sys,zlib\nc=0\nf=open(sys.argv[1],'rb')\n"
            "while b:=f.read(1<<20): c=zlib.crc32(b,c)\nprint('%08X'%c)",
            file};
}

void BM_OnePass(benchmark::State& state) {
    const std::string& file = bench_file();
    for (auto _ : state) {
        auto sums = velmora::compute_checksums(file);
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::ifstream(file, std::ios::ate).tellg()));
}

void run_tools(benchmark::State& state, bool with_crc) {
    const std::string& file = bench_file();
    velmora::ProcessOptions wait_forever;
    wait_forever.timeout_ms = -1;
    for (auto _ : state) {
        for (const char* tool : {"md5sum", "sha1sum", "sha256sum", "sha512sum"}) {
            auto result = velmora::run_process({tool, file}, wait_forever);
            benchmark::DoNotOptimize(result);
        }
        if (with_crc) {
            auto result = velmora::run_process(crc_command(file), wait_forever);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::ifstream(file, std::ios::ate).tellg()));
}

void BM_ToolsInSequence(benchmark::State& state) { run_tools(state, true); }
void BM_FourDigestToolsOnly(benchmark::State& state) { run_tools(state, false); }

}  // namespace

BENCHMARK(BM_OnePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ToolsInSequence)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourDigestToolsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
