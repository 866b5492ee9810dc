// Replays fuzz inputs without libFuzzer: every file named on the command line is read whole and
// passed to the target's LLVMFuzzerTestOneInput, one after the other. A crash input found by a
// fuzzer thus reruns under a debugger (or valgrind, in a build without sanitizers).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT_FILE...\n", argv[0]);
        return 2;
    }
    // Absolute names first: a target's initialization may change the working directory.
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        char* resolved = realpath(argv[i], nullptr);
        names.emplace_back(resolved != nullptr ? resolved : argv[i]);
        std::free(resolved);
    }
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    double slowest_ms = 0;
    const char* slowest = nullptr;
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", name.c_str());
            return 2;
        }
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "running %s (%zu bytes)\n", name.c_str(), bytes.size());
        // A copy of exactly the input's size, so that a read past its end is caught as in the
        // fuzzer.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(data.data(), data.size());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms >= slowest_ms) {
            slowest_ms = ms;
            slowest = name.c_str();
        }
    }
    std::fprintf(stderr, "done: %zu input(s); slowest %.1f ms (%s)\n", names.size(), slowest_ms, slowest);
    return 0;
}
