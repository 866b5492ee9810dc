#include "service/text/utf8_simd.hpp"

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

AVX2 inline __m256i set1(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }

/// A block of 32 bytes and the same block seen one, two and three bytes earlier, with zeros
/// in place of the bytes before the start and after the end of the text.
struct Block {
    __m256i input, prev1, prev2, prev3;
};

AVX2 inline __m256i load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

AVX2 inline Block block_at(const unsigned char* p, std::size_t n, std::size_t at) {
    if (at >= 3 && at + 32 <= n)
        return {load(p + at), load(p + at - 1), load(p + at - 2), load(p + at - 3)};
    // the first and the last block: scratch[k] holds the byte at position at - 3 + k
    alignas(32) unsigned char scratch[3 + 32] = {};
    for (std::size_t k = 0; k < 35; ++k) {
        if (at + k >= 3 && at + k - 3 < n) scratch[k] = p[at + k - 3];
    }
    return {load(scratch + 3), load(scratch + 2), load(scratch + 1), load(scratch)};
}

// The three-table check of UTF-8 validity over a block: each byte together with the one to
// three bytes before it either forms part of a valid sequence or sets an error bit. The table
// entries name the error classes each nibble can take part in; a byte is in error when all
// three lookups agree on a class, or when a continuation byte is missing or extra.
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

AVX2 inline __m256i utf8_errors(const Block& b) {
    const __m256i first_high = table(
        TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TWO_CONTS,
        TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
        TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);
    constexpr int LARGE = CARRY | TOO_LARGE | TOO_LARGE_1000;
    const __m256i first_low =
        table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY,
              CARRY | TOO_LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE,
              LARGE | SURROGATE, LARGE, LARGE);
    const __m256i second_high = table(
        TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
        TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT, TOO_SHORT,
        TOO_SHORT);
    const __m256i byte_1_high = lookup(first_high, high_nibbles(b.prev1));
    const __m256i byte_1_low = lookup(first_low, _mm256_and_si256(b.prev1, set1(0x0F)));
    const __m256i byte_2_high = lookup(second_high, high_nibbles(b.input));
    const __m256i special =
        _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
    // the third and fourth bytes of longer sequences must be continuation bytes
    const __m256i third = _mm256_subs_epu8(b.prev2, set1(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(b.prev3, set1(0xF0 - 0x80));
    const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), set1(0x80));
    return _mm256_xor_si256(must_continue, special);
}

/// Bytes in the runs VT FF CR and FS GS RS.
AVX2 inline __m256i control_line_ends(__m256i input) {
    const __m256i vt_cr = _mm256_sub_epi8(input, set1(0x0B));
    const __m256i fs_rs = _mm256_sub_epi8(input, set1(0x1C));
    return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(vt_cr, set1(2)), vt_cr),
                           _mm256_cmpeq_epi8(_mm256_min_epu8(fs_rs, set1(2)), fs_rs));
}

/// The last bytes of NEL (C2 85), LS (E2 80 A8) and PS (E2 80 A9).
AVX2 inline __m256i unicode_line_ends(const Block& b) {
    const __m256i nel = _mm256_and_si256(_mm256_cmpeq_epi8(b.input, set1(0x85)),
                                         _mm256_cmpeq_epi8(b.prev1, set1(0xC2)));
    const __m256i ls_ps =
        _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b.input, set1(0xA8)),
                                         _mm256_cmpeq_epi8(b.input, set1(0xA9))),
                         _mm256_and_si256(_mm256_cmpeq_epi8(b.prev1, set1(0x80)),
                                          _mm256_cmpeq_epi8(b.prev2, set1(0xE2))));
    return _mm256_or_si256(nel, ls_ps);
}

AVX2 inline bool any(__m256i v) { return !_mm256_testz_si256(v, v); }

AVX2 std::size_t vector_valid_prefix_avx2(const unsigned char* p, std::size_t n) {
    const std::size_t blocks = n / 32;
    for (std::size_t k = 0; k < blocks; ++k) {
        const Block b = block_at(p, n, 32 * k);
        // an ASCII block is valid unless a sequence before it waits for continuation bytes
        const bool ascii = _mm256_movemask_epi8(b.input) == 0 && _mm256_movemask_epi8(b.prev3) == 0;
        if (!ascii && any(utf8_errors(b))) {
            // every byte before the previous block passed its checks, including the byte after
            // each of their sequences
            return k == 0 ? 0 : back_to_boundary(p, 32 * (k - 1));
        }
    }
    // the last block's final sequence may still be cut; leave it to the caller
    return blocks < 2 ? 0 : back_to_boundary(p, 32 * (blocks - 1));
}

AVX2 TextScan scan_text_avx2(const unsigned char* p, std::size_t n) {
    __m256i errors = _mm256_setzero_si256();
    __m256i line_ends = _mm256_setzero_si256();
    __m256i escapes = _mm256_setzero_si256();
    // one block past the end (of zeros) catches a sequence cut by the end of the text
    for (std::size_t at = 0; at <= n; at += 32) {
        const Block b = block_at(p, n, at);
        line_ends = _mm256_or_si256(line_ends, control_line_ends(b.input));
        escapes = _mm256_or_si256(escapes, _mm256_cmpeq_epi8(b.input, set1(0x1B)));
        if (_mm256_movemask_epi8(_mm256_or_si256(b.input, b.prev3)) != 0) {
            errors = _mm256_or_si256(errors, utf8_errors(b));
            line_ends = _mm256_or_si256(line_ends, unicode_line_ends(b));
        }
    }
    return {!any(errors), any(line_ends), any(escapes)};
}

AVX2 bool has_other_line_ends_avx2(const unsigned char* p, std::size_t n) {
    for (std::size_t at = 0; at < n; at += 32) {
        const Block b = block_at(p, n, at);
        __m256i hit = control_line_ends(b.input);
        if (_mm256_movemask_epi8(b.input) != 0) hit = _mm256_or_si256(hit, unicode_line_ends(b));
        if (any(hit)) return true;
    }
    return false;
}

AVX2 std::size_t count_line_feeds_avx2(const unsigned char* p, std::size_t n) {
    const __m256i lf = set1('\n');
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i hit =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), lf);
        count += static_cast<std::size_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(hit))));
    }
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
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

std::optional<TextScan> vector_scan_text(std::string_view text) noexcept {
#ifdef VELMORA_HAVE_AVX2_PATH
    if (cpu_has_avx2()) {
        return scan_text_avx2(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
#endif
    (void)text;
    return std::nullopt;
}

bool has_other_line_ends(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#ifdef VELMORA_HAVE_AVX2_PATH
    if (cpu_has_avx2()) return has_other_line_ends_avx2(p, text.size());
#endif
    return has_other_line_ends_scalar(p, text.size());
}

std::size_t count_line_feeds(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#ifdef VELMORA_HAVE_AVX2_PATH
    if (cpu_has_avx2()) return count_line_feeds_avx2(p, text.size());
#endif
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) count += p[i] == '\n';
    return count;
}

}  // namespace velmora::utf8
