/*
 * Decides whether a code point cannot take a terminal cell of its own, using ICU's East Asian
 * Width and general category. The answer is memoised in a 256-entry LRU cache, which registers
 * with the cache registry during static initialisation.
 */
#include "service/text/character_cells.hpp"

#include <unicode/uchar.h>

#include "service/lru_cache.hpp"

namespace velmora {

namespace {

LruCache<char32_t, bool> special_character_cache("is_special_character", 256);
[[maybe_unused]] const bool special_character_cache_registered = [] {
    CacheRegistry::instance().add([] { return special_character_cache.info(); });
    return true;
}();

bool compute_special(char32_t ch) {
    auto c = static_cast<UChar32>(ch);
    int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) return true;
    // U_GET_GC_MASK gives a one-bit mask of the category, so this test holds for any C* or M*
    // category.
    return (U_GET_GC_MASK(c) & (U_GC_C_MASK | U_GC_M_MASK)) != 0;
}

}  // namespace

bool is_special_character(char32_t ch) {
    return special_character_cache.get_or_compute(ch, [ch] { return compute_special(ch); });
}

}  // namespace velmora
