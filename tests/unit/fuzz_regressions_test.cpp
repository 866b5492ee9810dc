// Inputs the fuzz targets (fuzz/) found faults with, kept so the faults stay fixed. Each case
// names the target that found it and checks the sound result; a case that once hung relies on
// the test time-out.

#include <gtest/gtest.h>

#include <string>

#include "service/syntax/syntax_highlighter.hpp"
#include "service/text/encoding.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

// fuzz_unicode_escapes: aliases that ICU's name lookup does not know (\N{LF}) were looked up
// there first, and each miss searched all names: a command-line word full of them took seconds
// (the first case took 30 s here before the fix, 10 ms after; the suite's time-out is the only
// timing check). Names of every kind must still resolve as before.
TEST(FuzzRegressions, NamedEscapesDecodeWithoutSearchingAllNames) {
    const EscapeCase cases[] = {
        {"many line-feed aliases", repeated("\\N{Lf}", 20000), std::string(20000, '\n')},
        {"mixed aliases", repeated("\\N{ESC}\\N{cr}\\N{Nul}", 5000),
         repeated(std::string("\x1b\r\0", 3), 5000)},
        {"alias that is no ICU name", "\\N{LINE FEED}", "\n"},
        {"BEL is the control character", "\\N{BEL}", "\x07"},
        {"ICU name in lower case", "\\N{latin small letter a}", "a"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(decode_unicode_escapes(c.input), c.expected) << c.name;
    }
    EXPECT_THROW(decode_unicode_escapes(repeated("\\N{Lf}", 100) + "\\N{NO SUCH NAME}"),
                 VelmoraError);
}

// fuzz_syntax_highlighter: a row that ran a pattern into the backtracking limit threw out of the
// highlighter, and the text editor quit with status 1 on opening such a file.
TEST(FuzzRegressions, RowsThatNeedTooMuchBacktrackingAreHighlightedWithoutThatToken) {
    // an unclosed string of 20,000 characters runs the string pattern into the backtracking
    // limit: the line still tokenizes (the rest of it without a string), in every language, and
    // the state-only pass agrees
    const std::string line = "x = \"" + std::string(20000, 'a') + " y";
    for (const SyntaxRegistry::Entry& language : SyntaxRegistry::builtin().available()) {
        TokenizedLine r;
        EXPECT_NO_THROW(
            r = language.highlighter->tokenize_line(std::string_view(line), NO_SYNTAX_STATE))
            << language.name;
        for (const SyntaxToken& token : r.tokens)
            EXPECT_LE(token.end, line.size()) << language.name;
        EXPECT_EQ(language.highlighter->end_state(to_u32(line), NO_SYNTAX_STATE), r.state)
            << language.name;
    }
}

// fuzz_print_routes: standard input copied a read at a time named the position of a character
// that its encoding cannot hold within the read, so the message changed with the bursts the
// input arrived in. It names the position in the whole text.
TEST(FuzzRegressions, PiecewiseEncodingNamesPositionsInTheWholeText) {
    StreamEncoder encoder("latin-1", ErrorMode::STRICT, StreamEncoder::Positions::IN_WHOLE);
    EXPECT_EQ(encoder.encode("ok \xc3\xa9\n"), "ok \xe9\n");
    try {
        encoder.encode("\xef\xbf\xbd bad\n");
        FAIL() << "U+FFFD is not latin-1";
    } catch (const UnicodeEncodeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'latin-1' codec can't encode character '\\ufffd' in position 5: ordinal not in "
                  "range(256)");
    }  // writes to a stream are texts of their own, each counted from its start
    StreamEncoder writes("latin-1", ErrorMode::STRICT);
    EXPECT_EQ(writes.encode("ok \xc3\xa9\n"), "ok \xe9\n");
    try {
        writes.encode("\xef\xbf\xbd bad\n");
        FAIL() << "U+FFFD is not latin-1";
    } catch (const UnicodeEncodeError& e) {
        EXPECT_NE(std::string(e.what()).find("in position 0:"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace velmora
