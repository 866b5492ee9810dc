#pragma once
// The content of the file being processed: three parallel lists (lines, prefixes, suffixes).
// Decorations stay apart from the line so that later transformations see the bare text while
// earlier decorations travel with their row through reordering, filtering and slicing.

#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "domain/arguments.hpp"

namespace velmora {

/// The positions selected by (start, stop, step) over a sequence of length n, negative values
/// counting from the end and out-of-range values clamped. Throws VelmoraError ("ValueError") for
/// a step of 0.
std::vector<std::size_t> slice_indices(std::size_t n, const Slice& slice);

/// The same positions as first position, step and count, without listing them (for views over
/// very large inputs). Throws VelmoraError ("ValueError") for a step of 0.
struct SliceSpan {
    long long start = 0;
    long long step = 1;
    long long count = 0;
    long long at(long long k) const { return start + k * step; }
};
SliceSpan slice_span(long long n, const Slice& slice);

struct Row {
    std::string line;
    std::string prefix;
    std::string suffix;
    bool operator==(const Row&) const = default;
};

class ContentBuffer {
  public:
    ContentBuffer() = default;
    /// Throws VelmoraError ("ValueError") when the lengths differ.
    ContentBuffer(std::vector<std::string> lines, std::vector<std::string> prefixes,
                  std::vector<std::string> suffixes);
    static ContentBuffer from_lines(std::vector<std::string> lines, const std::string& prefix = "",
                                    const std::string& suffix = "");
    static ContentBuffer from_rows(const std::vector<Row>& rows);

    std::size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    explicit operator bool() const { return !lines.empty(); }
    Row operator[](std::size_t i) const { return {lines[i], prefixes[i], suffixes[i]}; }

    ContentBuffer slice(const Slice& s) const;
    ContentBuffer operator+(const ContentBuffer& other) const;
    bool operator==(const ContentBuffer&) const = default;

    void append(std::string line, std::string prefix = "", std::string suffix = "");
    void reverse();
    /// Stable sort of the rows by key(row index); `descending` reverses the order of keys.
    template <typename Key>
    void sort(Key&& key, bool descending = false);
    /// Keeps the rows for which pred(line, prefix, suffix) holds.
    ContentBuffer& filter(const std::function<bool(const std::string&, const std::string&,
                                                   const std::string&)>& pred);
    /// Reorders the rows to the given row indices (a permutation or a selection).
    void select(const std::vector<std::size_t>& order);

    std::vector<std::string> lines;
    std::vector<std::string> prefixes;
    std::vector<std::string> suffixes;
};

template <typename Key>
void ContentBuffer::sort(Key&& key, bool descending) {
    std::vector<std::size_t> order(size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // key(i) is asked at every comparison: callers with costly keys compute them beforehand.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return descending ? key(b) < key(a) : key(a) < key(b);
    });
    select(order);
}

}  // namespace velmora
