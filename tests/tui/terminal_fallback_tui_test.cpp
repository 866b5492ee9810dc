// The full-screen tools where TERM names no terminal the database knows: they draw for a basic
// terminal instead of refusing to start, and say so once the terminal is given back.

#include <gtest/gtest.h>

#include "editor_tui_fixture.hpp"

namespace velmora::test {
namespace {

struct TermCase {
    const char* name;
    std::vector<std::string> unset;
    std::map<std::string, std::string> env;
    std::string note;  ///< what standard error says after the tool ends
};

const TermCase TERM_CASES[] = {
    {"unset", {"TERM"}, {}, "TERM is unset or empty; the basic terminal type vt220 was used."},
    {"empty",
     {},
     {{"TERM", ""}},
     "TERM is unset or empty; the basic terminal type vt220 was used."},
    {"unknown",
     {},
     {{"TERM", "no-such-terminal"}},
     "Unknown terminal type 'no-such-terminal'; the basic type vt220 was used."},
};

TEST_F(EditorTui, WithoutAKnownTerminalTheEditorOpensSavesAndQuits) {
    for (const TermCase& c : TERM_CASES) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".txt";
        fs::path path = file(name, "one\ntwo\n");
        TmuxOptions options = with_env(c.env);
        options.unset = c.unset;
        auto s = edit({name}, options);
        WAIT_LAST_ROW(*s, status(shown(name), 1, 1, true));
        EXPECT_EQ(row_of(s->screen(), 1), "two");

        s->type("x");
        s->keys({"C-s"});
        WAIT_LAST_ROW(*s, status(shown(name), 1, 2, true));
        s->keys({"C-q"});
        EXPECT_EQ(s->wait_exit(), 0) << s->last_screen();
        EXPECT_EQ(read_file(path), "xone\ntwo\n");
        ASSERT_TRUE(s->wait_for_text(c.note)) << s->last_screen();
    }
}

}  // namespace
}  // namespace velmora::test
