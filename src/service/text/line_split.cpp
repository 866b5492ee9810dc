#include "service/text/line_split.hpp"

#include <cstdint>
#include <cstring>

#include "service/text/utf8_simd.hpp"

namespace velmora {

namespace {

// ---- line boundaries ---------------------------------------------------------------------------

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;

inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Some byte of `x` is below `n` (n <= 128).
inline bool has_less(std::uint64_t x, std::uint64_t n) {
    return ((x - ONES * n) & ~x & HIGHS) != 0;
}
inline bool has_byte(std::uint64_t x, unsigned char b) { return has_less(x ^ (ONES * b), 1); }

// Length of the boundary at `i` (0 when there is none): LF, CR, CR LF, VT, FF, FS, GS, RS and
// the UTF-8 forms of NEL, LS and PS.
inline std::size_t text_boundary_at(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
        case '\n':
        case '\v':
        case '\f':
        case 0x1C:
        case 0x1D:
        case 0x1E:
            return 1;
        case '\r':
            return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
        case 0xC2:
            return i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85 ? 2 : 0;
        case 0xE2:
            if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
                unsigned char c2 = static_cast<unsigned char>(s[i + 2]);
                if (c2 == 0xA8 || c2 == 0xA9) return 3;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text, bool keep_ends) {
    std::vector<std::string_view> lines;
    if (!utf8::has_other_line_ends(text)) {
        // LF alone ends lines here: memchr finds them far faster than the byte walk below
        std::size_t start = 0;
        while (start < text.size()) {
            const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
            if (lf == nullptr) {
                lines.push_back(text.substr(start));
                break;
            }
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
            lines.push_back(text.substr(start, (keep_ends ? end + 1 : end) - start));
            start = end + 1;
        }
        return lines;
    }
    const std::size_t n = text.size();
    const char* p = text.data();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
        // Skip 8 bytes at a time while none of them can start a boundary (all boundary bytes are
        // below 0x1F or have the high bit set).
        while (i + 8 <= n) {
            std::uint64_t w = load64(p + i);
            if ((w & HIGHS) || has_less(w, 0x1F)) break;
            i += 8;
        }
        if (i >= n) break;
        std::size_t len = text_boundary_at(text, i);
        if (len == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, (keep_ends ? i + len : i) - start));
        i += len;
        start = i;
    }
    if (start < n) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> split_byte_lines(std::string_view bytes, bool keep_ends) {
    std::vector<std::string_view> lines;
    const std::size_t n = bytes.size();
    const char* p = bytes.data();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t w = load64(p + i);
            if (has_byte(w, '\n') || has_byte(w, '\r')) break;
            i += 8;
        }
        if (i >= n) break;
        char c = p[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        std::size_t len = c == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        lines.push_back(bytes.substr(start, (keep_ends ? i + len : i) - start));
        i += len;
        start = i;
    }
    if (start < n) lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace velmora
