// The escape-sequence-aware line functions of the query engine on lines with fuzzed control
// sequences: the plain line, display-position mapping, the style map and the colored cut.
// Input: one byte of flags (bits 0-2: which slice bounds are given; bit 3: the bounds are 8-byte
// numbers, clamped as bound expressions clamp them, instead of 2-byte ones), three slice bounds,
// a 2-byte position, then the line.

#include <algorithm>

#include "service/number/bound_expression.hpp"
#include "const/colorconstants.hpp"
#include "domain/content_buffer.hpp"
#include "domain/errors.hpp"
#include "fuzz_input.hpp"
#include "persistence/ini_file.hpp"
#include "service/query/ansi_line.hpp"

namespace {

std::vector<std::string_view> utf8_chars(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 8192) return 0;
    fuzz::ByteReader in(fuzz::as_text(data, size));
    std::uint8_t flags = in.byte();
    velmora::Slice slice;
    for (int i = 0; i < 3; ++i) {
        long long v = (flags & 8u) ? std::clamp(in.number(8), -BOUND_CLAMP, BOUND_CLAMP) : in.number(2);
        if (flags & (1u << i)) slice[static_cast<std::size_t>(i)] = v;
    }
    auto pos = static_cast<std::size_t>(in.number(2) & 0xFFFF);
    std::string_view line = in.rest();
    static const std::string reset = ColorDic::defaults()[CKW::RESET_ALL];

    std::string plain = remove_ansi_codes_from_line(line);
    AnsiLine layout(line);
    fuzz::require(plain == layout.plain(), "cached plain line equals the analyzed one");
    fuzz::require(plain.size() <= line.size(), "plain line no longer than the display line");

    std::size_t display_pos = map_display_pos(line, pos);
    const bool valid = is_valid_utf8(line);
    if (valid) {
        fuzz::require(display_pos <= utf8_chars(line).size(), "display position within the line");
    }

    StyleMap styles = build_ansi_restore(reset, line);
    std::size_t n = styles.plain_length();
    (void)styles.at(pos % (n + 1));
    (void)styles.entry_at(pos % (n + 1));
    for (std::size_t p : styles.change_positions()) fuzz::require(p < n || n == 0, "change inside the line");

    try {
        std::string cut = cut_line(line, slice, reset);
        // Where the plain text holds nothing that could join into a new sequence, the plain
        // form of the cut is exactly the selected characters.
        if (valid && plain.find_first_of("\x1b\x01\x02") == std::string::npos) {
            std::vector<std::string_view> chars = utf8_chars(plain);
            std::string expected;
            for (std::size_t i : slice_indices(chars.size(), slice)) expected += chars[i];
            fuzz::require(remove_ansi_codes_from_line(cut) == expected, "cut keeps the selected characters");
        }
    } catch (const VelmoraError&) {
        fuzz::require(slice[2] && *slice[2] == 0, "cut fails only for a step of 0");
    }
    return 0;
}
