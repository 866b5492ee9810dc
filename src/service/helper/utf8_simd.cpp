#include "service/helper/utf8_simd.hpp"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMORA_HAVE_AVX2_PATH 1
#endif

namespace velmora::utf8 {

namespace {

inline bool is_continuation_byte(unsigned char b) { return (b & 0xC0) == 0x80; }

/// Steps back from `pos` to the start of the character that holds it (at most three bytes).
std::size_t back_to_boundary(const unsigned char* p, std::size_t pos) {
    for (int k = 0; k < 3 && pos > 0 && is_continuation_byte(p[pos]); ++k) --pos;
    return pos;
}

bool has_other_line_ends_scalar(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if ((c >= 0x0B && c <= 0x0D) || (c >= 0x1C && c <= 0x1E)) return true;
        if (c == 0x85 && i >= 1 && p[i - 1] == 0xC2) return true;
        if ((c == 0xA8 || c == 0xA9) && i >= 2 && p[i - 1] == 0x80 && p[i - 2] == 0xE2) return true;
    }
    return false;
}

#ifdef VELMORA_HAVE_AVX2_PATH

bool cpu_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define AVX2 __attribute__((target("avx2")))

/// The 32 bytes that end `n` bytes before the end of `input`, taking the front from `previous`.
template <int N>
AVX2 inline __m256i shifted(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

AVX2 inline __m256i high_nibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

AVX2 inline __m256i lookup(__m256i table16, __m256i nibbles) {
    return _mm256_shuffle_epi8(table16, nibbles);
}

AVX2 inline __m256i table(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                          int a9, int a10, int a11, int a12, int a13, int a14, int a15) {
    return _mm256_setr_epi8(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15,
                            a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
}

// The three-table check of UTF-8 validity over a block: each byte together with the one to
// three bytes before it either forms part of a valid sequence or sets an error bit. The table
// entries name the error classes each nibble can take part in; a byte is in error when all
// three lookups agree on a class.
constexpr int TOO_SHORT = 1 << 0;
constexpr int TOO_LONG = 1 << 1;
constexpr int OVERLONG_3 = 1 << 2;
constexpr int TOO_LARGE = 1 << 3;
constexpr int SURROGATE = 1 << 4;
constexpr int OVERLONG_2 = 1 << 5;
constexpr int TOO_LARGE_1000 = 1 << 6;
constexpr int OVERLONG_4 = 1 << 6;
constexpr int TWO_CONTS = 1 << 7;
constexpr int CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

AVX2 std::size_t vector_valid_prefix_avx2(const unsigned char* p, std::size_t n) {
    const __m256i first_high = table(
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TWO_CONTS,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
        TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    const __m256i first_low =
        table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
              CARRY | TOO_LARGE, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000);
    const __m256i second_high = table(
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_SHORT);
    const __m256i low_nibble_mask = _mm256_set1_epi8(0x0F);
    // a lead byte in the last three positions of a block still waits for its continuation
    const __m256i incomplete_limit =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));

    __m256i previous = _mm256_setzero_si256();
    __m256i previous_incomplete = _mm256_setzero_si256();
    const std::size_t blocks = n / 32;
    for (std::size_t k = 0; k < blocks; ++k) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        __m256i error;
        if (_mm256_movemask_epi8(input) == 0) {
            error = previous_incomplete;
        } else {
            const __m256i prev1 = shifted<1>(input, previous);
            const __m256i byte_1_high = lookup(first_high, high_nibbles(prev1));
            const __m256i byte_1_low = lookup(first_low, _mm256_and_si256(prev1, low_nibble_mask));
            const __m256i byte_2_high = lookup(second_high, high_nibbles(input));
            const __m256i special =
                _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
            const __m256i prev2 = shifted<2>(input, previous);
            const __m256i prev3 = shifted<3>(input, previous);
            const __m256i third =
                _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
            const __m256i fourth =
                _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
            const __m256i must_continue = _mm256_and_si256(
                _mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
            error = _mm256_xor_si256(must_continue, special);
        }
        if (!_mm256_testz_si256(error, error)) {
            // every byte before the previous block passed its checks, including the byte after
            // each of their sequences
            return k == 0 ? 0 : back_to_boundary(p, 32 * (k - 1));
        }
        previous_incomplete = _mm256_subs_epu8(input, incomplete_limit);
        previous = input;
    }
    // the last block's final sequence may still be cut; leave it to the caller
    return blocks < 2 ? 0 : back_to_boundary(p, 32 * (blocks - 1));
}

AVX2 bool has_other_line_ends_avx2(const unsigned char* p, std::size_t n) {
    const std::size_t blocks = n / 32;
    __m256i previous = _mm256_setzero_si256();
    for (std::size_t k = 0; k < blocks; ++k) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        // VT FF CR and FS GS RS are two runs of three: x - first < 3 (unsigned)
        const __m256i vt_cr = _mm256_sub_epi8(input, _mm256_set1_epi8(0x0B));
        const __m256i fs_rs = _mm256_sub_epi8(input, _mm256_set1_epi8(0x1C));
        __m256i hit =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(vt_cr, _mm256_set1_epi8(2)), vt_cr),
                            _mm256_cmpeq_epi8(_mm256_min_epu8(fs_rs, _mm256_set1_epi8(2)), fs_rs));
        if (_mm256_movemask_epi8(input) != 0) {
            const __m256i prev1 = shifted<1>(input, previous);
            const __m256i prev2 = shifted<2>(input, previous);
            const __m256i nel = _mm256_and_si256(
                _mm256_cmpeq_epi8(input, _mm256_set1_epi8(static_cast<char>(0x85))),
                _mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(static_cast<char>(0xC2))));
            const __m256i ls_ps = _mm256_and_si256(
                _mm256_or_si256(
                    _mm256_cmpeq_epi8(input, _mm256_set1_epi8(static_cast<char>(0xA8))),
                    _mm256_cmpeq_epi8(input, _mm256_set1_epi8(static_cast<char>(0xA9)))),
                _mm256_and_si256(
                    _mm256_cmpeq_epi8(prev1, _mm256_set1_epi8(static_cast<char>(0x80))),
                    _mm256_cmpeq_epi8(prev2, _mm256_set1_epi8(static_cast<char>(0xE2)))));
            hit = _mm256_or_si256(hit, _mm256_or_si256(nel, ls_ps));
        }
        if (!_mm256_testz_si256(hit, hit)) return true;
        previous = input;
    }
    // the tail, with two bytes before it for the sequences that reach into it
    const std::size_t from = blocks == 0 ? 0 : 32 * blocks - 2;
    return has_other_line_ends_scalar(p + from, n - from);
}

#endif

}  // namespace

std::size_t vector_valid_prefix(std::string_view bytes) noexcept {
#ifdef VELMORA_HAVE_AVX2_PATH
    if (cpu_has_avx2()) {
        return vector_valid_prefix_avx2(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size());
    }
#endif
    (void)bytes;
    return 0;
}

bool has_other_line_ends(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#ifdef VELMORA_HAVE_AVX2_PATH
    if (cpu_has_avx2()) return has_other_line_ends_avx2(p, text.size());
#endif
    return has_other_line_ends_scalar(p, text.size());
}

}  // namespace velmora::utf8
