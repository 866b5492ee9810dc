/*
 * Tests the text placed before printed lines: line numbers aligned across files, the line length
 * counted without color sequences, the file name or file URI, and the two template caches behind
 * them. make_context builds an AppContext from a ContextSetup: files, the reserved widths for line
 * numbers, file numbers and lengths, parsed options and colors on or off. The ArgPair constants
 * stand for the typed "-n", "--fp", "--FP" and "--nc". The cache test reads hit and miss counts
 * from CacheRegistry, so it empties the caches before counting.
 */
#include "processor/printing/prefixes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "const/argconstants.hpp"
#include "service/query/ansi_line.hpp"
#include "service/lru_cache.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

// A context with the given files, widths and options; colors on or off.
struct ContextSetup {
    // With more than one file, prefixes gain a file number.
    std::vector<std::string> files;
    // Width reserved for the line number, file_width for the file number and length_width for the
    // bracketed length; 0 reserves none.
    int line_width = 0;
    int file_width = 0;
    int length_width = 0;
    ArgList args;
    bool colors = false;
};

// Each call makes a fresh context, but the folder and the environment variable are shared by every
// call.
std::unique_ptr<AppContext> make_context(const ContextSetup& s) {
    // The context's settings objects look at the configuration folder; keep it out of $HOME.
    static test::TempDir config_dir;
    ::setenv("VELMORA_CONFIG_DIR", config_dir.path().c_str(), 1);
    auto ctx = std::make_unique<AppContext>();
    ctx->color_dic = s.colors ? ColorDic::defaults() : ColorDic::empty();
    ctx->u_files.set_files(s.files);
    ctx->u_files.all_line_number_place_holder = s.line_width;
    ctx->u_files.file_number_place_holder = s.file_width;
    ctx->u_files.file_line_length_place_holder = s.length_width;
    ctx->u_args.set_args(s.args);
    return ctx;
}

// Each pair is an argument id with the word that would have been typed for it.
const ArgPair NUMBER{ARGS_NUMBER, std::string("-n")};
const ArgPair FILE_PREFIX{ARGS_FILE_PREFIX, std::string("--fp")};
const ArgPair FFILE_PREFIX{ARGS_FFILE_PREFIX, std::string("--FP")};
const ArgPair NOCOLOR{ARGS_NOCOL, std::string("--nc")};

TEST(LinePrefix, AlignsNumbersAcrossFiles) {
    struct Case {
        ContextSetup setup;
        long long line;
        long long file;
        std::string expected;
    } cases[] = {
        // Two files of 9 and 120 lines.
        {{{"/a", "/b"}, 3, 1, 0, {NUMBER}}, 1, 1, "1.  1) "},
        {{{"/a", "/b"}, 3, 1, 0, {NUMBER}}, 1, 2, "2.  1) "},
        {{{"/a", "/b"}, 3, 1, 0, {NUMBER}}, 100, 2, "2.100) "},
        {{{"/a", "/b"}, 2, 2, 0, {NUMBER}}, 7, 3, " 3. 7) "},
        // One file.
        {{{"/a"}, 3, 1, 0, {NUMBER}}, 5, 1, "  5) "},
        {{{"/a"}, 1, 1, 0, {NUMBER}}, 1234, 1, "1234) "},  // wider than the width: no blanks
        // With --fp the number is left-aligned, without ")".
        {{{"/a"}, 3, 1, 0, {NUMBER, FILE_PREFIX}}, 5, 1, "5   "},
        {{{"/a", "/b"}, 3, 1, 0, {NUMBER, FILE_PREFIX}}, 42, 2, "42  "},
        // The REPL: no files, widths 0.
        {{{}, 0, 0, 0, {NUMBER}}, 17, 0, "17) "},
    };
    for (const Case& c : cases) {
        auto ctx = make_context(c.setup);
        EXPECT_EQ(get_line_prefix(*ctx, c.line, c.file), c.expected) << c.expected;
    }
}

TEST(LinePrefix, ColorsWrapTheNumber) {
    // The color sequences wrap only the padded number and ")", and the blank after them stays
    // outside.
    auto ctx = make_context({{"/a"}, 2, 1, 0, {NUMBER}, true});
    EXPECT_EQ(get_line_prefix(*ctx, 3, 1), "\x1b[32m 3)\x1b[0m ");
    auto fp = make_context({{"/a"}, 2, 1, 0, {NUMBER, FILE_PREFIX}, true});
    EXPECT_EQ(get_line_prefix(*fp, 3, 1), "\x1b[32m3 \x1b[0m ");
}

// The length counts characters, not bytes, and skips color sequences unless --nc is given.
TEST(LineLengthPrefix, CountsCharactersWithoutEscapes) {
    const std::string red_line = "\x1b[31mh\xc3\xa9llo\x1b[0m";  // five characters, é two bytes
    struct Case {
        ContextSetup setup;
        std::string prev;
        std::string line;
        std::string expected;
    } cases[] = {
        {{{"/a"}, 0, 1, 1, {}}, "", "h\xc3\xa9llo", "[5] "},
        {{{"/a"}, 0, 1, 3, {}}, "  1) ", "abc", "  1) [  3] "},
        {{{"/a"}, 0, 1, 1, {}}, "", red_line, "[5] "},
        {{{"/a"}, 0, 1, 1, {NOCOLOR}}, "", red_line, "[14] "},  // with --nocolor they count
        {{{}, 0, 0, 0, {}}, "", "", "[0] "},
    };
    for (const Case& c : cases) {
        auto ctx = make_context(c.setup);
        EXPECT_EQ(get_line_length_prefix(*ctx, c.prev, c.line), c.expected) << c.line;
    }
    // A length width of 2 pads 3 to " 3" inside the brackets.
    auto colored = make_context({{"/a"}, 0, 1, 2, {}, true});
    EXPECT_EQ(get_line_length_prefix(*colored, "", "abc"), "\x1b[94m[ 3]\x1b[0m ");
}

// The prefix passed in is kept; the file name goes after it, or before it with ':' when -n and
// --fp are both given. --FP writes a file URI with slashes in place of backslashes. A negative
// index, as in the REPL, adds nothing.
TEST(FilePrefix, NameBeforeOrAfterTheNumber) {
    struct Case {
        ContextSetup setup;
        std::string prev;
        long long index;
        bool hyperlink;
        std::string expected;
    } cases[] = {
        {{{"/tmp/x.txt"}, 3, 1, 0, {FILE_PREFIX}}, "", 0, false, "/tmp/x.txt "},
        {{{"/tmp/x.txt"}, 3, 1, 0, {FILE_PREFIX}}, "[3] ", 0, false, "[3] /tmp/x.txt "},
        // --fp with -n: "name:" in front of the number.
        {{{"/tmp/x.txt"}, 3, 1, 0, {NUMBER, FILE_PREFIX}}, "5   ", 0, false, "/tmp/x.txt:5   "},
        // --FP: the file URI after the prefix, backslashes turned into slashes.
        {{{"/tmp/x.txt"}, 3, 1, 0, {NUMBER, FFILE_PREFIX}},
         "  5) ",
         0,
         true,
         "  5) file:///tmp/x.txt "},
        {{{"C:\\dir\\y.txt"}, 0, 1, 0, {FFILE_PREFIX}}, "", 0, true, "file://C:/dir/y.txt "},
        // The REPL has no file: the prefix stays as it is.
        {{{}, 0, 0, 0, {FILE_PREFIX}}, "17) ", -1, false, "17) "},
    };
    for (const Case& c : cases) {
        auto ctx = make_context(c.setup);
        EXPECT_EQ(get_file_prefix(*ctx, c.prev, c.index, c.hyperlink), c.expected) << c.expected;
    }
    auto colored = make_context({{"/f"}, 1, 1, 0, {NUMBER, FILE_PREFIX}, true});
    // Only the name is colored; ':' and the prefix passed in follow it uncolored.
    EXPECT_EQ(get_file_prefix(*colored, "P", 0), "\x1b[95m/f\x1b[0m:P");
}

// The lambda returns an empty CacheInfo when no cache has that name, so a renamed cache shows as
// zero counts.
TEST(PrefixTemplates, AreCountedCachesThatTheReplCanEmpty) {
    auto find = [](const std::string& name) {
        for (const CacheInfo& info : CacheRegistry::instance().infos()) {
            if (info.name == name) return info;
        }
        return CacheInfo{};
    };
    clear_prefix_caches();
    auto ctx = make_context({{"/a"}, 2, 1, 2, {NUMBER}});
    // All five calls share the same widths and colors, so the spacing template is computed once:
    // one miss and four hits.
    for (int i = 1; i <= 5; ++i) get_line_prefix(*ctx, i, 1);
    get_line_length_prefix(*ctx, "", "x");
    CacheInfo lines = find("_calculate_line_prefix_spacing");
    EXPECT_EQ(lines.maxsize, 128u);
    EXPECT_EQ(lines.misses, 1u);
    EXPECT_EQ(lines.hits, 4u);
    CacheInfo lengths = find("_calculate_line_length_prefix_spacing");
    EXPECT_EQ(lengths.maxsize, 128u);
    EXPECT_EQ(lengths.misses, 1u);

    // A change of colors gives a new template.
    ctx->color_dic = ColorDic::defaults();
    EXPECT_EQ(get_line_prefix(*ctx, 1, 1), "\x1b[32m 1)\x1b[0m ");
    // Two entries now: the uncolored template stays cached beside the colored one.
    EXPECT_EQ(find("_calculate_line_prefix_spacing").currsize, 2u);
    clear_prefix_caches();
    EXPECT_EQ(find("_calculate_line_prefix_spacing").currsize, 0u);
}

}  // namespace
}  // namespace velmora
