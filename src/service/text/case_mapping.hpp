#pragma once
// Full Unicode case mappings of UTF-32 text: lower (with the final-sigma rule), upper, title and
// case folding, where one character may map to several (ß to "SS", ŉ to "ʼN"). ICU gives the
// mapping of each character; the context rules (final sigma, a titlecase letter only at the
// start of a run of cased letters) are applied here, so that `title` capitalizes every run of
// cased letters, also after an apostrophe or a digit, instead of following word boundaries.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

/// Characters with the derived properties Cased, Lowercase and Uppercase, and of category Lt.
bool is_cased(char32_t c);
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
bool is_titlecase(char32_t c);

/// The full case folding of a text (what the transform prompt does to its query).
std::u32string case_folded(std::u32string_view text);

class CaseMapper {
  public:
    /// Stands for "no limit" in the text operations below.
    static constexpr std::size_t UNLIMITED = static_cast<std::size_t>(-1);

    // Each appends the mapped text to `out` and returns false (out then holds a partial result)
    // as soon as `out` would grow past `limit` characters.
    bool lower(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);
    bool upper(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);
    bool casefold(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);
    /// The first character titlecased, the rest lowercased.
    bool capitalize(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);
    /// Uppercase characters lowercased and lowercase characters uppercased.
    bool swapcase(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);
    /// Each character lowercased after a cased character, titlecased otherwise.
    bool title(std::u32string_view text, std::u32string& out, std::size_t limit = UNLIMITED);

  private:
    enum Kind { LOWER, UPPER, TITLE, FOLD, KIND_COUNT };
    static constexpr std::size_t MAX_CACHED = 1 << 16;
    /// The full mapping of one character, out of context (cached).
    const std::u32string& mapping(Kind kind, char32_t c);
    static std::u32string map_character(Kind kind, char32_t c);
    /// The lowercase mapping of text[i] in its context (final sigma).
    bool append_lower_at(std::u32string_view text, std::size_t i, std::u32string& out,
                         std::size_t limit);
    bool append(Kind kind, char32_t c, std::u32string& out, std::size_t limit);

    // ICU is asked once per character; texts repeat the same few characters.
    std::unordered_map<char32_t, std::u32string> cache_[KIND_COUNT];
    std::u32string uncached_;
};

}  // namespace velmora
