/*
 * Checks the static option table and the Arguments collection. For the table it checks the row
 * count, the first and last rows, that sections never decrease, the help-only rows, and a few rows
 * found by their short or long form. For Arguments it checks that set_args and add_args drop
 * repeated options but keep repeatable slices, that delete_args removes any spelling of an option
 * and only one equal repeatable entry, and that find_first picks between two rival options.
 */
#include "domain/arguments.hpp"

#include <gtest/gtest.h>

#include "const/argconstants.hpp"

namespace velmora {
namespace {

TEST(OptionTable, HasAllRowsInSectionOrder) {
    const auto& table = all_args();
    ASSERT_EQ(table.size(), 75u);
    EXPECT_EQ(table.front().short_form, "-h");
    EXPECT_EQ(table.back().short_form, "--Rerr");
    // Each row's section is no smaller than the one before, so rows of one section form a single
    // block.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LE(table[i - 1].section, table[i].section);
    // Rows shown only in the help never match.
    int help_only = 0;
    // A negative arg_id marks a row that exists only for the help text; each such row adds one
    // through the bool.
    for (const auto& row : table) help_only += row.arg_id < 0;
    EXPECT_EQ(help_only, 2);
}

TEST(OptionTable, SpotChecks) {
    struct Case {
        std::string form;
        int id;
        bool show;
        bool show_repl;
    } cases[] = {
        {"--HEXVIEW", ARGS_HEXVIEW, true, false}, {"--FP", ARGS_FFILE_PREFIX, false, true},
        {"-p", ARGS_PEEK, true, false},           {"--cconfig-remove", ARGS_CONFIG_REMOVE, true, true},
        {"--EVAL", ARGS_EVAL, true, true},        {"--debug-log", ARGS_DEBUG_LOG, false, true},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const auto& row : all_args()) {
            // A case may name either spelling of a row, and the first row that matches decides the
            // result.
            if (row.short_form == c.form || row.long_form == c.form) {
                EXPECT_EQ(row.arg_id, c.id) << c.form;
                EXPECT_EQ(row.show_arg, c.show) << c.form;
                EXPECT_EQ(row.show_arg_on_repl, c.show_repl) << c.form;
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << c.form;
    }
}

// Builds a slice with start a, end b and no step, so equal cuts compare equal as ARGS_CUT values.
Slice cut(long long a, long long b) { return {a, b, std::nullopt}; }

TEST(Arguments, DuplicatesKeepFirstFormButRepeatablesStay) {
    Arguments a;
    a.set_args({{ARGS_NUMBER, "-n"}, {ARGS_NUMBER, "--number"}, {ARGS_NUMBER, "-n"},
                {ARGS_CUT, cut(1, 3)}, {ARGS_CUT, cut(1, 3)}});
    // The three NUMBER entries collapse to the first one typed, and both equal CUT slices stay,
    // which gives 1 + 2 = 3 entries.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.args()[0], (ArgPair{ARGS_NUMBER, "-n"}));
    EXPECT_TRUE(a[ARGS_NUMBER]);
    EXPECT_FALSE(a[ARGS_ENDS]);
    // An id with no entry reads as false, even one outside the known constants.
    EXPECT_FALSE(a[123456]);
}

TEST(Arguments, DeleteRemovesAnyFormButOnlyOneRepeatable) {
    Arguments a;
    a.set_args({{ARGS_NUMBER, "-n"}, {ARGS_CUT, cut(1, 3)}, {ARGS_CUT, cut(1, 3)}, {ARGS_ENDS, "-e"}});
    // Deleting NUMBER by its long form still removes the -n entry, but only one of the two equal
    // CUT entries goes.
    a.delete_args({{ARGS_NUMBER, "--number"}, {ARGS_CUT, cut(1, 3)}});
    EXPECT_FALSE(a[ARGS_NUMBER]);
    EXPECT_TRUE(a[ARGS_CUT]);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.args()[1].id, ARGS_ENDS);
    a.delete_args({{ARGS_CUT, cut(9, 9)}});  // not present: nothing happens
    EXPECT_EQ(a.size(), 2u);
    // ENDS is already present as -e, so only BLANK is added, and typed_form keeps the spelling
    // that came first.
    a.add_args({{ARGS_ENDS, "--ends"}, {ARGS_BLANK, "-b"}});
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.typed_form(ARGS_ENDS), "-e");
}

TEST(Arguments, FindFirstDecidesRivals) {
    Arguments a;
    a.set_args({{ARGS_HEX_EDITOR, "-#"}, {ARGS_EDITOR, "-!"}});
    // With the flag set, an entry comes back only if the first id appears before its rival. Here
    // HEX_EDITOR comes first, so asking for EDITOR gives nothing. Without the flag, the earlier of
    // the two is returned.
    EXPECT_FALSE(a.find_first(ARGS_EDITOR, ARGS_HEX_EDITOR, true));
    auto hex = a.find_first(ARGS_HEX_EDITOR, ARGS_EDITOR, true);
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->id, ARGS_HEX_EDITOR);
    auto any = a.find_first(ARGS_EDITOR, ARGS_HEX_EDITOR);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->id, ARGS_HEX_EDITOR);
    Arguments none;
    EXPECT_FALSE(none.find_first(ARGS_HEXVIEW, ARGS_BINVIEW));
}

}  // namespace
}  // namespace velmora
