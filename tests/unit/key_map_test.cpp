#include "curses/helper/key_map.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "python_oracle.hpp"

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
    std::optional<KeyInput> read_key(int) override { return std::nullopt; }
    std::optional<MouseEvent> mouse_event() override { return std::nullopt; }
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

KeyInput code(int c) { return KeyInput{true, c, 0}; }
KeyInput text(char32_t ch) { return KeyInput{false, 0, ch}; }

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
    std::size_t members = 0;
    for (const auto* family : families) members += family->size();
    // The families split the table's values without overlap.
    EXPECT_EQ(values.size(), 64u);
    EXPECT_EQ(members, values.size());
}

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
    for (const Case& c : cases) EXPECT_EQ(family_of(c.action), c.family) << c.action;
}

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

TEST(CaretName, CoversC0ControlsAndDeleteOnly) {
    EXPECT_EQ(caret_name(0x00), "^@");
    EXPECT_EQ(caret_name(0x1A), "^Z");
    EXPECT_EQ(caret_name(0x7F), "^?");
    for (char32_t ch : {U' ', U'A', U'~', char32_t{0x80}, char32_t{0x9F}, char32_t{0x2028}}) {
        EXPECT_EQ(caret_name(ch), "") << static_cast<unsigned>(ch);
    }
}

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

TEST(Position, OrdersRowFirst) {
    EXPECT_LT(Position(1, 9), Position(2, 0));
    EXPECT_LT(Position(2, 0), Position(2, 1));
    EXPECT_EQ(Position(3, 4), Position(3, 4));
    Position p;
    p.set_pos({5, 6});
    EXPECT_EQ(p.get_pos(), (std::pair<long long, long long>{5, 6}));
}

TEST(CharClass, ClassifiesCodePoints) {
    struct Case {
        char32_t c;
        bool space, alpha, decimal, digit, numeric, alnum, printable;
    } cases[] = {
        // code point, then: space, alpha, decimal, digit, numeric, alnum, printable
        {U'\t', true, false, false, false, false, false, false},
        {U'\n', true, false, false, false, false, false, false},
        {0x1C, true, false, false, false, false, false, false},
        {0x1F, true, false, false, false, false, false, false},
        {U' ', true, false, false, false, false, false, true},
        {0x85, true, false, false, false, false, false, false},
        {0xA0, true, false, false, false, false, false, false},
        {0x2028, true, false, false, false, false, false, false},   // Zl
        {0x3000, true, false, false, false, false, false, false},   // ideographic space
        {0x200B, false, false, false, false, false, false, false},  // Cf
        {U'a', false, true, false, false, false, true, true},
        {0xE9, false, true, false, false, false, true, true},    // é
        {0x2B0, false, true, false, false, false, true, true},   // Lm
        {0x4E2D, false, true, false, false, false, true, true},  // Lo
        {U'7', false, false, true, true, true, true, true},
        {0x663, false, false, true, true, true, true, true},     // Arabic-Indic three
        {0xB2, false, false, false, true, true, true, true},     // ²
        {0xBD, false, false, false, false, true, true, true},    // ½
        {0x2160, false, false, false, false, true, true, true},  // Roman numeral one (Nl)
        {U'_', false, false, false, false, false, false, true},
        {0x301, false, false, false, false, false, false, true},  // combining acute
        {0x7F, false, false, false, false, false, false, false},
        {0xE000, false, false, false, false, false, false, false},    // private use
        {0x378, false, false, false, false, false, false, false},     // unassigned
        {0xD800, false, false, false, false, false, false, false},    // surrogate
        {0x110000, false, false, false, false, false, false, false},  // beyond Unicode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(charclass::is_space(c.c), c.space);
        EXPECT_EQ(charclass::is_alpha(c.c), c.alpha);
        EXPECT_EQ(charclass::is_decimal(c.c), c.decimal);
        EXPECT_EQ(charclass::is_digit(c.c), c.digit);
        EXPECT_EQ(charclass::is_numeric(c.c), c.numeric);
        EXPECT_EQ(charclass::is_alnum(c.c), c.alnum);
        EXPECT_EQ(charclass::is_printable(c.c), c.printable);
    }
}

TEST(CharClass, TextsAreOfAClassWhenNonEmptyAndEveryCharacterIs) {
    EXPECT_FALSE(charclass::all_space(U""));
    EXPECT_FALSE(charclass::all_alnum(U""));
    EXPECT_FALSE(charclass::all_alpha(U""));
    EXPECT_FALSE(charclass::all_decimal(U""));
    EXPECT_TRUE(charclass::all_printable(U""));

    EXPECT_TRUE(charclass::all_space(U" \t\u00a0\u0085"));
    EXPECT_FALSE(charclass::all_space(U" x "));
    EXPECT_TRUE(charclass::all_alnum(U"ab1\u00b2\u00bd"));
    EXPECT_FALSE(charclass::all_alnum(U"a b"));
    EXPECT_TRUE(charclass::all_alpha(U"\u00e9t\u00e9"));
    EXPECT_FALSE(charclass::all_alpha(U"abc1"));
    EXPECT_TRUE(charclass::all_decimal(U"0123\u0663"));
    EXPECT_FALSE(charclass::all_decimal(U"1\u00b2"));
    EXPECT_TRUE(charclass::all_printable(U"a b\u00e9"));
    EXPECT_FALSE(charclass::all_printable(U"a\u00a0b"));
    EXPECT_FALSE(charclass::all_printable(U"a\tb"));
}

// The classes are those of Python's str methods; compare them on the first two planes,
// leaving out characters newer than the Python's Unicode database.
TEST(CharClass, AgreesWithPythonStrMethods) {
    if (!test::python3_available()) GTEST_SKIP() << "python3 is not installed";
    auto version = test::run_python("import unicodedata\nprint(unicodedata.unidata_version)\n", {});
    ASSERT_TRUE(version && version->size() == 1);
    UVersionInfo python_unicode{};
    u_versionFromString(python_unicode, version->front().c_str());

    std::vector<char32_t> points;
    std::vector<std::string> inputs;
    for (char32_t c = 0; c < 0x20000; ++c) {
        UVersionInfo age;
        u_charAge(static_cast<UChar32>(c), age);
        if (std::memcmp(age, python_unicode, sizeof(UVersionInfo)) > 0) continue;
        points.push_back(c);
        inputs.push_back(std::to_string(static_cast<unsigned>(c)));
    }
    auto lines = test::run_python(
        "for c in cases:\n"
        "    s = chr(int(c))\n"
        "    print(''.join('1' if f() else '0' for f in (s.isspace, s.isalpha, s.isdecimal,\n"
        "          s.isdigit, s.isnumeric, s.isalnum, s.isprintable)))\n",
        inputs);
    ASSERT_TRUE(lines && lines->size() == points.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < points.size() && mismatches < 20; ++i) {
        char32_t c = points[i];
        std::string ours;
        for (bool f : {charclass::is_space(c), charclass::is_alpha(c), charclass::is_decimal(c),
                       charclass::is_digit(c), charclass::is_numeric(c), charclass::is_alnum(c),
                       charclass::is_printable(c)}) {
            ours += f ? '1' : '0';
        }
        if (ours != (*lines)[i]) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": ours " << ours
                          << ", python " << (*lines)[i];
        }
    }
}

}  // namespace
}  // namespace velmora
