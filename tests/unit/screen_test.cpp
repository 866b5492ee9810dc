/*
 * Tests the recording screen, a screen that keeps drawn text in a grid of cells with faces, along
 * with a cursor, a frame count and a scripted queue of keys and mouse events. It also tests the
 * KeyReader that turns that queue into events. Each case pushes its script into a fresh
 * RecordingScreen first and then builds a KeyReader over it. The reader joins consecutive typed
 * characters into one text event and holds back the key code or control character that ends the
 * run, so it comes on the next call. The KeyTraceTest fixture redirects stderr into a temporary
 * file so the debug line logged for each delivered event can be compared byte for byte.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fd_capture.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "service/status/logger.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// Octal 0404 is decimal 260, the number the trace test prints for this key. It is also the code
// point of U+0104, which the reader must still treat as typed text.
constexpr int KEY_LEFT_CODE = 0404;
// In the name table below, 0411 is KEY_F(1), so 0410 plus n is function key n; here that is 0415,
// decimal 269, named KEY_F(5).
constexpr int KEY_F5_CODE = 0410 + 5;

TEST(RecordingScreenTest, DrawsOneCellPerCodePointAndDropsWhatIsOutside) {
    RecordingScreen screen(3, 6);
    // Each code point fills one cell, so these 1+2+3+1 bytes take four of the six columns, and
    // row_text pads the last two with spaces.
    screen.draw(0, 0, "a\xC4\x84\xE2\x90\x80z");  // a, U+0104, U+2400, z
    // Columns -2 and -1 fall off the left edge, so only "ab" lands, in columns 0 and 1.
    screen.draw(1, -2, "xyab");                   // starts left of the screen
    // Only columns 4 and 5 exist from this start, so just "lo" is kept, and only those two cells
    // get pair 3.
    screen.draw(2, 4, "long text", Face{.pair = 3});
    // Rows 3 and -1 lie outside a 3-row screen, so both draws leave no trace.
    screen.draw(3, 0, "below");
    screen.draw(-1, 0, "above");
    EXPECT_EQ(screen.row_text(0), "a\xC4\x84\xE2\x90\x80z  ");
    EXPECT_EQ(screen.row_text(1), "ab    ");
    EXPECT_EQ(screen.row_text(2), "    lo");
    EXPECT_EQ(screen.cell(0, 1).ch, U'\u0104');
    EXPECT_EQ(screen.face_at(2, 5), Face{.pair = 3});
    // A cell that no draw with a face touched keeps the default Face.
    EXPECT_EQ(screen.face_at(2, 3), Face{});
    // invalid bytes still take one cell each, as U+FFFD
    screen.draw(0, 0, "\xFF!");
    EXPECT_EQ(screen.cell(0, 0).ch, U'\uFFFD');
    EXPECT_EQ(screen.cell(0, 1).ch, U'!');
}

TEST(RecordingScreenTest, RecolorKeepsCharactersAndClearingResetsFaces) {
    RecordingScreen screen(2, 5);
    screen.draw(0, 0, "abcde", Face{.pair = 1});
    screen.recolor(0, -1, 3,
                   Face{.pair = 6, .bold = true});  // cells -1..1, the first is off screen
    // A run of 100 starting at column 4 is clipped at the right edge and recolors only the last
    // cell.
    screen.recolor(0, 4, 100, Face{.pair = 4});
    EXPECT_EQ(screen.row_text(0), "abcde");
    std::vector<Face> faces;
    for (int c = 0; c < 5; ++c) faces.push_back(screen.face_at(0, c));
    // Columns 2 and 3 were outside both recolor ranges, so they keep pair 1 from the draw.
    EXPECT_EQ(faces, (std::vector<Face>{{6, true, false}, {6, true, false}, {1}, {1}, {4}}));

    // Clearing from column 3 blanks the characters and also drops their face back to the default.
    screen.clear_to_eol(0, 3);
    EXPECT_EQ(screen.row_text(0), "abc  ");
    EXPECT_EQ(screen.face_at(0, 3), Face{});
    screen.draw(1, 0, "xy   ");
    // text() joins rows with newlines and drops trailing spaces, so "xy   " becomes "xy".
    EXPECT_EQ(screen.text(), "abc\nxy");
    screen.clear();
    // After clear() both rows are empty, so only the separator between them is left.
    EXPECT_EQ(screen.text(), "\n");
}

TEST(RecordingScreenTest, CursorFramesAndResize) {
    RecordingScreen screen(4, 10);
    screen.draw(0, 0, "keep this");
    screen.move_cursor(2, 3);
    screen.show_cursor(false);
    // Each refresh counts as one frame, while the cursor position and visibility set before it are
    // reported unchanged.
    screen.refresh();
    screen.refresh();
    EXPECT_EQ(screen.cursor(), std::make_pair(2, 3));
    EXPECT_FALSE(screen.cursor_visible());
    EXPECT_EQ(screen.frames(), 2);

    // Shrinking to 2 by 4 crops the kept text to "keep" and queues exactly one SCREEN_KEY_RESIZE
    // input for read_key.
    screen.resize(2, 4);
    EXPECT_EQ(screen.rows(), 2);
    EXPECT_EQ(screen.columns(), 4);
    EXPECT_EQ(screen.text(), "keep\n");
    EXPECT_EQ(screen.read_key(), (KeyInput{.is_code = true, .code = SCREEN_KEY_RESIZE}));
    EXPECT_EQ(screen.read_key(), std::nullopt);  // an empty script never blocks
    // Row 2 no longer exists after the resize; cell() throws where draw would silently clip.
    EXPECT_THROW(screen.cell(2, 0), std::out_of_range);
}

TEST(RecordingScreenTest, KeyNamesFollowNcurses) {
    RecordingScreen screen;
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0404, "KEY_LEFT"},      {0402, "KEY_DOWN"},  {0512, "KEY_DC"},
        {0407, "KEY_BACKSPACE"}, {0411, "KEY_F(1)"},  {0441, "KEY_F(25)"},
        {0541, "KEY_BTAB"},      {0611, "KEY_SLEFT"}, {0520, "KEY_SF"},
        {0616, "KEY_SPREVIOUS"}, {0527, "KEY_ENTER"}, {0631, "KEY_MOUSE"},
        {0632, "KEY_RESIZE"},    {0777, ""},
    };
    // Every named code must map back to itself through code_of; 0777 has no name and is checked in
    // one direction only.
    for (const Case& c : cases) {
        EXPECT_EQ(screen.key_name(c.code), c.name) << c.code;
        if (*c.name != '\0') {
            EXPECT_EQ(screen.code_of(c.name), c.code) << c.name;
        }
    }
    // Modified keys exist out of the box and can be renamed like a terminal description does.
    ASSERT_TRUE(screen.code_of("kLFT5").has_value());
    EXPECT_EQ(screen.key_name(*screen.code_of("kLFT5")), "kLFT5");
    // Rebinding the name to 02000 moves code_of to the new code.
    screen.set_key_name(02000, "kLFT5");
    EXPECT_EQ(screen.code_of("kLFT5"), 02000);
    // push_named rejects a name that no code carries.
    EXPECT_THROW(screen.push_named("kNOPE9"), std::invalid_argument);
}

TEST(RecordingScreenTest, MouseEventBelongsToItsKey) {
    RecordingScreen screen;
    screen.push_mouse({.x = 5, .y = 2, .state = MOUSE_B1_PRESSED});
    screen.push_mouse({.x = 1, .y = 4, .state = MOUSE_B1_RELEASED});
    // mouse_event() reports the event that belongs to the last SCREEN_KEY_MOUSE read, so it is
    // empty before the first read and follows each read in queue order.
    EXPECT_EQ(screen.mouse_event(), std::nullopt);
    ASSERT_EQ(screen.read_key(), (KeyInput{.is_code = true, .code = SCREEN_KEY_MOUSE}));
    EXPECT_EQ(screen.mouse_event()->x, 5);
    ASSERT_EQ(screen.read_key(), (KeyInput{.is_code = true, .code = SCREEN_KEY_MOUSE}));
    EXPECT_EQ(screen.mouse_event()->y, 4);
    EXPECT_EQ(screen.mouse_event()->state, MOUSE_B1_RELEASED);
}

// One scripted input: typed text (each character one input), or a key code.
struct Input {
    std::u32string text;
    int code = 0;
};
// One event the reader should deliver. For a text run, name is that of the run's first character,
// for example "a" for "abc".
struct Expected {
    bool is_text;
    std::u32string text;
    int code;
    std::string name;
    std::string action;
};

// Non-empty text is pushed as typed characters; otherwise the code field is pushed as a key code.
void script(RecordingScreen& screen, const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        if (input.text.empty()) {
            screen.push_code(input.code);
        } else {
            screen.push_text(input.text);
        }
    }
}

TEST(KeyReaderTest, GroupsTypedTextAndHoldsBackTheKeyThatEndsIt) {
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        std::vector<Expected> events;
    } cases[] = {
        {"a burst of text is one event", {{U"abc"}}, {{true, U"abc", 0, "a", "_key_string"}}},
        {"a key code ends the burst and comes next, then typing goes on",
         {{U"ab"}, {U"", KEY_LEFT_CODE}, {U"c"}},
         {{true, U"ab", 0, "a", "_key_string"},
          {false, U"", KEY_LEFT_CODE, "KEY_LEFT", "_move_key_left"},
          {true, U"c", 0, "c", "_key_string"}}},
        {"a control character with an action ends the burst",
         {{U"ab\rcd\t"}},
         {{true, U"ab", 0, "a", "_key_string"},
          {true, U"\r", 0, "^M", "_key_enter"},
          {true, U"cd", 0, "c", "_key_string"},
          {true, U"\t", 0, "^I", "_indent_tab"}}},
        {"Escape alone is typed text", {{U"\x1b"}}, {{true, U"\x1b", 0, "^[", "_key_string"}}},
        {"Alt+S arrives as Escape and s, in one burst",
         {{U"\x1bs"}},
         {{true, U"\x1bs", 0, "^[", "_key_string"}}},
        {"control characters become their actions, one by one",
         {{U"\x01\x11\x7f\x08"}},
         {{true, U"\x01", 0, "^A", "_select_key_all"},
          {true, U"\x11", 0, "^Q", "_action_quit"},
          {true, U"\x7f", 0, "^?", "_key_ctl_backspace"},
          {true, U"\x08", 0, "^H", "_key_backspace"}}},
        {"a function key without a row comes alone, before and after text",
         {{U"a"}, {U"", KEY_F5_CODE}, {U"x"}},
         {{true, U"a", 0, "a", "_key_string"},
          {false, U"", KEY_F5_CODE, "KEY_F(5)", "_key_string"},
          {true, U"x", 0, "x", "_key_string"}}},
        {"a typed letter whose number is a key code stays text",
         {{U"\u0104\u0105"}},  // U+0104 has the number of KEY_LEFT
         {{true, U"\u0104\u0105", 0, "\xC4\x84", "_key_string"}}},
    };
    // Each case gets its own screen and reader, so a held-back key cannot leak into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingScreen screen;
        script(screen, c.inputs);
        KeyReader reader(screen);
        for (const Expected& e : c.events) {
            std::optional<KeyEvent> event = reader.next();
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->is_text, e.is_text);
            EXPECT_EQ(event->text, e.text);
            EXPECT_EQ(event->code, e.code);
            EXPECT_EQ(event->name, e.name);
            EXPECT_EQ(event->action, e.action);
        }
        // After the last expected event nothing may be queued or held back.
        EXPECT_EQ(reader.next(), std::nullopt);
    }
}

TEST(KeyReaderTest, HeldKeyComesEvenWithoutWaitingAndResetForgetsIt) {
    RecordingScreen screen;
    script(screen, {{U"ab"}, {U"", KEY_LEFT_CODE}});
    KeyReader reader(screen);
    // next(false) does not wait. This first call already drained the whole queue, including the
    // KEY_LEFT that ended the run, so pending_keys is 0 and the next key comes from the reader
    // itself.
    EXPECT_EQ(reader.next(false)->text, U"ab");
    EXPECT_EQ(screen.pending_keys(), 0u);
    EXPECT_EQ(reader.next(false)->code, KEY_LEFT_CODE);
    EXPECT_EQ(reader.next(false), std::nullopt);

    script(screen, {{U"ab"}, {U"", KEY_LEFT_CODE}});
    // This read returns "ab" and leaves KEY_LEFT held inside the reader.
    reader.next();
    // reset drops the held key, so the following non-waiting read finds nothing.
    reader.reset();
    EXPECT_EQ(reader.next(false), std::nullopt);
}

class KeyTraceTest : public ::testing::Test {
  protected:
    // Resets logger output and colors, then redirects stderr into a file in the temp directory so
    // the test can read back what was logged.
    void SetUp() override {
        logger.close();
        logger.clear_colors();
        capture_ = std::make_unique<test::FdRedirect>(STDERR_FILENO, dir_.file(".stderr"), false);
    }
    void TearDown() override {
        // The redirect ends first so stderr is restored; the level is then reset because the
        // global logger outlives this test.
        capture_.reset();
        logger.set_level(LogLevel::INFO);
    }
    test::TempDir dir_;
    std::unique_ptr<test::FdRedirect> capture_;
};

TEST_F(KeyTraceTest, TracesEachDeliveredEventAtDebugLevel) {
    RecordingScreen screen;
    script(screen, {{U"\r"}, {U"", KEY_LEFT_CODE}, {U"ab\u00e9"}, {U"", KEY_F5_CODE}, {U"x"}});
    KeyReader reader(screen);
    logger.set_level(LogLevel::DEBUG);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(reader.next().has_value());
    EXPECT_EQ(capture_->text(),
              "__DEBUG__: Received  b'_key_enter'         13\tb'^M'           \t'\\r'\n"
              "__DEBUG__: Received  b'_move_key_left'     '\u0104'\tb'KEY_LEFT'     \t260\n"
              "__DEBUG__: Received  b'_key_string'        -\tb'a'            \t'ab\u00e9'\n"
              // the function key that ended the burst was held back: delivered without a line
              "__DEBUG__: Received  b'_key_string'        120\tb'x'            \t'x'\n");

    // At INFO level the reader logs nothing, so the event for 'y' leaves no line.
    logger.set_level(LogLevel::INFO);
    script(screen, {{U"y"}});
    reader.next();
    EXPECT_EQ(capture_->text().find("'y'"), std::string::npos);
}

// Names with non-ASCII bytes are written with \x escapes, and a value holding a single quote is
// wrapped in double quotes instead. Fields are padded to fixed widths, and 233 is the code point
// of U+00E9.
TEST(KeyTraceLineTest, WritesNamesAsByteLiterals) {
    KeyEvent event{
        .is_text = true, .text = U"\u00e9", .code = 0, .name = "\xC3\xA9", .action = "_key_string"};
    EXPECT_EQ(key_trace_line(event, {.is_code = false, .code = 0, .ch = U'\u00e9'}),
              "__DEBUG__: Received  b'_key_string'        233\tb'\\xc3\\xa9'     \t'\u00e9'");
    KeyEvent quote{.is_text = true, .text = U"'", .code = 0, .name = "'", .action = "_key_string"};
    EXPECT_EQ(key_trace_line(quote, {.is_code = false, .code = 0, .ch = U'\''}),
              "__DEBUG__: Received  b'_key_string'        39\tb\"'\"            \t\"'\"");
}

}  // namespace
}  // namespace velmora
