#pragma once
// The one interface between the full-screen tools and a terminal. NcursesScreen draws on the real
// terminal; RecordingScreen keeps a grid of cells for tests. Nothing above this interface knows
// about ncurses.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

/// Colors of a cell: a color-pair number of the tools (0 = plain, 1-10 the tools' pairs, 200 and
/// above syntax colors), plus text attributes.
struct Face {
    int pair = 0;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const Face&) const = default;
};

/// One key press as the terminal delivers it: a function-key code (`is_code`, `code`), or a
/// typed character (`ch`, a code point).
struct KeyInput {
    bool is_code = false;
    int code = 0;
    char32_t ch = 0;
    bool operator==(const KeyInput&) const = default;
};

/// A mouse event in screen coordinates.
struct MouseEvent {
    int x = 0;
    int y = 0;
    unsigned long state = 0;      ///< the MOUSE_* bits below
    unsigned long raw_state = 0;  ///< the terminal library's own state bits, for debug lines
};

/// Mouse state bits, independent of the terminal library's own values.
inline constexpr unsigned long MOUSE_B1_CLICKED = 1UL << 0;
inline constexpr unsigned long MOUSE_B1_PRESSED = 1UL << 1;
inline constexpr unsigned long MOUSE_B1_RELEASED = 1UL << 2;
inline constexpr unsigned long MOUSE_B4_PRESSED = 1UL << 3;  ///< wheel up
inline constexpr unsigned long MOUSE_B5_PRESSED = 1UL << 4;  ///< wheel down
/// Set together with MOUSE_B1_CLICKED for the second click of a double click.
inline constexpr unsigned long MOUSE_B1_DOUBLE_CLICKED = 1UL << 5;

/// Key codes the tools test for by value (the values of ncurses, so that key names match).
inline constexpr int SCREEN_KEY_MOUSE = 0631;
inline constexpr int SCREEN_KEY_RESIZE = 0632;

/// Color numbers for define_pair (the eight basic terminal colors; 8-15 are their light forms
/// where the terminal has them) and the terminal's default color.
inline constexpr int SCREEN_COLOR_DEFAULT = -1;
inline constexpr int SCREEN_COLOR_BLACK = 0;
inline constexpr int SCREEN_COLOR_RED = 1;
inline constexpr int SCREEN_COLOR_GREEN = 2;
inline constexpr int SCREEN_COLOR_YELLOW = 3;
inline constexpr int SCREEN_COLOR_BLUE = 4;
inline constexpr int SCREEN_COLOR_MAGENTA = 5;
inline constexpr int SCREEN_COLOR_CYAN = 6;
inline constexpr int SCREEN_COLOR_WHITE = 7;

/// One color pair of a tool's palette: the pair that the tool's faces name, and its colors
/// (SCREEN_COLOR_* numbers).
struct PaletteEntry {
    int pair;
    int fg;
    int bg;
};

class Screen {
  public:
    virtual ~Screen() = default;

    /// Screen rows and columns.
    virtual int rows() const = 0;
    virtual int columns() const = 0;

    /// Draws `text` (UTF-8, each code point one cell) from (row, col) with `face`; what falls
    /// outside the screen is dropped.
    virtual void draw(int row, int col, std::string_view text, Face face = {}) = 0;
    /// Sets the face of `count` cells from (row, col), keeping their characters.
    virtual void recolor(int row, int col, int count, Face face) = 0;
    /// Blanks the row from `col` to its end.
    virtual void clear_to_eol(int row, int col) = 0;
    /// Blanks the whole screen.
    virtual void clear() = 0;
    virtual void move_cursor(int row, int col) = 0;
    virtual void show_cursor(bool visible) = 0;
    /// Makes what was drawn visible.
    virtual void refresh() = 0;

    /// The next key; `timeout_ms` < 0 waits, 0 polls, > 0 waits at most that long. nullopt when
    /// no key came.
    virtual std::optional<KeyInput> read_key(int timeout_ms = -1) = 0;
    /// The mouse event behind the last SCREEN_KEY_MOUSE, if it can be read.
    virtual std::optional<MouseEvent> mouse_event() = 0;
    /// The terminal library's name of a key code ("KEY_LEFT", "kLFT5", "KEY_F(25)").
    virtual std::string key_name(int code) const = 0;

    /// Takes the new terminal size after a resize.
    virtual void update_size() = 0;
    /// Gives the terminal back (before the process stops or runs a dialog) and takes it again.
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void bell() = 0;
    /// Whether color pairs can be shown.
    virtual bool has_colors() const = 0;
    /// Defines (or redefines) a color pair from two SCREEN_COLOR_* numbers; ignored where colors
    /// cannot be shown.
    virtual void define_pair(int pair, int fg, int bg) {
        (void)pair;
        (void)fg;
        (void)bg;
    }
    /// Defines every pair of a tool's palette.
    void use_palette(std::span<const PaletteEntry> palette) {
        for (const PaletteEntry& entry : palette) define_pair(entry.pair, entry.fg, entry.bg);
    }
};

}  // namespace velmora
