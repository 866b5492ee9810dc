/*
 * Checks that plan_printing picks the PieceRoute for each mix of typed options and the
 * unknown-bytes setting, and fills in what the printers read: whether the input is UTF-8, whether
 * a range runs forward, the fallback decoding and color stripping. make_context parses the words
 * as if typed after the program name, stores the parsed arguments and sets IGNORE_UNKNOWN_BYTES in
 * the context's constants.
 */
#include "processor/printing/piece_route.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service/io/output.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// A context whose options are the typed `words`, with the default settings apart from the
// fallback decoding.
std::unique_ptr<AppContext> make_context(const std::vector<std::string>& words,
                                         bool ignore_unknown_bytes) {
    // One static folder serves every call and lives until the program ends, so the settings never
    // read the real configuration folder.
    static test::TempDir config_dir;
    ::setenv("VELMORA_CONFIG_DIR", config_dir.path().c_str(), 1);
    auto ctx = std::make_unique<AppContext>();
    ctx->arg_parser = std::make_unique<ArgParser>();
    std::vector<std::string> argv{"vlx"};
    argv.insert(argv.end(), words.begin(), words.end());
    // Only the parsed arguments are used; unknown words and the echo value are ignored here.
    auto [args, unknown, echo] = ctx->arg_parser->get_arguments(argv);
    ctx->u_args.set_args(args);
    // Set after parsing, this gives the fallback decoding checked below: true gives
    // ErrorMode::IGNORE, false gives ErrorMode::REPLACE.
    ctx->const_dic[DKW::IGNORE_UNKNOWN_BYTES] = ignore_unknown_bytes;
    return ctx;
}

// The rows show that one option can take different routes: "-r" alone with dropped unknown bytes
// goes BACKWARDS, but with "-n" it is REORDERED. "enc=latin-1" turns utf8 off, and the negative
// start of "trunc=-3:" makes range_forward false.
TEST(PrintPlan, HoldsTheRouteAndWhatThePrintersReadOfTheRun) {
    struct Case {
        std::vector<std::string> words;
        bool ignore_unknown_bytes;
        PieceRoute route;
        bool utf8;
        bool range_forward;
    } cases[] = {
        {{}, false, PieceRoute::LINES, true, true},
        {{"-n", "find=a"}, false, PieceRoute::LINES, true, true},
        {{"-u"}, false, PieceRoute::LINES, true, true},  // collapses while read in pieces
        {{"-u", "--sort"}, false, PieceRoute::REORDERED, true, true},  // a table of line views
        {{"-r"}, true, PieceRoute::BACKWARDS, true, true},
        {{"-r", "-n"}, false, PieceRoute::REORDERED, true, true},  // numbers before reversing
        {{"--sort", "enc=latin-1"}, false, PieceRoute::WHOLE, false, true},
        {{"--strings"}, false, PieceRoute::PRINTABLE_RUNS, true, true},
        {{"--strings"}, true, PieceRoute::WHOLE, true, true},  // dropped bytes join runs
        {{"-B"}, false, PieceRoute::RAW_BYTES, true, true},
        {{"trunc=-3:"}, false, PieceRoute::LINES, true, false},
    };
    for (const Case& c : cases) {
        const auto ctx = make_context(c.words, c.ignore_unknown_bytes);
        const PrintPlan plan = plan_printing(*ctx);
        const std::string label = ::testing::PrintToString(c.words);
        EXPECT_EQ(plan.route, c.route) << label;
        EXPECT_EQ(plan.utf8, c.utf8) << label;
        EXPECT_EQ(plan.range_forward, c.range_forward) << label;
        EXPECT_EQ(plan.fallback, c.ignore_unknown_bytes ? ErrorMode::IGNORE : ErrorMode::REPLACE)
            << label;
        // colors are stripped on a pipe, as the default settings say
        EXPECT_EQ(plan.strip_colors, !out().is_terminal()) << label;
    }
}

}  // namespace
}  // namespace velmora
