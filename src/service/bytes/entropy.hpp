#pragma once
// Sliding-window Shannon entropy of a byte sequence, normalized to 0..100: one value per byte,
// each the entropy of the 128 bytes starting there, the window wrapping round to the start of
// the data at its end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora {

inline constexpr std::size_t ENTROPY_WINDOW = 128;
inline constexpr double ENTROPY_SCALE = 14.286;

/// The counts of the 256 byte values in one window of ENTROPY_WINDOW bytes, with its normalized
/// entropy. Sliding changes two counts. The value is the one the plain sum over the byte values
/// (in byte-value order) gives: a fixed-point sum kept up to date on every slide decides it, and
/// only a sum that lies too close to a whole number for that is summed again in full.
class EntropyWindow {
  public:
    EntropyWindow();
    void add(std::uint8_t byte);
    void remove(std::uint8_t byte);
    /// The integer part of the window's scaled entropy.
    int value() const;
    /// The same, always summed over the byte values in order (the defining computation).
    int exact_value() const;

  private:
    std::array<std::uint16_t, 256> counts_{};
    std::array<std::uint64_t, 4> present_{};  // bit v set while counts_[v] > 0
    std::int64_t fixed_sum_ = 0;
};

/// Turns the data, given a piece at a time, into its entropy values, handed to `sink` in order.
/// The first min(127, length) bytes must be known in advance: the last windows wrap round to them.
class EntropyStream {
  public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    EntropyStream(long long length, std::vector<std::uint8_t> head, Sink sink);
    void feed(std::span<const std::uint8_t> data);
    /// Feeds the wrapped head and the zero fill; all `length` values have been handed out after.
    void finish();
    long long produced() const { return produced_; }

  private:
    void push(std::uint8_t value);
    void flush();

    long long length_;
    std::vector<std::uint8_t> head_;
    Sink sink_;
    EntropyWindow window_;
    std::array<std::uint8_t, ENTROPY_WINDOW> ring_{};
    long long pushed_ = 0;
    long long produced_ = 0;
    std::vector<std::uint8_t> pending_;
};

struct Entropy {
    /// One value 0..100 per byte; a progress bar on a terminal accompanies long calculations.
    static std::vector<std::uint8_t> normalized_shannon_entropy(std::span<const std::uint8_t> data);
};

/// Calls the progress bar `update` only when the drawn bar could change (every 1/2000 of the
/// total and at the end) instead of after every one of a billion positions.
class ProgressThrottle {
  public:
    ProgressThrottle(long long total, std::function<void(long long)> update)
        : total_(total), update_(std::move(update)) {}
    void operator()(long long position) {
        if (total_ <= 0) return;
        long long step = position * 2000 / total_;
        if (step != last_ || position == total_) {
            last_ = step;
            update_(position);
        }
    }

  private:
    long long total_;
    long long last_ = -1;
    std::function<void(long long)> update_;
};

}  // namespace velmora
