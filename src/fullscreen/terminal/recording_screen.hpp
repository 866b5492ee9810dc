#pragma once
// A Screen without a terminal, for tests: what the tools draw lands in a grid of cells (a code
// point and a face each), keys come from a script, and nothing ever blocks.

#include <deque>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fullscreen/terminal/screen.hpp"

namespace velmora {

class RecordingScreen : public Screen {
  public:
    struct Cell {
        char32_t ch = U' ';
        Face face;
        bool operator==(const Cell&) const = default;
    };

    RecordingScreen(int rows = 24, int columns = 80);

    int rows() const override { return rows_; }
    int columns() const override { return columns_; }
    void draw(int row, int col, std::string_view text, Face face = {}) override;
    void recolor(int row, int col, int count, Face face) override;
    void clear_to_eol(int row, int col) override;
    void clear() override;
    void move_cursor(int row, int col) override;
    void show_cursor(bool visible) override { cursor_visible_ = visible; }
    void refresh() override { ++frames_; }
    /// The next scripted key, whatever the time-out; nullopt once the script is used up.
    std::optional<KeyInput> read_key(int timeout_ms = -1) override;
    std::optional<MouseEvent> mouse_event() override { return mouse_; }
    /// The ncurses name of a key code; codes without a name give "".
    std::string key_name(int code) const override;
    void update_size() override {}
    void suspend() override { suspended_ = true; }
    void resume() override { suspended_ = false; }
    void bell() override { ++bells_; }
    bool has_colors() const override { return has_colors_; }
    void define_pair(int pair, int fg, int bg) override { pairs_[pair] = {fg, bg}; }

    // Script.
    void push_key(KeyInput input);
    /// One typed character per code point.
    void push_text(std::u32string_view text);
    void push_code(int code);
    /// A key code by its name ("KEY_LEFT", "kLFT5", "KEY_F(3)"); throws std::invalid_argument
    /// for a name without a code.
    void push_named(std::string_view name);
    /// SCREEN_KEY_MOUSE, with `event` as the mouse event behind it.
    void push_mouse(MouseEvent event);
    /// Changes the size at once (keeping what fits) and queues SCREEN_KEY_RESIZE.
    void resize(int rows, int columns);
    /// Names (or renames) a key code, as a terminal's description adds modified keys.
    void set_key_name(int code, std::string name);
    /// The code named `name`, if any.
    std::optional<int> code_of(std::string_view name) const;
    std::size_t pending_keys() const { return script_.size(); }
    /// The screen's text at the moment the script ran out (a prompt still waiting for keys).
    const std::string& text_when_script_ended() const { return text_at_end_; }
    void set_has_colors(bool on) { has_colors_ = on; }

    // What was drawn.
    const Cell& cell(int row, int col) const;
    Face face_at(int row, int col) const { return cell(row, col).face; }
    /// The row's characters as UTF-8, every cell included.
    std::string row_text(int row) const;
    /// All rows without their trailing blanks, joined by "\n".
    std::string text() const;
    std::pair<int, int> cursor() const { return {cursor_row_, cursor_col_}; }
    bool cursor_visible() const { return cursor_visible_; }
    int frames() const { return frames_; }
    int bells() const { return bells_; }
    bool suspended() const { return suspended_; }
    /// The colors given to a pair by define_pair.
    std::optional<std::pair<int, int>> pair_colors(int pair) const;
    /// The pairs that cells on the screen name and no define_pair gave colors (a terminal would
    /// draw those cells plainly).
    std::set<int> undefined_pairs() const;

  private:
    struct Scripted {
        KeyInput input;
        std::optional<MouseEvent> mouse;
    };
    Cell* at(int row, int col);

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    bool cursor_visible_ = true;
    int frames_ = 0;
    int bells_ = 0;
    bool suspended_ = false;
    bool has_colors_ = true;
    std::deque<Scripted> script_;
    std::string text_at_end_;
    std::optional<MouseEvent> mouse_;
    std::map<int, std::string> names_;
    std::map<int, std::pair<int, int>> pairs_;
};

}  // namespace velmora
