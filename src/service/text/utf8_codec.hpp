#pragma once
// The UTF-8 fast path of the encoding layer: bulk validation and decoding with the error modes
// strict, replace and ignore. Invalid input is handled like Python's codec does it: one U+FFFD
// (or one failure) per maximal invalid subpart, so that messages and results match what users
// of other tools expect.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/text/utf8_simd.hpp"

namespace velmora::utf8 {

/// Length of the longest prefix of `bytes` that is valid UTF-8 (whole sequences only).
std::size_t valid_prefix_length(std::string_view bytes) noexcept;
inline bool is_valid(std::string_view bytes) noexcept {
    return valid_prefix_length(bytes) == bytes.size();
}

/// Outcome of looking at one sequence at a position.
struct Step {
    enum Kind { VALID, INVALID_START, INVALID_CONTINUATION, TRUNCATED } kind;
    std::size_t length;   ///< bytes of the valid sequence, or of the maximal invalid subpart
    char32_t code_point;  ///< only for VALID
};
/// Examines the sequence that starts at `pos` (< bytes.size()). TRUNCATED means the input ends
/// inside a sequence whose bytes so far are valid.
Step step_at(std::string_view bytes, std::size_t pos) noexcept;

/// Byte length of the character at `pos` (< bytes.size()) as names and arguments are read: a
/// valid sequence is one character, and every byte that starts none stands alone (the
/// "surrogate escape" reading, so that a name that is not UTF-8 still splits the same way).
inline std::size_t escaped_char_length(std::string_view bytes, std::size_t pos) noexcept {
    Step step = step_at(bytes, pos);
    return step.kind == Step::VALID ? step.length : 1;
}

/// The code points of `bytes` in the surrogate-escape reading: each byte that starts no valid
/// sequence becomes U+DC00 + the byte, a value no decoded character takes.
std::u32string escaped_code_points(std::string_view bytes);

/// Looks at the text once for validity, line ends other than LF and escape sequences (with
/// vector instructions where the processor has them).
TextScan scan_text(std::string_view text) noexcept;

/// The Python-style reason text of an invalid step.
std::string_view reason_text(Step::Kind kind) noexcept;


}  // namespace velmora::utf8
