/*
 * Computes one normalized entropy value per byte from a 128-byte window that slides across the
 * data and wraps round to its head. Entropy::normalized_shannon_entropy builds an EntropyStream,
 * which pushes each byte through a ring into an EntropyWindow. The window keeps per-value counts
 * and a fixed-point sum, both updated in constant time per slide. The stream collects each result
 * in a pending buffer and hands it to the sink in batches. finish must follow the last feed: it
 * pushes the head and zero fill that complete the final windows, then flushes the rest.
 */
#include "service/bytes/entropy.hpp"

#include <cmath>
#include <utility>

#include "service/status/pbar.hpp"

namespace velmora {

namespace {

constexpr double FIXED_ONE = 1125899906842624.0;  // 2^50
// Results this close to a whole number are summed again the defining way: the fixed-point sum
// is within about 1e-11 of it, so the integer part is safe everywhere else.
constexpr double MARGIN = 1e-7;

struct Terms {
    // The index is the count c; entry 0 stays zero in both tables, so a byte value absent from the
    // window adds nothing to either sum.
    std::array<double, ENTROPY_WINDOW + 1> term{};         // p * log2(p) for p = c / 128
    std::array<std::int64_t, ENTROPY_WINDOW + 1> fixed{};  // -term in units of 2^-50
    Terms() {
        for (std::size_t c = 1; c <= ENTROPY_WINDOW; ++c) {
            double p = static_cast<double>(c) / static_cast<double>(ENTROPY_WINDOW);
            term[c] = p * std::log2(p);
            fixed[c] = std::llround(-term[c] * FIXED_ONE);
        }
    }
};

const Terms& terms() {
    static const Terms t;
    return t;
}

int to_value(double sum) { return static_cast<int>(-sum * ENTROPY_SCALE); }

}  // namespace

EntropyWindow::EntropyWindow() { terms(); }

void EntropyWindow::add(std::uint8_t byte) {
    const Terms& t = terms();
    std::uint16_t& c = counts_[byte];
    // Swaps the old count's term for the new one's; inside a stream a count never passes 128, so c
    // + 1 stays within the tables.
    fixed_sum_ += t.fixed[c + 1] - t.fixed[c];
    // The present bit marks which values exact_value must visit: byte >> 6 picks one of the four
    // words and byte & 63 picks the bit.
    if (c++ == 0) present_[byte >> 6] |= std::uint64_t{1} << (byte & 63);
}

void EntropyWindow::remove(std::uint8_t byte) {
    const Terms& t = terms();
    std::uint16_t& c = counts_[byte];
    fixed_sum_ += t.fixed[c - 1] - t.fixed[c];
    if (--c == 0) present_[byte >> 6] &= ~(std::uint64_t{1} << (byte & 63));
}

int EntropyWindow::exact_value() const {
    const Terms& t = terms();
    double sum = 0.0;
    for (std::size_t word = 0; word < present_.size(); ++word) {
        // Clearing the lowest set bit each turn visits the present values in ascending byte order,
        // the order that fixes the rounding of the defining sum.
        for (std::uint64_t bits = present_[word]; bits != 0; bits &= bits - 1) {
            std::size_t v = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            sum += t.term[counts_[v]];
        }
    }
    return to_value(sum);
}

int EntropyWindow::value() const {
    // fixed[128] is zero because log2(1) is 0, so a zero sum means every count is 0 or 128.
    if (fixed_sum_ == 0) return 0;  // one byte value fills the window
    constexpr double TO_VALUE = ENTROPY_SCALE / FIXED_ONE;
    // Example: 64 each of two byte values gives terms of -0.5 each, 1 bit of entropy, and approx
    // about 14.286; the fraction .286 is far from the margin, so the value is 14. 128 distinct
    // values give 7 bits and 100.
    double approx = static_cast<double>(fixed_sum_) * TO_VALUE;
    double fraction = approx - std::floor(approx);
    if (fraction < MARGIN || fraction > 1.0 - MARGIN) return exact_value();
    return static_cast<int>(approx);
}

EntropyStream::EntropyStream(long long length, std::vector<std::uint8_t> head, Sink sink)
    : length_(length), head_(std::move(head)), sink_(std::move(sink)) {
    pending_.reserve(1 << 16);
}

void EntropyStream::push(std::uint8_t value) {
    const long long j = pushed_++;
    std::uint8_t& slot = ring_[static_cast<std::size_t>(j) % ENTROPY_WINDOW];
    // From the 129th byte on, the slot still holds the byte leaving the window, so it is removed
    // before it is overwritten.
    if (j >= static_cast<long long>(ENTROPY_WINDOW)) window_.remove(slot);
    slot = value;
    window_.add(value);
    // The first value appears once the window first holds 128 bytes; values past length_ are not
    // produced.
    if (j + 1 >= static_cast<long long>(ENTROPY_WINDOW) && produced_ < length_) {
        pending_.push_back(static_cast<std::uint8_t>(window_.value()));
        ++produced_;
        if (pending_.size() == pending_.capacity()) flush();
    }
}

void EntropyStream::flush() {
    if (pending_.empty()) return;
    sink_(pending_);
    pending_.clear();
}

void EntropyStream::feed(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) push(b);
}

void EntropyStream::finish() {
    if (length_ > 0) {
        // The extension: the first 127 bytes again, then zeros up to length + 127 values.
        const long long total = length_ + static_cast<long long>(ENTROPY_WINDOW) - 1;
        for (std::uint8_t b : head_) {
            if (pushed_ >= total) break;
            push(b);
        }
        while (pushed_ < total) push(0);
    }
    flush();
}

std::vector<std::uint8_t> Entropy::normalized_shannon_entropy(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> values;
    values.reserve(data.size());
    const auto length = static_cast<long long>(data.size());
    PBar bar(length, "Calculating Entropy", "", 1, 100, "\u2501", "\u257A");
    PBar::Session session = bar.init();
    ProgressThrottle progress(length, [&session](long long i) { session(i); });
    // The head is copied up front because the stream needs it only after all of data has been fed.
    EntropyStream stream(
        length,
        std::vector<std::uint8_t>(data.begin(),
                                  data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                     data.size(), ENTROPY_WINDOW - 1))),
        [&](std::span<const std::uint8_t> piece) {
            values.insert(values.end(), piece.begin(), piece.end());
            // Progress advances once per flushed batch, by the number of values gathered so far.
            progress(static_cast<long long>(values.size()));
        });
    stream.feed(data);
    stream.finish();
    return values;
}

}  // namespace velmora
