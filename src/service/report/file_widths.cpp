/*
 * Reads input files in chunks to count their lines and measure their longest line, and turns these
 * into the digit widths kept on Files. Results are cached per path in two 10-entry LRU caches
 * registered with the cache registry, so a path asked for twice is read once until
 * clear_file_width_caches runs. generate_file_widths is the entry point. It always sets the
 * file-number width and sets the line widths only when asked.
 */
#include "service/report/file_widths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "service/io/io_posix.hpp"
#include "service/lru_cache.hpp"
#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

// 128 KiB per read.
constexpr std::size_t CHUNK = 1 << 17;  // stays in the cache between the read and the count

// Reads a file in chunks and hands each chunk to `sink`; false when it cannot be read.
template <typename Sink>
bool read_chunks(const std::string& path, Sink&& sink) {
    int fd = io_posix::open_read_descriptor(path.c_str());
    if (fd < 0) return false;
    std::vector<char> buffer(CHUNK);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A read broken by a signal is retried rather than treated as a failure.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        // A chunk may end in the middle of a line, so each sink keeps its counters across calls.
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return ok;
}

LruCache<std::string, long long>& lines_cache() {
    static LruCache<std::string, long long> cache("_get_file_lines_sum_", 10);
    return cache;
}

LruCache<std::string, int>& length_cache() {
    static LruCache<std::string, int> cache("_calc_max_line_length_", 10);
    return cache;
}

// Runs during static initialisation. The lambdas call the accessors only when the registry asks,
// and the caches are created on first use.
[[maybe_unused]] const bool registered = [] {
    CacheRegistry::instance().add([] { return lines_cache().info(); });
    CacheRegistry::instance().add([] { return length_cache().info(); });
    return true;
}();

}  // namespace

long long get_file_lines_sum(const std::string& path) {
    return lines_cache().get_or_compute(path, [&]() -> long long {
        long long count = 0;
        bool ok = read_chunks(path, [&](std::string_view chunk) {
            count += static_cast<long long>(utf8::count_line_feeds(chunk));
        });
        // One more than the number of LF bytes: "a\nb" and "a\n" both give 2, and an empty
        // readable file gives 1. Unreadable files give 0, which no readable file has.
        return ok ? count + 1 : 0;
    });
}

int calc_max_line_length(const std::string& path) {
    return length_cache().get_or_compute(path, [&]() -> int {
        std::size_t longest = 0;
        std::size_t current = 0;
        bool any_line = false;
        bool last_was_cr = false;
        bool ok = read_chunks(path, [&](std::string_view chunk) {
            for (char c : chunk) {
                if (c == '\n') {
                    // A CR right before this LF already ended the line, so CR LF counts once.
                    if (!last_was_cr) {
                        longest = std::max(longest, current);
                        any_line = true;
                    }
                    current = 0;
                    last_was_cr = false;
                } else if (c == '\r') {
                    longest = std::max(longest, current);
                    any_line = true;
                    current = 0;
                    last_was_cr = true;
                } else {
                    ++current;
                    last_was_cr = false;
                }
            }
        });
        if (!ok) return 0;
        // A last line without a terminator still counts: "abc" gives a longest line of 3.
        if (current > 0) {
            longest = std::max(longest, current);
            any_line = true;
        }
        // Returns the digit count, not the length: a longest line of 120 bytes gives 3. A file
        // with no bytes gives 0.
        return any_line ? digit_count(static_cast<long long>(longest)) : 0;
    });
}

void clear_file_width_caches() {
    lines_cache().clear();
    length_cache().clear();
}

void generate_file_widths(Files& inputs, bool lines, bool lengths) {
    // 250 inputs give a width of 3.
    inputs.file_number_place_holder = digit_count(static_cast<long long>(inputs.size()));
    if (lines) {
        long long most = 0;
        for (const File& f : inputs) {
            long long n = get_file_lines_sum(f.path);
            inputs.all_files_lines[f.path] = n;
            most = std::max(most, n);
        }
        // Width of the largest line count, so every line number lines up with the longest file's.
        inputs.all_line_number_place_holder = digit_count(most);
    }
    if (lengths) {
        int widest = 0;
        for (const File& f : inputs) widest = std::max(widest, calc_max_line_length(f.path));
        // The values are already digit counts, so the widest is stored as is.
        inputs.file_line_length_place_holder = widest;
    }
}

}  // namespace velmora
