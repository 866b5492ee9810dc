#pragma once
// Runs a python3 script over many inputs at once for differential tests. Inputs and outputs
// travel as hex so that any bytes survive; the script reads one hex line per case and prints
// one result line per case.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace velmora::test {

/// The path of python3 on PATH, or empty when there is none.
inline std::string find_python3() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path candidate = std::filesystem::path(dir) / "python3";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

inline bool python3_available() {
    static const bool available = [] {
        std::string python = find_python3();
        return !python.empty() && run_binary(python, {"-c", "pass"}).status == 0;
    }();
    return available;
}

inline std::string to_hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

/// Runs `script` with the hex-encoded `inputs` on standard input; one output line per input.
/// The script gets the helper `h(s)` (hex of a text's UTF-8) and the list `cases` (bytes).
inline std::optional<std::vector<std::string>> run_python(const std::string& script,
                                                          const std::vector<std::string>& inputs) {
    char dir_template[] = "/tmp/vlxoracleXXXXXX";
    if (::mkdtemp(dir_template) == nullptr) return std::nullopt;
    std::string dir = dir_template;
    {
        std::ofstream py(dir + "/oracle.py");
        py << "import sys, warnings\nwarnings.simplefilter('ignore')\n"
              "def h(s):\n    return s.encode('utf-8', 'surrogatepass').hex()\n"
              "cases = [bytes.fromhex(l.strip()) for l in open(sys.argv[1])]\n"
           << script;
        std::ofstream in(dir + "/in.txt");
        for (const std::string& s : inputs) in << to_hex(s) << "\n";
    }
    RunOptions options;
    options.timeout = std::chrono::minutes(5);
    RunResult result = run_binary(find_python3(), {dir + "/oracle.py", dir + "/in.txt"}, options);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (result.status != 0) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

/// A random text built from pieces of `pool`.
inline std::string random_text(std::mt19937& rng, const std::vector<std::string>& pool,
                               int max_pieces) {
    std::uniform_int_distribution<int> count(0, max_pieces);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::string s;
    for (int n = count(rng); n > 0; --n) s += pool[pick(rng)];
    return s;
}

}  // namespace velmora::test
