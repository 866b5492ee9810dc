#pragma once
// Characters that cannot be drawn in one terminal cell of their own: wide and full-width
// characters, control, format, private-use, surrogate and unassigned code points, and combining
// marks. The text editor and the diff rows draw U+FFFD in their place.

namespace velmora {

/// East Asian Width W or F, or a general category C* or M*. Memoised (cache
/// "is_special_character", 256 entries).
bool is_special_character(char32_t ch);

}  // namespace velmora
