/*
 * Checks the key-binding layer: the hotkey table from unify_hotkeys, the eight family sets with
 * family_of, action_of that maps a key name to an action, and name_key that turns a KeyInput into
 * that name. The NameKey cases run the whole chain from input to name to action. NamingScreen
 * stands in for the terminal there, because code inputs are named by the Screen's key_name.
 * caret_name and frepr, which produce and escape control-character text, get their own tables, and
 * a last test pins how Position orders.
 */
#include "fullscreen/keys/key_map.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fullscreen/position.hpp"

namespace velmora {
namespace {

// Names key codes like ncurses does for the few codes the cases use; draws nothing.
class NamingScreen : public Screen {
  public:
    int rows() const override { return 24; }
    int columns() const override { return 80; }
    void draw(int, int, std::string_view, Face) override {}
    void recolor(int, int, int, Face) override {}
    void clear_to_eol(int, int) override {}
    void clear() override {}
    void move_cursor(int, int) override {}
    void show_cursor(bool) override {}
    void refresh() override {}
    // Both input readers report nothing, so the stub never produces keys; the tests build the
    // inputs they pass to name_key.
    std::optional<KeyInput> read_key(int) override { return std::nullopt; }
    std::optional<MouseEvent> mouse_event() override { return std::nullopt; }
    // The map is built on the first call. Codes outside it give "UNKNOWN KEY", and 0410 + n is
    // named "KEY_F(n)", so code(0410 + 25) reads as "KEY_F(25)".
    std::string key_name(int code) const override {
        static const std::map<int, std::string> names = {
            {0404, "KEY_LEFT"},       {0410 + 1, "KEY_F(1)"}, {0410 + 5, "KEY_F(5)"},
            {0410 + 25, "KEY_F(25)"}, {0631, "KEY_MOUSE"},    {0632, "KEY_RESIZE"},
            {0x222, "kLFT5"},
        };
        auto it = names.find(code);
        return it == names.end() ? "UNKNOWN KEY" : it->second;
    }
    void update_size() override {}
    void suspend() override {}
    void resume() override {}
    void bell() override {}
    bool has_colors() const override { return false; }
};

// The aggregate's first field tells the two kinds apart: code() marks a key code with no
// character, text() a typed character with code 0.
KeyInput code(int c) { return KeyInput{true, c, 0}; }
KeyInput text(char32_t ch) { return KeyInput{false, 0, ch}; }

// The 124 rows share only 64 distinct actions, so many keys reach one action (^M, ^J and
// SHF_PADENTER all give _key_enter below), and every action must classify into a real family.
TEST(UnifyHotkeys, HasEveryRowAndEveryValueBelongsToOneFamily) {
    EXPECT_EQ(unify_hotkeys().size(), 124u);
    std::set<std::string> values;
    for (const auto& [key, action] : unify_hotkeys()) {
        values.insert(action);
        EXPECT_NE(family_of(action), ActionFamily::NONE) << key << " -> " << action;
    }
    const std::set<std::string>* families[] = {
        &KEY_HOTKEYS(),  &INDENT_HOTKEYS(),  &ACTION_HOTKEYS(), &SCROLL_HOTKEYS(),
        &MOVE_HOTKEYS(), &HISTORY_HOTKEYS(), &SELECT_HOTKEYS(), &FUNCTION_HOTKEYS(),
    };
    // Summed, the sizes pinned in the next test (6+2+15+8+15+2+9+7) give 64, the count of distinct
    // table values.
    std::size_t members = 0;
    for (const auto* family : families) members += family->size();
    // The families split the table's values without overlap.
    EXPECT_EQ(values.size(), 64u);
    EXPECT_EQ(members, values.size());
}

// Small families are compared element by element, the larger ones only by size.
TEST(UnifyHotkeys, FamiliesHoldTheTableValuesOfTheirPrefix) {
    EXPECT_EQ(KEY_HOTKEYS(),
              (std::set<std::string>{"_key_enter", "_key_dc", "_key_dl", "_key_backspace",
                                     "_key_ctl_backspace", "_key_string"}));
    EXPECT_EQ(INDENT_HOTKEYS(), (std::set<std::string>{"_indent_tab", "_indent_btab"}));
    EXPECT_EQ(HISTORY_HOTKEYS(), (std::set<std::string>{"_history_undo", "_history_redo"}));
    EXPECT_EQ(FUNCTION_HOTKEYS(),
              (std::set<std::string>{"_function_help", "_function_replace", "_function_search",
                                     "_function_sel_highlight", "_function_overview",
                                     "_function_replace_r", "_function_search_r"}));
    EXPECT_EQ(ACTION_HOTKEYS().size(), 15u);
    EXPECT_EQ(SCROLL_HOTKEYS().size(), 8u);
    EXPECT_EQ(MOVE_HOTKEYS().size(), 15u);
    EXPECT_EQ(SELECT_HOTKEYS().size(), 9u);

    struct Case {
        const char* action;
        ActionFamily family;
    } cases[] = {
        {"_action_file_selection", ActionFamily::ACTION},
        {"_key_string", ActionFamily::KEY},
        {"_move_key_mouse", ActionFamily::MOVE},
        {"_select_key_all", ActionFamily::SELECT},
        {"_scroll_key_home", ActionFamily::SCROLL},
        {"_function_overview", ActionFamily::FUNCTION},
        {"_indent_btab", ActionFamily::INDENT},
        {"_history_redo", ActionFamily::HISTORY},
        // Reached by no key: the history calls them by name, they belong to no family.
        {"_key_remove_chunk", ActionFamily::NONE},
        {"_key_replace_search_", ActionFamily::NONE},
        {"_key", ActionFamily::NONE},
        {"", ActionFamily::NONE},
    };
    // The NONE cases show that family_of is more than a prefix test: "_key" and
    // "_key_replace_search_" carry the _key prefix yet give NONE, as does the empty string.
    for (const Case& c : cases) EXPECT_EQ(family_of(c.action), c.family) << c.action;
}

// Lookup is exact and case-sensitive. So "key_left" falls back to _key_string like plain text and
// the empty name, and so does KEY_F(5), which has no row while F(1), F(13) and F(25) do.
TEST(ActionOf, LooksUpKeyNamesAndFallsBackToTypedText) {
    struct Case {
        const char* key;
        const char* action;
    } cases[] = {
        {"^M", "_key_enter"},
        {"^J", "_key_enter"},
        {"SHF_PADENTER", "_key_enter"},
        {"^H", "_key_backspace"},
        {"^?", "_key_ctl_backspace"},
        {"^I", "_indent_tab"},
        {"KEY_BTAB", "_indent_btab"},
        {"kDC3", "_key_dc"},
        {"kDC5", "_key_dl"},
        {"kLFT5", "_move_key_ctl_left"},
        {"kLFT3", "_scroll_key_left"},
        {"KEY_SR", "_select_key_up"},
        {"KEY_SF", "_select_key_down"},
        {"KEY_A3", "_move_key_page_up"},
        {"ALT_S", "_action_save"},
        {"^S", "_action_save"},
        {"^Z", "_history_undo"},
        {"KEY_RESIZE", "_action_resize"},
        {"KEY_F(25)", "_action_file_selection"},
        {"KEY_F(1)", "_function_help"},
        {"KEY_F(13)", "_function_overview"},
        {"_key_string", "_key_string"},
        // No row: typed text.
        {"KEY_F(5)", "_key_string"},
        {"^[", "_key_string"},
        {"^G", "_key_string"},
        {"key_left", "_key_string"},
        {"a", "_key_string"},
        {"", "_key_string"},
    };
    for (const Case& c : cases) EXPECT_EQ(action_of(c.key), c.action) << c.key;
}

// Caret names cover C0 controls and DEL, code inputs take the Screen's key_name, and any other
// typed character becomes its UTF-8 bytes. Each name is fed to action_of, e.g. text(0x08) → "^H" →
// _key_backspace; 0x80 lies outside caret notation, so it comes out as two bytes.
TEST(NameKey, NamesControlCharactersByCaretAndCodesByTheScreen) {
    NamingScreen screen;
    struct Case {
        KeyInput input;
        const char* name;
        const char* action;
    } cases[] = {
        {text(U'\r'), "^M", "_key_enter"},
        {text(U'\n'), "^J", "_key_enter"},
        {text(U'\t'), "^I", "_indent_tab"},
        {text(0x08), "^H", "_key_backspace"},
        {text(0x7F), "^?", "_key_ctl_backspace"},
        {text(0x01), "^A", "_select_key_all"},
        {text(0x00), "^@", "_key_string"},
        {text(0x1B), "^[", "_key_string"},
        {text(0x1F), "^_", "_key_string"},
        {code(0404), "KEY_LEFT", "_move_key_left"},
        {code(0410 + 25), "KEY_F(25)", "_action_file_selection"},
        {code(0410 + 5), "KEY_F(5)", "_key_string"},
        {code(0631), "KEY_MOUSE", "_move_key_mouse"},
        {text(U'a'), "a", "_key_string"},
        {text(U' '), " ", "_key_string"},
        {text(0x80), "\xc2\x80", "_key_string"},
        // U+0104 has the number of KEY_LEFT; typed, it is still a letter.
        {text(0x0104), "\xc4\x84", "_key_string"},
        {text(0x1F600), "\xf0\x9f\x98\x80", "_key_string"},
    };
    for (const Case& c : cases) {
        std::string name = name_key(screen, c.input);
        EXPECT_EQ(name, c.name) << c.name;
        EXPECT_EQ(action_of(name), c.action) << c.name;
    }
}

// The expected names follow the character xor 0x40: 0x1A gives 'Z' and 0x7F gives '?'. Space,
// printable ASCII, 0x80 to 0x9F and U+2028 all give the empty string.
TEST(CaretName, CoversC0ControlsAndDeleteOnly) {
    EXPECT_EQ(caret_name(0x00), "^@");
    EXPECT_EQ(caret_name(0x1A), "^Z");
    EXPECT_EQ(caret_name(0x7F), "^?");
    for (char32_t ch : {U' ', U'A', U'~', char32_t{0x80}, char32_t{0x9F}, char32_t{0x2028}}) {
        EXPECT_EQ(caret_name(ch), "") << static_cast<unsigned>(ch);
    }
}

// Only tab, newline, vertical tab, form feed and carriage return are escaped. Other control bytes
// pass through raw, an existing backslash is not doubled, and multi-byte UTF-8 stays intact.
TEST(Frepr, EscapesTheFiveWhitespaceControls) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb\nc\vd\fe\rf", "a\\tb\\nc\\vd\\fe\\rf"},
        {"\x1b\x07\x1c", "\x1b\x07\x1c"},
        {"\\t", "\\t"},
        {"\xc3\xa4\t\xe2\x80\xa8", "\xc3\xa4\\t\xe2\x80\xa8"},
        {"\r\n", "\\r\\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(frepr(c.in), c.out) << c.in;
}

// Rows compare before columns, so (1, 9) sorts before (2, 0) despite the larger column. set_pos
// and get_pos round-trip a pair of long long.
TEST(Position, OrdersRowFirst) {
    EXPECT_LT(Position(1, 9), Position(2, 0));
    EXPECT_LT(Position(2, 0), Position(2, 1));
    EXPECT_EQ(Position(3, 4), Position(3, 4));
    Position p;
    p.set_pos({5, 6});
    EXPECT_EQ(p.get_pos(), (std::pair<long long, long long>{5, 6}));
}

}  // namespace
}  // namespace velmora
