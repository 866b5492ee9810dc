#pragma once
// The terminal back end of Screen: ncursesw in wide mode, on the process's standard input and
// output. Constructing it enters full-screen mode, destroying it leaves it; while it lives it is
// also the terminal guard: SIGTERM and SIGHUP give the terminal back before the process ends,
// SIGTSTP is ignored (Ctrl+Z is a key of the tools), SIGCONT after an outside stop takes the
// terminal again, and the logger's messages wait until the screen is gone.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

class NcursesScreen : public Screen {
  public:
    /// Enters full-screen mode: raw input, no echo, keypad, mouse, Escape delay 25 ms, the color
    /// pairs 1-10. Throws VelmoraError (kind "OSError") when the terminal cannot be set up.
    /// Only one may live at a time.
    NcursesScreen();
    ~NcursesScreen() override;
    NcursesScreen(const NcursesScreen&) = delete;
    NcursesScreen& operator=(const NcursesScreen&) = delete;

    int rows() const override { return rows_; }
    int columns() const override { return columns_; }
    /// Draws one cell per code point; a code point that the terminal would not show in exactly
    /// one cell (wide, combining, control) is drawn as U+FFFD.
    void draw(int row, int col, std::string_view text, Face face = {}) override;
    void recolor(int row, int col, int count, Face face) override;
    void clear_to_eol(int row, int col) override;
    void clear() override;
    void move_cursor(int row, int col) override;
    void show_cursor(bool visible) override;
    void refresh() override;
    /// Also the interrupt's safe point: Ctrl+C sent as a signal throws KeyboardInterrupt here.
    /// After the process was stopped and continued from outside, returns SCREEN_KEY_RESIZE so
    /// that the tool draws everything again. Throws VelmoraError (kind "OSError") when the
    /// terminal is gone.
    std::optional<KeyInput> read_key(int timeout_ms = -1) override;
    std::optional<MouseEvent> mouse_event() override { return mouse_; }
    std::string key_name(int code) const override;
    void update_size() override;
    /// Leaves full-screen mode and lets the held log messages out.
    void suspend() override;
    /// Takes the terminal again and repaints everything.
    void resume() override;
    void bell() override;
    bool has_colors() const override { return colors_; }
    /// Colors the terminal lacks fall back to the basic eight; the default color falls back to
    /// black (background) or white (foreground) where the terminal refuses it.
    void define_pair(int pair, int fg, int bg) override;

  private:
    struct State;
    void probe_default_colors();
    void enter();
    void leave();
    /// The attribute and pair number for a face.
    int pair_of(const Face& face) const;

    std::unique_ptr<State> state_;
    int rows_ = 0;
    int columns_ = 0;
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    bool cursor_visible_ = true;
    bool colors_ = false;
    bool default_colors_ = false;
    bool suspended_ = false;
    std::optional<MouseEvent> mouse_;
};

}  // namespace velmora
