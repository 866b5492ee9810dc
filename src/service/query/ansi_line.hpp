#pragma once
// Lines that carry ANSI control sequences. Every search runs on the plain line (the line without
// the sequences) while every insertion happens in the display line (the line with them); this
// module finds the sequences once and maps between the two.
//
// A sequence is what `RE_ANSI_CSI` describes: an optional U+0001, ESC, "[", any digits and
// semicolons, one ASCII letter, and an optional U+0002 (the markers line editors put around
// invisible text). Internally everything works on byte offsets; the public functions that speak
// of positions count characters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "domain/arguments.hpp"

namespace velmora {

/// The pattern text of one ANSI control sequence.
inline constexpr std::string_view RE_ANSI_CSI = "\\001?\\033\\[(?:\\d|;)*[a-zA-Z]\\002?";

/// Which characters are the digits of a sequence's parameters.
enum class SequenceDigits {
    ANY,    ///< any decimal digit character, as "\d" means in text patterns (RE_ANSI_CSI)
    ASCII,  ///< 0-9 only, as the colors stripped from output on a pipe are recognized
};

/// Byte length of the control sequence that starts at byte `i` (its U+0001 marker or its ESC),
/// its closing U+0002 marker included; 0 when none starts there. `open`: the text ends before
/// that can be told (more text could make it a sequence, or a longer one); the length is then
/// what it is if nothing follows.
std::size_t color_sequence_length(std::string_view text, std::size_t i, bool& open,
                                  SequenceDigits digits);

/// Removes every control sequence (parameter digits 0-9) from a whole text of any lines.
std::string strip_ansi_text(std::string_view text);

/// One control sequence of a display line.
struct AnsiSegment {
    std::size_t display;     ///< byte offset in the display line (its U+0001 marker included)
    std::size_t length;      ///< byte length (markers included)
    std::size_t plain;       ///< byte offset in the plain line of the character it precedes
    std::size_t plain_char;  ///< character position of that character
};

/// The sequences of one display line and its plain text. Reusable: `assign` keeps the buffers.
class AnsiLine {
  public:
    AnsiLine() = default;
    explicit AnsiLine(std::string_view display) { assign(display); }
    AnsiLine(const AnsiLine&) = delete;
    AnsiLine& operator=(const AnsiLine&) = delete;

    /// Analyzes `display`, which must outlive the use of this object.
    void assign(std::string_view display);

    bool has_sequences() const { return !segments_.empty(); }
    std::string_view display() const { return display_; }
    /// The line without sequences (a view of the display line when it has none).
    std::string_view plain() const { return has_sequences() ? std::string_view(plain_) : display_; }
    const std::vector<AnsiSegment>& segments() const { return segments_; }

    /// Display byte offset of the plain byte offset `plain_byte`: just before that character,
    /// after every sequence that precedes it; the display size at or past the plain end.
    std::size_t display_offset(std::size_t plain_byte) const;

  private:
    std::string_view display_;
    std::string plain_;
    std::vector<AnsiSegment> segments_;
};

/// The styles active before each plain character of a display line: a sequence equal to the
/// reset color empties the active list, any other sequence is appended to it. Stored compactly,
/// one entry per plain position where sequences stand; all entries are views into one buffer
/// (each entry's styles are the sequences since the last reset), so that a long line whose
/// colors never reset still needs memory in proportion to its length.
class StyleMap {
  public:
    StyleMap() = default;
    StyleMap(const AnsiLine& line, std::string_view reset_all);

    /// The concatenated active sequences before character `p` (`p` may be the plain length).
    std::string_view at(std::size_t p) const;
    /// The same, by plain byte offset.
    std::string_view at_byte(std::size_t plain_byte) const;
    /// Index of the entry in force at character `p` (-1 before the first); equal indices mean
    /// equal styles.
    std::ptrdiff_t entry_at(std::size_t p) const;
    /// The style-change set: character positions (below the plain length) where one or more
    /// sequences stand directly before the character, ascending.
    std::vector<std::size_t> change_positions() const;
    /// Number of plain characters.
    std::size_t plain_length() const { return plain_chars_; }

  private:
    struct Entry {
        std::size_t plain_byte;
        std::size_t plain_char;
        std::size_t begin;  // the styles: buffer_[begin, end)
        std::size_t end;
    };
    std::string_view style_of(std::ptrdiff_t entry) const;

    std::string buffer_;
    std::vector<Entry> entries_;
    std::size_t plain_chars_ = 0;
};

/// The line with every control sequence removed. Lines without ESC come back as they are;
/// others are memoized in the least-recently-used cache "remove_ansi_codes_from_line" (256).
std::string remove_ansi_codes_from_line(std::string_view line);

/// Display position (characters) of the plain position `plain_pos` (characters): the position of
/// that character after all sequences that precede it; the display length at or past the end.
std::size_t map_display_pos(std::string_view display, std::size_t plain_pos);

/// The style map and the style-change set of a display line.
StyleMap build_ansi_restore(std::string_view reset_all, std::string_view display);

/// Slices the characters of a line by the slice rule, keeping each character's colors: a style
/// is emitted where it changes, `reset_all` where styling ends and after the last character when
/// a style is still active. Throws VelmoraError for a step of 0.
std::string cut_line(std::string_view line, const Slice& slice, std::string_view reset_all);

}  // namespace velmora
