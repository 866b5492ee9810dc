/*
 * Stores lines with a prefix and a suffix each in three parallel vectors, and every member keeps
 * their lengths equal. It also holds the slice arithmetic behind cuts and ranges, in the manner of
 * Python slices, where negative bounds count from the end. slice_span computes start, step and
 * count without listing positions, while slice_indices lists the positions that slice copies.
 * filter and select rearrange rows in place by moving strings rather than copying them.
 */
#include "domain/content_buffer.hpp"

#include <algorithm>
#include <climits>

#include "domain/errors.hpp"

namespace velmora {

namespace {

// A negative value counts from the end before clamping: with n=10, -3 gives 7, and -20 gives -10,
// which is raised to low.
long long clamp_bound(long long value, long long n, long long low, long long high) {
    if (value < 0) value += n;
    return std::clamp(value, low, high);
}

}  // namespace

SliceSpan slice_span(long long n, const Slice& slice) {
    long long step = slice[2].value_or(1);
    if (step == 0) throw VelmoraError("ValueError", "slice step cannot be zero");
    if (step == LLONG_MIN) step = -LLONG_MAX;  // so that -step exists
    SliceSpan span;
    span.step = step;
    if (step > 0) {
        long long start = slice[0] ? clamp_bound(*slice[0], n, 0, n) : 0;
        long long stop = slice[1] ? clamp_bound(*slice[1], n, 0, n) : n;
        span.start = start;
        // This is the rounded-up quotient of (stop - start) / step, formed without adding step:
        // start 1, stop 10, step 3 gives (10-1-1)/3+1 = 3, for positions 1, 4, 7.
        span.count = stop > start ? (stop - start - 1) / step + 1 : 0;
    } else {
        // For negative steps, -1 means "before position 0", so bounds clamp to [-1, n-1]. With n=5
        // and step -2, the defaults 4 and -1 give (4+1-1)/2+1 = 3, for positions 4, 2, 0.
        long long start = slice[0] ? clamp_bound(*slice[0], n, -1, n - 1) : n - 1;
        long long stop = slice[1] ? clamp_bound(*slice[1], n, -1, n - 1) : -1;
        span.start = start;
        span.count = start > stop ? (start - stop - 1) / -step + 1 : 0;
    }
    return span;
}

std::vector<std::size_t> slice_indices(std::size_t size, const Slice& slice) {
    const long long n = static_cast<long long>(size);
    long long step = slice[2].value_or(1);
    if (step == 0) throw VelmoraError("ValueError", "slice step cannot be zero");
    std::vector<std::size_t> out;
    if (step > 0) {
        long long start = slice[0].value_or(0);
        long long stop = slice[1].value_or(n);
        // Negative bounds add n and stop at 0, and both bounds cap at n: with n=5, [-2:] starts at
        // 3 and lists 3, 4.
        if (start < 0) start = std::max(0LL, start + n);
        if (stop < 0) stop = std::max(0LL, stop + n);
        start = std::min(start, n);
        stop = std::min(stop, n);
        for (long long i = start; i < stop; i += step) {
            out.push_back(static_cast<std::size_t>(i));
            if (step > stop - i) break;  // no overflow on huge steps
        }
        return out;
    }
    // The default start n-1 applies only when start is absent; a given start is clamped to [-1,
    // n-1], so an empty buffer yields nothing either way.
    long long start = slice[0].value_or(n - 1);
    if (slice[0]) {
        if (start < 0) start = std::max(-1LL, start + n);
        if (start >= n) start = n - 1;
    }
    long long stop = -1;  // through position 0
    if (slice[1]) {
        stop = *slice[1];
        if (stop < 0) stop = std::max(-1LL, stop + n);
        if (stop >= n) stop = n - 1;
    }
    for (long long i = start; i > stop; i += step) {
        out.push_back(static_cast<std::size_t>(i));
        // The loop breaks when the next step would pass stop, so i += step never overflows. For
        // start 4, stop -1, step -2 it breaks after 0, since 0-(-1) = 1 <= 2.
        if (i - stop <= -step) break;
    }
    return out;
}

ContentBuffer::ContentBuffer(std::vector<std::string> l, std::vector<std::string> p,
                             std::vector<std::string> s)
    : lines(std::move(l)), prefixes(std::move(p)), suffixes(std::move(s)) {
    // Throws on a length mismatch rather than trimming, since every other member indexes the three
    // vectors together.
    if (lines.size() != prefixes.size() || lines.size() != suffixes.size()) {
        throw VelmoraError("ValueError", "prefixes, lines and suffixes must have the same length!");
    }
}

ContentBuffer ContentBuffer::from_lines(std::vector<std::string> lines, const std::string& prefix,
                                        const std::string& suffix) {
    ContentBuffer b;
    std::size_t n = lines.size();
    b.lines = std::move(lines);
    // Every line gets its own copy of the same prefix and suffix.
    b.prefixes.assign(n, prefix);
    b.suffixes.assign(n, suffix);
    return b;
}

ContentBuffer ContentBuffer::from_rows(const std::vector<Row>& rows) {
    ContentBuffer b;
    for (const Row& r : rows) b.append(r.line, r.prefix, r.suffix);
    return b;
}

// Each selected row is copied, so this buffer is left unchanged; negative steps give the rows in
// reverse.
ContentBuffer ContentBuffer::slice(const Slice& s) const {
    ContentBuffer b;
    for (std::size_t i : slice_indices(size(), s)) b.append(lines[i], prefixes[i], suffixes[i]);
    return b;
}

ContentBuffer ContentBuffer::operator+(const ContentBuffer& other) const {
    // Works on a copy and appends copies of other's rows, leaving both operands unchanged.
    ContentBuffer b = *this;
    for (std::size_t i = 0; i < other.size(); ++i) {
        b.append(other.lines[i], other.prefixes[i], other.suffixes[i]);
    }
    return b;
}

void ContentBuffer::append(std::string line, std::string prefix, std::string suffix) {
    lines.push_back(std::move(line));
    prefixes.push_back(std::move(prefix));
    suffixes.push_back(std::move(suffix));
}

void ContentBuffer::reverse() {
    std::reverse(lines.begin(), lines.end());
    std::reverse(prefixes.begin(), prefixes.end());
    std::reverse(suffixes.begin(), suffixes.end());
}

ContentBuffer& ContentBuffer::filter(
    const std::function<bool(const std::string&, const std::string&, const std::string&)>& pred) {
    // w counts kept rows while r scans. A kept row is moved down only after an earlier row was
    // dropped, then the tails are cut off, so kept rows keep their relative order.
    std::size_t w = 0;
    for (std::size_t r = 0; r < size(); ++r) {
        if (!pred(lines[r], prefixes[r], suffixes[r])) continue;
        if (w != r) {
            lines[w] = std::move(lines[r]);
            prefixes[w] = std::move(prefixes[r]);
            suffixes[w] = std::move(suffixes[r]);
        }
        ++w;
    }
    lines.resize(w);
    prefixes.resize(w);
    suffixes.resize(w);
    return *this;
}

// Rows come out in the order given, and rows not listed are dropped. Each listed row's strings are
// moved out of the old vectors, which are then replaced.
void ContentBuffer::select(const std::vector<std::size_t>& order) {
    std::vector<std::string> l, p, s;
    l.reserve(order.size());
    p.reserve(order.size());
    s.reserve(order.size());
    for (std::size_t i : order) {
        l.push_back(std::move(lines[i]));
        p.push_back(std::move(prefixes[i]));
        s.push_back(std::move(suffixes[i]));
    }
    lines = std::move(l);
    prefixes = std::move(p);
    suffixes = std::move(s);
}

}  // namespace velmora
