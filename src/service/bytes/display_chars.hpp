#pragma once
// The control characters that get a visible form, and the byte-to-display-character function of
// the byte views and the editors.

#include <array>
#include <string>
#include <string_view>

namespace velmora {

struct SpecialChar {
    int code;
    std::string_view name;    ///< shown after "^" by `--chr`
    std::string_view symbol;  ///< shown by the byte views and the editors
    bool showable;            ///< marked by `--chr`
};

/// In table order: NUL, EOT, BEL, BS, TAB, LF, VT, FF, CR, SUB, Esc.
extern const std::array<SpecialChar, 11> SPECIAL_CHARS;

/// The placeholder of every other non-printable byte, "·".
inline constexpr std::string_view DISPLAY_PLACEHOLDER = "\u00b7";

/// Maps a byte value (or a number typed in a base) to one display character.
class DisplayChars {
  public:
    /// When the symbol for NUL does not encode to exactly three bytes in `file_encoding`, every
    /// symbol and the placeholder become ".".
    explicit DisplayChars(std::string_view file_encoding = "utf-8", int base = 16);

    /// 32..126: the ASCII character; a table code: its symbol; anything else: the placeholder.
    const std::string& operator()(long long value) const;
    /// A text holding a number in the base (digits of either case, optionally surrounded by white
    /// space); the placeholder when it is no such number.
    const std::string& operator()(std::string_view text) const;

    /// The display character of every byte value, for fast per-byte look-ups.
    const std::array<std::string, 256>& table() const { return table_; }

  private:
    int base_;
    std::string placeholder_;
    std::array<std::string, 256> table_;
};

/// The display function for an encoding and a base (default "utf-8", 16).
DisplayChars get_display_char_gen(std::string_view file_encoding = "utf-8", int base = 16);

}  // namespace velmora
