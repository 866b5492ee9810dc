/*
 * RecordingScreen keeps the screen in memory as a row-major grid of cells. draw, recolor and the
 * clears write into that grid, and text and row_text read it back. read_key hands out a queue of
 * scripted keys that the push methods fill, and resize reshapes the grid and queues a resize key.
 * Key names start as a copy of a standard table that set_key_name can change for this screen
 * alone.
 */
#include "fullscreen/terminal/recording_screen.hpp"

#include <algorithm>
#include <stdexcept>

#include "service/text/utf8.hpp"

namespace velmora {

namespace {

/// The standard key codes with the names ncurses gives them.
const std::map<int, std::string>& standard_key_names() {
    // Built once, on the first call, by the immediately invoked lambda; every later call returns
    // the same map.
    static const std::map<int, std::string> names = [] {
        std::map<int, std::string> n = {
            {0401, "KEY_BREAK"},     {0402, "KEY_DOWN"},   {0403, "KEY_UP"},
            {0404, "KEY_LEFT"},      {0405, "KEY_RIGHT"},  {0406, "KEY_HOME"},
            {0407, "KEY_BACKSPACE"}, {0510, "KEY_DL"},     {0511, "KEY_IL"},
            {0512, "KEY_DC"},        {0513, "KEY_IC"},     {0514, "KEY_EIC"},
            {0515, "KEY_CLEAR"},     {0516, "KEY_EOS"},    {0517, "KEY_EOL"},
            {0520, "KEY_SF"},        {0521, "KEY_SR"},     {0522, "KEY_NPAGE"},
            {0523, "KEY_PPAGE"},     {0524, "KEY_STAB"},   {0525, "KEY_CTAB"},
            {0526, "KEY_CATAB"},     {0527, "KEY_ENTER"},  {0532, "KEY_PRINT"},
            {0533, "KEY_LL"},        {0534, "KEY_A1"},     {0535, "KEY_A3"},
            {0536, "KEY_B2"},        {0537, "KEY_C1"},     {0540, "KEY_C3"},
            {0541, "KEY_BTAB"},      {0542, "KEY_BEG"},    {0543, "KEY_CANCEL"},
            {0550, "KEY_END"},       {0551, "KEY_EXIT"},   {0552, "KEY_FIND"},
            {0553, "KEY_HELP"},      {0557, "KEY_NEXT"},   {0562, "KEY_PREVIOUS"},
            {0577, "KEY_SDC"},       {0600, "KEY_SDL"},    {0601, "KEY_SELECT"},
            {0602, "KEY_SEND"},      {0603, "KEY_SEOL"},   {0607, "KEY_SHOME"},
            {0610, "KEY_SIC"},       {0611, "KEY_SLEFT"},  {0614, "KEY_SNEXT"},
            {0616, "KEY_SPREVIOUS"}, {0622, "KEY_SRIGHT"}, {0627, "KEY_SUSPEND"},
            {0631, "KEY_MOUSE"},     {0632, "KEY_RESIZE"},
        };
        // Function keys follow one after another from 0410, so f = 1 gives 0411 named "KEY_F(1)".
        for (int f = 0; f <= 63; ++f) n[0410 + f] = "KEY_F(" + std::to_string(f) + ")";
        // Modified keys get their codes from the terminal's description, above the standard
        // range; these stand in for an xterm-like terminal (Alt = 3, Ctrl = 5).
        int code = 01000;
        // Each name takes two consecutive codes from 01000: kDC3 is 01000, kDC5 is 01001, kLFT3 is
        // 01002, and so on up to kEND5 at 01021.
        for (const char* key :
             {"kDC", "kLFT", "kRIT", "kUP", "kDN", "kPRV", "kNXT", "kHOM", "kEND"}) {
            n[code++] = std::string(key) + "3";
            n[code++] = std::string(key) + "5";
        }
        return n;
    }();
    return names;
}

}  // namespace

// Negative sizes become zero. names_ is a copy of the table, so set_key_name changes only this
// screen.
RecordingScreen::RecordingScreen(int rows, int columns)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      names_(standard_key_names()) {}

// Returns nullptr outside the grid, so writers silently skip off-screen cells, whereas cell
// throws.
RecordingScreen::Cell* RecordingScreen::at(int row, int col) {
    if (row < 0 || row >= rows_ || col < 0 || col >= columns_) return nullptr;
    return &cells_[static_cast<std::size_t>(row) * columns_ + col];
}

const RecordingScreen::Cell& RecordingScreen::cell(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= columns_) {
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") is outside the screen");
    }
    return cells_[static_cast<std::size_t>(row) * columns_ + col];
}

void RecordingScreen::draw(int row, int col, std::string_view text, Face face) {
    if (row < 0 || row >= rows_) return;
    std::size_t pos = 0;
    // One column per code point; code points that fall left of column 0 are still consumed. For
    // example, col -2 with "abc" writes only 'c', at column 0.
    for (int c = col; pos < text.size() && c < columns_; ++c) {
        std::size_t length = 0;
        char32_t ch = utf8::decode_at(text, pos, length);
        pos += length;
        if (Cell* target = at(row, c)) *target = {ch, face};
    }
}

void RecordingScreen::recolor(int row, int col, int count, Face face) {
    // Summed in long long so that col + count cannot overflow int.
    long long end = static_cast<long long>(col) + count;
    for (int c = std::max(col, 0); c < end && c < columns_; ++c) {
        if (Cell* target = at(row, c)) target->face = face;
    }
}

// A row outside the screen changes nothing, because at returns nullptr for every column.
void RecordingScreen::clear_to_eol(int row, int col) {
    for (int c = std::max(col, 0); c < columns_; ++c) {
        if (Cell* target = at(row, c)) *target = Cell{};
    }
}

void RecordingScreen::clear() { std::fill(cells_.begin(), cells_.end(), Cell{}); }

void RecordingScreen::move_cursor(int row, int col) {
    cursor_row_ = row;
    cursor_col_ = col;
}

std::optional<KeyInput> RecordingScreen::read_key(int timeout_ms) {
    if (script_.empty()) {
        // A tool that waits for a key here would wait forever: keep what it shows.
        if (timeout_ms < 0) text_at_end_ = text();
        return std::nullopt;
    }
    Scripted next = script_.front();
    script_.pop_front();
    // mouse_ keeps its previous event when this entry carries none.
    if (next.mouse) mouse_ = next.mouse;
    return next.input;
}

std::string RecordingScreen::key_name(int code) const {
    auto it = names_.find(code);
    return it == names_.end() ? std::string() : it->second;
}

void RecordingScreen::push_key(KeyInput input) { script_.push_back({input, std::nullopt}); }

void RecordingScreen::push_text(std::u32string_view text) {
    for (char32_t ch : text) push_key({.is_code = false, .code = 0, .ch = ch});
}

void RecordingScreen::push_code(int code) { push_key({.is_code = true, .code = code, .ch = 0}); }

void RecordingScreen::push_named(std::string_view name) {
    std::optional<int> code = code_of(name);
    // An unknown name throws instead of queueing anything.
    if (!code) throw std::invalid_argument("no key code is named " + std::string(name));
    push_code(*code);
}

void RecordingScreen::push_mouse(MouseEvent event) {
    script_.push_back({{.is_code = true, .code = SCREEN_KEY_MOUSE, .ch = 0}, event});
}

void RecordingScreen::resize(int rows, int columns) {
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // Copies the overlapping top-left region, so 24x80 resized to 30x40 keeps rows 0-23 and
    // columns 0-39. cell still checks and indexes the old grid here, so cells_, rows_ and columns_
    // must be replaced only after the loop.
    for (int r = 0; r < std::min(rows, rows_); ++r) {
        for (int c = 0; c < std::min(columns, columns_); ++c) {
            cells[static_cast<std::size_t>(r) * columns + c] = cell(r, c);
        }
    }
    cells_ = std::move(cells);
    rows_ = rows;
    columns_ = columns;
    // Queues a resize key so that the tool learns of the new size through read_key, as it would
    // from a terminal.
    push_code(SCREEN_KEY_RESIZE);
}

void RecordingScreen::set_key_name(int code, std::string name) {
    // A name belongs to one code, as in a terminal description.
    std::erase_if(names_, [&](const auto& entry) { return entry.second == name; });
    names_[code] = std::move(name);
}

// A linear search in ascending code order.
std::optional<int> RecordingScreen::code_of(std::string_view name) const {
    for (const auto& [code, entry] : names_) {
        if (entry == name) return code;
    }
    return std::nullopt;
}

std::string RecordingScreen::row_text(int row) const {
    std::string text;
    for (int c = 0; c < columns_; ++c) utf8::append(text, cell(row, c).ch);
    return text;
}

std::string RecordingScreen::text() const {
    std::string all;
    for (int r = 0; r < rows_; ++r) {
        std::string row = row_text(r);
        // Trailing spaces are cut. On an all-space row, npos + 1 wraps to 0 and the row becomes
        // empty.
        row.erase(row.find_last_not_of(' ') + 1);
        if (r > 0) all += '\n';
        all += row;
    }
    return all;
}

std::optional<std::pair<int, int>> RecordingScreen::pair_colors(int pair) const {
    auto it = pairs_.find(pair);
    if (it == pairs_.end()) return std::nullopt;
    return it->second;
}

// Collects pairs that cells use but pairs_ has no colors for; pair 0 is plain and never counts.
std::set<int> RecordingScreen::undefined_pairs() const {
    std::set<int> undefined;
    for (const Cell& c : cells_) {
        if (c.face.pair != 0 && !pairs_.count(c.face.pair)) undefined.insert(c.face.pair);
    }
    return undefined;
}

}  // namespace velmora
