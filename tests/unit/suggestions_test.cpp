/*
 * Tests the similarity score used to suggest known options for mistyped arguments, the pass that
 * picks one form per option, and the stderr report of unknown arguments with their suggestions.
 * levenshtein ignores leading dashes, compares code points without regard to letter case, and
 * turns the edit distance into a percentage of the longer word's length. calculate_suggestions
 * walks groups of equivalent forms in table order and keeps the first form of each group whose
 * score is strictly above 50 percent.
 */
#include "service/suggestions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "service/status/logger.hpp"

namespace velmora {
namespace {

TEST(Levenshtein, SimilarityInPercent) {
    struct Case {
        const char* a;
        const char* b;
        double expected;
    } cases[] = {
        {"--nubmer", "-n", 100.0 / 6.0},        // one letter against six
        {"--nubmer", "--number", 400.0 / 6.0},  // distance 2 over 6 letters
        {"-x", "-y", 0.0},
        {"-X", "-x", 100.0},                           // letter case does not count
        {"--\u00c9t\u00e9", "-\u00e9T\u00c9", 100.0},  // nor for non-ASCII letters
        {"--", "-", 100.0},                            // both empty after the dashes
        {"-", "-n", 0.0},
        {"--hexview", "--HEXVIEW", 100.0},
        {"abc", "abd", 200.0 / 3.0},
        {"kitten", "sitting", 100.0 * (1.0 - 3.0 / 7.0)},
        {"-\u00e4b", "-ab", 50.0},  // characters, not bytes
    };
    // Both argument orders are checked because the score must be symmetric.
    for (const Case& c : cases) {
        EXPECT_NEAR(levenshtein(c.a, c.b), c.expected, 1e-9) << c.a << " vs " << c.b;
        EXPECT_NEAR(levenshtein(c.b, c.a), c.expected, 1e-9) << c.b << " vs " << c.a;
    }
}

TEST(CalculateSuggestions, FirstPassingFormPerGroupInTableOrder) {
    std::vector<std::pair<std::string, std::string>> groups = {
        {"-n", "--number"}, {"--nb", "--nobreak"}, {"--sum", "--summ"}, {"-x", ""}};
    // For --nubmer, -n scores 16.7% and fails, then nubmer against number takes two edits over six
    // letters, 66.7%, and passes. For --sumn, sum already scores 75%, so summ in the same group is
    // never offered. -q passes nowhere.
    SuggestionList result = calculate_suggestions({"--nubmer", "--sumn", "-q"}, groups);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].first, "--nubmer");
    ASSERT_EQ(result[0].second.size(), 1u);
    EXPECT_EQ(result[0].second[0].first, "--number");
    EXPECT_EQ(result[1].first, "--sumn");
    ASSERT_EQ(result[1].second.size(), 1u);
    EXPECT_EQ(result[1].second[0].first, "--sum");  // the short form comes first: 75 % > 50 %
    EXPECT_NEAR(result[1].second[0].second, 75.0, 1e-9);
    EXPECT_TRUE(result[2].second.empty());
    // Exactly the limit is not enough.
    EXPECT_TRUE(calculate_suggestions({"ab"}, {{"ax", "ax"}})[0].second.empty());
}

TEST(ShowUnknownArgsSuggestions, LogsTheWordsAndTheirSuggestions) {
    testing::internal::CaptureStderr();
    // false selects the main program's option table rather than the REPL's.
    SuggestionList result = show_unknown_args_suggestions({"--nubmer", "-x", "--hexveiw"}, false);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Unknown argument: '--nubmer'\n\tDid you mean --number\n"
              "Unknown argument: '-x'\n"
              "Unknown argument: '--hexveiw'\n\tDid you mean --hexview or --hexedit\n");
    ASSERT_EQ(result.size(), 3u);
    // One form per option: --hexview and --HEXVIEW are the same option.
    EXPECT_EQ(result[2].second.size(), 2u);
}

TEST(ShowUnknownArgsSuggestions, TheReplOffersOnlyItsOwnOptions) {
    testing::internal::CaptureStderr();
    // --sort is not shown in the REPL; --FP is shown only there.
    SuggestionList in_vlx = show_unknown_args_suggestions({"--sorrt", "--FPP"}, false);
    SuggestionList in_repl = show_unknown_args_suggestions({"--sorrt", "--FPP"}, true);
    testing::internal::GetCapturedStderr();
    auto forms = [](const std::vector<Suggestion>& s) {
        std::vector<std::string> f;
        for (const Suggestion& x : s) f.push_back(x.first);
        return f;
    };
    EXPECT_EQ(forms(in_vlx[0].second), (std::vector<std::string>{"--sort", "--sortl"}));
    EXPECT_TRUE(forms(in_repl[0].second).empty());
    EXPECT_EQ(forms(in_vlx[1].second), (std::vector<std::string>{"--fp", "--FP"}));
    EXPECT_EQ(forms(in_repl[1].second), (std::vector<std::string>{"--FP"}));
}

}  // namespace
}  // namespace velmora
