// Inputs the fuzz targets (fuzz/) found faults with, kept so the faults stay fixed. Each case
// names the target that found it and checks the sound result; a case that once hung relies on
// the test time-out.

#include <gtest/gtest.h>

#include <string>

#include "service/text/text_escapes.hpp"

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
        {"mixed aliases", repeated("\\N{ESC}\\N{cr}\\N{Nul}", 5000), repeated(std::string("\x1b\r\0", 3), 5000)},
        {"alias that is no ICU name", "\\N{LINE FEED}", "\n"},
        {"BEL is the control character", "\\N{BEL}", "\x07"},
        {"ICU name in lower case", "\\N{latin small letter a}", "a"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(decode_unicode_escapes(c.input), c.expected) << c.name;
    }
    EXPECT_THROW(decode_unicode_escapes(repeated("\\N{Lf}", 100) + "\\N{NO SUCH NAME}"), VelmoraError);
}

}  // namespace
}  // namespace velmora
