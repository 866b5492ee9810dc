#include "service/text/case_fold.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "service/text/utf8.hpp"

namespace velmora {

namespace {

/// The UTF-8 form of one character's full case folding (at most three characters).
struct Folding {
    std::uint8_t size = 0;  // 0: not looked up yet; a folding is never empty
    char bytes[15];
};

Folding fold_code_point(char32_t cp) {
    UChar source[2];
    int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, cp);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strFoldCase(folded, 8, source, source_length, U_FOLD_CASE_DEFAULT, &status);
    std::string text;
    if (U_FAILURE(status) || length <= 0 || length > 8) {
        utf8::append(text, cp);
    } else {
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U16_NEXT(folded, i, length, c);
            utf8::append(text, static_cast<char32_t>(c));
        }
    }
    Folding f;
    f.size = static_cast<std::uint8_t>(std::min(text.size(), sizeof f.bytes));
    std::memcpy(f.bytes, text.data(), f.size);
    return f;
}

/// A character's folding; those of the Basic Multilingual Plane are kept once looked up, in
/// blocks of 256 made on first use (a text touches few blocks; a table of the whole plane would
/// cost a megabyte of zeroed pages at every start).
Folding folding_of(char32_t cp) {
    if (cp >= 0x10000) return fold_code_point(cp);
    static std::unique_ptr<Folding[]> blocks[0x100];
    std::unique_ptr<Folding[]>& block = blocks[cp >> 8];
    if (!block) block.reset(new Folding[0x100]());
    Folding& f = block[cp & 0xFF];
    if (f.size == 0) f = fold_code_point(cp);
    return f;
}

/// The bytes of a text's folding, one at a time, from a character boundary on.
class FoldedBytes {
  public:
    FoldedBytes(std::string_view text, std::size_t from) : text_(text), at_(from) {}

    /// The next byte (0-255), or -1 at the end.
    int next() {
        if (pending_ < folded_.size) return static_cast<unsigned char>(folded_.bytes[pending_++]);
        if (at_ >= text_.size()) return -1;
        const auto byte = static_cast<unsigned char>(text_[at_]);
        if (byte < 0x80) {
            ++at_;
            return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        }
        std::size_t length = 0;
        const char32_t cp = utf8::decode_at(text_, at_, length);
        at_ += length;
        folded_ = folding_of(cp);
        pending_ = 1;
        return static_cast<unsigned char>(folded_.bytes[0]);
    }

  private:
    std::string_view text_;
    std::size_t at_;
    Folding folded_;  // of the last character outside ASCII
    std::size_t pending_ = 0;
};

/// The length of the common leading bytes of both texts, eight at a time.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
            break;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

int compare_case_folded(std::string_view a, std::string_view b) {
    std::size_t from = common_prefix(a, b);
    if (from == a.size() && from == b.size()) return 0;
    // The equal bytes fold alike; the character where they part is folded from its start.
    const auto inside = [from_ = &from](std::string_view t) {
        return *from_ < t.size() && utf8::is_continuation(static_cast<unsigned char>(t[*from_]));
    };
    while (from > 0 && (inside(a) || inside(b))) --from;
    FoldedBytes x(a, from);
    FoldedBytes y(b, from);
    for (;;) {
        const int p = x.next();
        const int q = y.next();
        if (p != q) return p < q ? -1 : 1;
        if (p < 0) return 0;
    }
}

}  // namespace velmora
