#include "docs/roff.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Roff, EscapesWhatTheFormatterWouldReadAsMarkup) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"--number", "\\-\\-number"},
        {"a\\b", "a\\eb"},
        {".hidden", "\\&.hidden"},
        {"'quoted'", "\\&'quoted'"},
        {"mid.dle's", "mid.dle's"},  // only a leading "." or "'" is a request
        {"\xC3\xA4-\xE2\x96\x88", "\\[u00E4]\\-\\[u2588]"},
        {"two\nlines\tand tab", "two lines and tab"},
        {"\\fB", "\\efB"},  // a font escape in a table text stays text
    };
    for (const Case& c : cases) EXPECT_EQ(roff::escape(c.text), c.expected) << c.text;
    EXPECT_EQ(roff::bold("-n"), "\\fB\\-n\\fR");
}

}  // namespace
}  // namespace velmora
