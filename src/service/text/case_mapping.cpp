/*
 * Maps UTF-32 text to lower, upper, title, capitalized, swapped or folded case with ICU's full
 * mappings in the root locale, one character at a time. Each CaseMapper operation appends to out
 * through append or append_lower_at. It stops with false once the next character's mapping would
 * take out past limit, and what was already appended stays in out. Mappings outside ASCII come
 * from map_character and are kept in a per-kind cache of at most MAX_CACHED entries, while ASCII
 * is mapped inline. Capital sigma is the one character lowered by context: its neighbours are
 * checked through sigma_is_final, bypassing the cache.
 */
#include "service/text/case_mapping.hpp"

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace velmora {

namespace {

// Capital sigma lowers to final sigma at the end of a word and to small sigma elsewhere.
constexpr char32_t CAPITAL_SIGMA = U'\u03A3';
constexpr char32_t SMALL_SIGMA = U'\u03C3';
constexpr char32_t FINAL_SIGMA = U'\u03C2';

// Excludes surrogates and values above 0x10FFFF. Every ICU call here sits behind this check, so
// such values get no property and map to themselves.
bool is_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool has_property(char32_t c, UProperty property) {
    return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), property);
}

bool is_case_ignorable(char32_t c) { return has_property(c, UCHAR_CASE_IGNORABLE); }

/// A capital sigma is final when a cased letter comes before it and none after it, case-ignorable
/// characters (apostrophes, combining marks) skipped on both sides.
bool sigma_is_final(std::u32string_view text, std::size_t i) {
    // Worked case: in "ΟΔΟΣ" the last Σ has the cased Ο before it and nothing after it, so it is
    // final and lowers to ς. A lone "Σ" has nothing cased before it and lowers to σ.
    std::size_t j = i;
    while (j > 0 && is_case_ignorable(text[j - 1])) --j;
    if (j == 0 || !is_cased(text[j - 1])) return false;
    j = i + 1;
    while (j < text.size() && is_case_ignorable(text[j])) ++j;
    return j == text.size() || !is_cased(text[j]);
}

std::u32string from_utf16(const UChar* units, int32_t length) {
    std::u32string out;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U16_NEXT joins a surrogate pair into one code point, so a supplementary character yields
        // one element.
        U16_NEXT(units, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

/// Most characters map to one: room for the text and a few expansions (ß to SS) saves the
/// growing copies, and the doubled capacity they would leave behind in every row.
void reserve_for(std::u32string& out, std::u32string_view text, std::size_t limit) {
    // Slack of one per 16 characters plus four covers a few expansions. Example: with 32
    // characters and an empty out this reserves 38, or 20 under a limit of 20. out.size() is
    // counted because the operations append.
    std::size_t wanted = out.size() + text.size() + text.size() / 16 + 4;
    out.reserve(limit == CaseMapper::UNLIMITED ? wanted : std::min(wanted, limit));
}

bool push_limited(std::u32string& out, char32_t c, std::size_t limit) {
    // A full out is left untouched; callers stop at the first false.
    if (out.size() >= limit) return false;
    out.push_back(c);
    return true;
}

}  // namespace

bool is_cased(char32_t c) { return has_property(c, UCHAR_CASED); }
bool is_lowercase(char32_t c) { return has_property(c, UCHAR_LOWERCASE); }
bool is_uppercase(char32_t c) { return has_property(c, UCHAR_UPPERCASE); }
bool is_titlecase(char32_t c) {
    return is_scalar(c) && u_charType(static_cast<UChar32>(c)) == U_TITLECASE_LETTER;
}

std::u32string case_folded(std::u32string_view text) {
    // A fresh CaseMapper per call means no cache is shared between calls; the limit is the
    // default.
    CaseMapper mapper;
    std::u32string out;
    mapper.casefold(text, out);
    return out;
}

// Entries in the unordered_map keep their address across later inserts, so returned references
// stay valid. Once the cache is full, the result lives in uncached_ and is overwritten by the next
// uncached lookup; append copies it into out before any further lookup.
const std::u32string& CaseMapper::mapping(Kind kind, char32_t c) {
    std::unordered_map<char32_t, std::u32string>& cache = cache_[kind];
    if (auto hit = cache.find(c); hit != cache.end()) return hit->second;
    // A text of very many different characters would make the cache bigger than the text.
    if (cache.size() >= MAX_CACHED) {
        uncached_ = map_character(kind, c);
        return uncached_;
    }
    return cache.emplace(c, map_character(kind, c)).first->second;
}

std::u32string CaseMapper::map_character(Kind kind, char32_t c) {
    if (!is_scalar(c)) return std::u32string(1, c);
    UChar src[2];
    int32_t src_length = 0;
    U16_APPEND_UNSAFE(src, src_length, static_cast<UChar32>(c));
    // The longest full mapping of one character is three characters.
    UChar dest[16];
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    switch (kind) {
        case LOWER:
            length = u_strToLower(dest, 16, src, src_length, "", &error);
            break;
        case UPPER:
            length = u_strToUpper(dest, 16, src, src_length, "", &error);
            break;
        case TITLE:
            // The whole one-character string is the "word", and its first character is
            // titlecased even when it is not a letter: the plain full titlecase mapping.
            length = icu::CaseMap::toTitle("",
                                           U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_LOWERCASE |
                                               U_TITLECASE_NO_BREAK_ADJUSTMENT,
                                           nullptr, src, src_length, dest, 16, nullptr, error);
            break;
        case FOLD:
            length = u_strFoldCase(dest, 16, src, src_length, U_FOLD_CASE_DEFAULT, &error);
            break;
        case KIND_COUNT:
            break;
    }
    // On any ICU failure, or a length outside the buffer, the character maps to itself.
    if (U_FAILURE(error) || length <= 0 || length > 16) return std::u32string(1, c);
    return from_utf16(dest, length);
}

bool CaseMapper::append(Kind kind, char32_t c, std::u32string& out, std::size_t limit) {
    // ASCII skips ICU and the cache: title equals upper, and fold equals lower, for these
    // characters.
    if (c < 0x80) {
        char32_t mapped = c;
        if (kind == UPPER || kind == TITLE) {
            if (c >= U'a' && c <= U'z') mapped = c - U'a' + U'A';
        } else if (c >= U'A' && c <= U'Z') {
            mapped = c - U'A' + U'a';
        }
        return push_limited(out, mapped, limit);
    }
    const std::u32string& mapped = mapping(kind, c);
    // An expansion is appended whole or not at all. Example: "ß" uppercases to "SS", so with one
    // free place left append returns false and out is unchanged.
    if (limit != UNLIMITED && out.size() + mapped.size() > limit) return false;
    out += mapped;
    return true;
}

bool CaseMapper::append_lower_at(std::u32string_view text, std::size_t i, std::u32string& out,
                                 std::size_t limit) {
    if (text[i] == CAPITAL_SIGMA) {
        return push_limited(out, sigma_is_final(text, i) ? FINAL_SIGMA : SMALL_SIGMA, limit);
    }
    return append(LOWER, text[i], out, limit);
}

bool CaseMapper::lower(std::u32string_view text, std::u32string& out, std::size_t limit) {
    reserve_for(out, text, limit);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!append_lower_at(text, i, out, limit)) return false;
    }
    return true;
}

bool CaseMapper::upper(std::u32string_view text, std::u32string& out, std::size_t limit) {
    reserve_for(out, text, limit);
    for (char32_t c : text) {
        if (!append(UPPER, c, out, limit)) return false;
    }
    return true;
}

bool CaseMapper::casefold(std::u32string_view text, std::u32string& out, std::size_t limit) {
    reserve_for(out, text, limit);
    for (char32_t c : text) {
        if (!append(FOLD, c, out, limit)) return false;
    }
    return true;
}

// Only the first character is titlecased and the rest lowered, so "hELLO" becomes "Hello". Empty
// text returns true without reserving.
bool CaseMapper::capitalize(std::u32string_view text, std::u32string& out, std::size_t limit) {
    if (text.empty()) return true;
    reserve_for(out, text, limit);
    if (!append(TITLE, text[0], out, limit)) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!append_lower_at(text, i, out, limit)) return false;
    }
    return true;
}

// Uppercase letters are lowered with the sigma rule and lowercase letters are uppercased; anything
// neither, such as digits, is copied as is.
bool CaseMapper::swapcase(std::u32string_view text, std::u32string& out, std::size_t limit) {
    reserve_for(out, text, limit);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        bool ok;
        if (is_uppercase(c)) {
            ok = append_lower_at(text, i, out, limit);
        } else if (is_lowercase(c)) {
            ok = append(UPPER, c, out, limit);
        } else {
            ok = push_limited(out, c, limit);
        }
        if (!ok) return false;
    }
    return true;
}

// A character is titlecased when the one before it is not cased, and lowered otherwise. "hello
// wORLD" becomes "Hello World", while "they're" becomes "They'Re", since the apostrophe is not
// cased.
bool CaseMapper::title(std::u32string_view text, std::u32string& out, std::size_t limit) {
    reserve_for(out, text, limit);
    bool previous_cased = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool ok = previous_cased ? append_lower_at(text, i, out, limit)
                                 : append(TITLE, text[i], out, limit);
        if (!ok) return false;
        previous_cased = is_cased(text[i]);
    }
    return true;
}

}  // namespace velmora
