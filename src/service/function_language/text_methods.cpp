/*
 * Holds two fixed name tables, one of whole-text tests and one of line transformations.
 * find_text_test and find_text_transform search them linearly by exact name and return the
 * function pointer or nullopt. The tests decide on character classes and case categories, walking
 * the text once. The transformations append to a caller's buffer under a length limit: case
 * changes go to CaseMapper, while the strips take a view from strip_text and copy it through
 * append_limited. strip_where trims a view from either end without copying, and strip_chars
 * chooses a linear or a sorted binary membership test by the size of the set.
 */
#include "service/function_language/text_methods.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <utility>

#include "service/text/char_class.hpp"

namespace velmora {

namespace {

template <typename Pred>
bool all_non_empty(std::u32string_view text, Pred pred) {
    // isdigit and isnumeric are false for the empty text, where std::all_of alone would return
    // true.
    return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}

bool has_id_property(char32_t c, UProperty property) {
    // Values above 0x10FFFF are not code points and count as having no property; the check comes
    // before the cast to UChar32.
    return c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), property);
}

bool is_identifier(std::u32string_view text) {
    if (text.empty()) return false;
    // The first character may be an underscore or have XID_Start, and every later one needs
    // XID_Continue. Example: "_a1" passes, while "1a" fails at its first character.
    if (text[0] != U'_' && !has_id_property(text[0], UCHAR_XID_START)) return false;
    return std::all_of(text.begin() + 1, text.end(),
                       [](char32_t c) { return has_id_property(c, UCHAR_XID_CONTINUE); });
}

bool is_lower_text(std::u32string_view text) {
    bool any_lower = false;
    for (char32_t c : text) {
        // Any upper- or titlecase letter fails at once. Caseless characters are skipped, but one
        // lowercase letter must appear, so "abc1" is true and "123" is false.
        if (is_uppercase(c) || is_titlecase(c)) return false;
        any_lower = any_lower || is_lowercase(c);
    }
    return any_lower;
}

bool is_upper_text(std::u32string_view text) {
    bool any_upper = false;
    for (char32_t c : text) {
        if (is_lowercase(c) || is_titlecase(c)) return false;
        any_upper = any_upper || is_uppercase(c);
    }
    return any_upper;
}

/// Every run of cased letters starts with its only upper- or titlecase letter.
bool is_title_text(std::u32string_view text) {
    bool any_cased = false;
    bool previous_cased = false;
    for (char32_t c : text) {
        if (is_uppercase(c) || is_titlecase(c)) {
            // A capital directly after another cased letter breaks the run rule, so "HEllo" fails
            // here.
            if (previous_cased) return false;
            previous_cased = any_cased = true;
        } else if (is_lowercase(c)) {
            // A lowercase letter must follow a cased letter. "hello" and "A b" fail here, while
            // "Hello World" passes.
            if (!previous_cased) return false;
            previous_cased = any_cased = true;
        } else {
            previous_cased = false;
        }
    }
    // A text with no cased letter, such as "123", is not a title.
    return any_cased;
}

const std::array<std::pair<std::u32string_view, TextTest>, 12> TESTS = {{
    {U"isalnum", [](std::u32string_view t) { return charclass::all_alnum(t); }},
    {U"isalpha", [](std::u32string_view t) { return charclass::all_alpha(t); }},
    {U"isascii",
     [](std::u32string_view t) {
         // Unlike isdigit and isnumeric, isascii is true for the empty text.
         return std::all_of(t.begin(), t.end(), [](char32_t c) { return c < 0x80; });
     }},
    {U"isdecimal", [](std::u32string_view t) { return charclass::all_decimal(t); }},
    {U"isdigit", [](std::u32string_view t) { return all_non_empty(t, charclass::is_digit); }},
    {U"isidentifier", is_identifier},
    {U"islower", is_lower_text},
    {U"isnumeric", [](std::u32string_view t) { return all_non_empty(t, charclass::is_numeric); }},
    {U"isprintable", [](std::u32string_view t) { return charclass::all_printable(t); }},
    {U"isspace", [](std::u32string_view t) { return charclass::all_space(t); }},
    {U"istitle", is_title_text},
    {U"isupper", is_upper_text},
}};

bool append_limited(std::u32string& out, std::u32string_view text, std::size_t limit) {
    // UNLIMITED skips the check. Otherwise a text that would push out past limit is refused whole
    // and out is left unchanged. Example: out holds 10, text has 5, limit is 14, so the result is
    // false.
    if (limit != CaseMapper::UNLIMITED && out.size() + text.size() > limit) return false;
    out += text;
    return true;
}

const std::array<std::pair<std::u32string_view, TextTransform>, 9> TRANSFORMS = {{
    {U"capitalize", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                       std::size_t limit) { return m.capitalize(t, out, limit); }},
    {U"casefold", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                     std::size_t limit) { return m.casefold(t, out, limit); }},
    {U"lower", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                  std::size_t limit) { return m.lower(t, out, limit); }},
    {U"lstrip",
     [](CaseMapper&, std::u32string_view t, std::u32string& out, std::size_t limit) {
         // The strips compute a view of the line and only copy it into out; the CaseMapper goes
         // unused.
         return append_limited(out, strip_text(t, true, false), limit);
     }},
    {U"rstrip",
     [](CaseMapper&, std::u32string_view t, std::u32string& out, std::size_t limit) {
         return append_limited(out, strip_text(t, false, true), limit);
     }},
    {U"strip",
     [](CaseMapper&, std::u32string_view t, std::u32string& out, std::size_t limit) {
         return append_limited(out, strip_text(t, true, true), limit);
     }},
    {U"swapcase", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                     std::size_t limit) { return m.swapcase(t, out, limit); }},
    {U"title", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                  std::size_t limit) { return m.title(t, out, limit); }},
    {U"upper", [](CaseMapper& m, std::u32string_view t, std::u32string& out,
                  std::size_t limit) { return m.upper(t, out, limit); }},
}};

template <typename Pred>
std::u32string_view strip_where(std::u32string_view text, Pred strip, bool leading, bool trailing) {
    // end stops at start, so a text made only of stripped characters yields an empty view and the
    // indexes never cross.
    std::size_t start = 0, end = text.size();
    if (leading) {
        while (start < end && strip(text[start])) ++start;
    }
    if (trailing) {
        while (end > start && strip(text[end - 1])) --end;
    }
    // The result views the input and is valid only while text's storage is.
    return text.substr(start, end - start);
}

}  // namespace

std::optional<TextTest> find_text_test(std::u32string_view name) {
    for (const auto& [test_name, test] : TESTS) {
        if (test_name == name) return test;
    }
    return std::nullopt;
}

std::optional<TextTransform> find_text_transform(std::u32string_view name) {
    for (const auto& [transform_name, transform] : TRANSFORMS) {
        if (transform_name == name) return transform;
    }
    return std::nullopt;
}

std::u32string_view strip_text(std::u32string_view text, bool leading, bool trailing) {
    return strip_where(text, charclass::is_space, leading, trailing);
}

std::u32string_view strip_chars(std::u32string_view text, std::u32string_view chars, bool leading,
                                bool trailing) {
    // Sets of up to 16 characters use a linear find per character. Only larger sets are copied and
    // sorted, which costs O(m log m) once.
    if (chars.size() <= 16) {
        return strip_where(
            text, [chars](char32_t c) { return chars.find(c) != std::u32string_view::npos; },
            leading, trailing);
    }
    // A long set (a whole line, say) is searched in O(log n) per character.
    std::u32string set(chars);
    // binary_search needs the sorted copy; duplicate characters in chars do no harm.
    std::sort(set.begin(), set.end());
    return strip_where(
        text, [&set](char32_t c) { return std::binary_search(set.begin(), set.end(), c); }, leading,
        trailing);
}

}  // namespace velmora
