/*
 * Checks is_special_character and its memoisation. Wide and full-width characters, Cc, Cf, Co, Cs
 * and Cn code points, and all three kinds of combining mark (Mn, Mc, Me) count as special. Narrow
 * printable characters, including NBSP, box drawing and half-width katakana, do not. The second
 * test finds the function's cache by name in CacheRegistry and reads its counters before and after
 * calls, so it tracks deltas rather than absolute values.
 */
#include "service/text/character_cells.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "service/lru_cache.hpp"

namespace velmora {
namespace {

TEST(IsSpecialCharacter, MarksWideControlFormatAndCombiningCharacters) {
    struct Case {
        char32_t ch;
        bool special;
    } cases[] = {
        // clang-format off
        {U'a', false}, {U' ', false}, {0xE9, false}, {0xA0, false}, {0x2500, false},
        {0xFF61, false},                   // half-width katakana full stop
        {0x4E2D, true},                    // CJK ideograph, wide
        {0xFF21, true},                    // full-width A
        {0x1F600, true},                   // emoji, wide
        {0x3000, true},                    // ideographic space, full-width
        {U'\t', true}, {0x00, true}, {0x7F, true}, {0x85, true},  // Cc
        {0x200B, true}, {0xFEFF, true},    // Cf
        {0xE000, true},                    // Co
        {0xD800, true},                    // Cs
        {0x378, true},                     // Cn
        {0x301, true},                     // Mn
        {0x903, true},                     // Mc
        {0x20DD, true},                    // Me
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_special_character(c.ch), c.special) << std::hex << static_cast<unsigned>(c.ch);
    }
}

// Looks up the cache report named "is_special_character" among all registered caches. When none is
// found it records a failure and returns a default CacheInfo instead of dereferencing end().
CacheInfo cache_info() {
    std::vector<CacheInfo> infos = CacheRegistry::instance().infos();
    auto it = std::find_if(infos.begin(), infos.end(),
                           [](const CacheInfo& i) { return i.name == "is_special_character"; });
    EXPECT_NE(it, infos.end());
    return it == infos.end() ? CacheInfo{} : *it;
}

TEST(IsSpecialCharacter, IsMemoisedInABoundedReportedCache) {
    // This first call makes sure U+10000 is cached whatever earlier tests did, so the repeat call
    // below must count as exactly one hit and no miss.
    is_special_character(0x10000);
    CacheInfo before = cache_info();
    EXPECT_EQ(before.maxsize, 256u);
    is_special_character(0x10000);
    CacheInfo after = cache_info();
    EXPECT_EQ(after.hits, before.hits + 1);
    EXPECT_EQ(after.misses, before.misses);

    // These are 600 distinct code points, from U+4000 to U+4257, none of them used earlier in this
    // file, so each is a miss. Because 600 exceeds the bound, the reported size ends at 256.
    for (char32_t c = 0x4000; c < 0x4000 + 600; ++c) is_special_character(c);
    CacheInfo full = cache_info();
    EXPECT_EQ(full.currsize, 256u);
    EXPECT_EQ(full.misses, after.misses + 600);
}

}  // namespace
}  // namespace velmora
