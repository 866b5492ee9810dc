#pragma once
// Vectorised scans of UTF-8 text for the hot paths (printing large files): validation and the
// search for line ends other than LF. Each function has a portable fallback and picks the AVX2
// form at run time when the processor has it. Written here because no library that Debian
// ships validates UTF-8 with SIMD.

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora::utf8 {

/// A character boundary `b` such that bytes[0, b) is valid UTF-8, found with vector
/// instructions; the caller checks the rest (at most a block and a few bytes, or the part from
/// the first invalid block on) one sequence at a time. 0 when no vector unit is available.
std::size_t vector_valid_prefix(std::string_view bytes) noexcept;

/// What one pass over a piece of text finds.
struct TextScan {
    bool valid;            ///< the whole text is valid UTF-8 (no sequence cut at the end)
    bool other_line_ends;  ///< CR, VT, FF, FS, GS, RS, NEL (U+0085), LS (U+2028) or PS (U+2029)
    bool escapes;          ///< an ESC byte
};
/// scan_text with vector instructions; nullopt when no vector unit is available (the caller
/// then scans one sequence at a time).
std::optional<TextScan> vector_scan_text(std::string_view text) noexcept;

/// Whether the text holds a line end other than LF (as TextScan::other_line_ends).
bool has_other_line_ends(std::string_view text) noexcept;
/// The number of LF bytes.
std::size_t count_line_feeds(std::string_view text) noexcept;

}  // namespace velmora::utf8
