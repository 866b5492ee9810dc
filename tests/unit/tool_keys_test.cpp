#include "fullscreen/keys/tool_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// The help lists are made from the tools' command tables; where the terminal keeps ^S for
// itself, saving is Alt+S, and only the save row may show it.
TEST(ToolKeys, SavingWithAltChangesOnlyTheSaveRow) {
    struct Case {
        const char* tool;
        std::vector<HelpEntry> plain;
        std::vector<HelpEntry> alt;
    } cases[] = {
        {"editor", editor_keys(false), editor_keys(true)},
        {"hex editor", hex_editor_keys(false), hex_editor_keys(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_EQ(c.plain.size(), c.alt.size());
        int changed = 0;
        for (std::size_t i = 0; i < c.plain.size(); ++i) {
            EXPECT_EQ(c.plain[i].text, c.alt[i].text) << i;
            if (c.plain[i].key == c.alt[i].key) continue;
            ++changed;
            EXPECT_EQ(c.plain[i].key, "^S");
            EXPECT_EQ(c.alt[i].key, "alt+S");
            EXPECT_EQ(c.alt[i].text, "save file");
        }
        EXPECT_EQ(changed, 1);
    }
}

}  // namespace
}  // namespace velmora
