/*
 * Finds literal texts and patterns in UTF-8 lines and turns their byte hits into character
 * intervals, or into byte intervals of the original line. Lower-casing for ignore case uses one
 * ICU case map for the root locale, opened on first use and shared by every call; pure ASCII text
 * takes a byte loop instead. A LiteralMatcher lower-cases its needle once, lower-cases each line
 * into the caller's scratch buffer, and converts the byte offsets reported by for_each_occurrence
 * through a position cursor that is built only at the first hit. `find_bytes` also maps hits in
 * the lower-cased line back to the original characters when lower-casing changed the character
 * count.
 */
#include "service/query/query_search.hpp"

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>
#include <optional>

namespace velmora {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The static is initialised once, on the first call, and the deleter closes the map at exit; if
// opening fails the pointer stays null, and `lower_full_into` then returns the text unchanged.
UCaseMap* root_case_map() {
    static std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        // "" is the root locale: language-neutral mappings whatever the environment says.
        UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        return std::unique_ptr<UCaseMap, CaseMapCloser>(U_SUCCESS(status) ? m : nullptr);
    }();
    return map.get();
}

// Number of characters of the lower-case form of one code point (2 for the capital I with dot).
std::size_t lower_length(char32_t cp) {
    // u_strToLower works on UTF-16, so the code point is first appended as one or two UTF-16
    // units; a value outside Unicode sets `error` and counts as one character.
    UChar src[2];
    int32_t src_len = 0;
    UBool error = false;
    U16_APPEND(src, src_len, 2, static_cast<UChar32>(cp), error);
    if (error) return 1;
    UChar dest[16];
    UErrorCode status = U_ZERO_ERROR;
    // u_countChar32 counts code points, not UTF-16 units, so a surrogate pair counts once; a
    // result longer than 16 units fails and counts as 1.
    int32_t n = u_strToLower(dest, 16, src, src_len, "", &status);
    if (U_FAILURE(status) || n <= 0) return 1;
    return static_cast<std::size_t>(u_countChar32(dest, n));
}

// For each character of the lower-cased text, the position of the original character it came
// from; only built when lower-casing changed the number of characters.
std::vector<std::size_t> lowered_origin(std::string_view original) {
    std::vector<std::size_t> origin;
    origin.reserve(original.size() + 8);
    std::size_t index = 0;
    for (std::size_t i = 0; i < original.size();) {
        std::size_t length = 0;
        char32_t cp = utf8::decode_at(original, i, length);
        // A malformed byte is one character; continuation bytes never start one.
        std::size_t next = i + utf8::char_length_at(original, i);
        // ASCII never changes length when lower-cased. For "İx" this yields origin [0, 0, 1],
        // because İ lowers to two characters.
        std::size_t n = cp < 0x80 ? 1 : lower_length(cp);
        origin.insert(origin.end(), n, index);
        ++index;
        i = next;
    }
    return origin;
}

}  // namespace

void lower_full_into(std::string_view text, std::string& out) {
    // Only A–Z change here, so the output has exactly the input's byte length.
    if (utf8::is_ascii(text)) {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return;
    }
    UCaseMap* map = root_case_map();
    // The text is returned unchanged when there is no case map or when its length does not fit
    // comfortably in the int32 lengths ICU takes.
    if (map == nullptr || text.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        out.assign(text);
        return;
    }
    // First guess is 1.5 times the input plus 16 bytes. On overflow ICU reports the needed length,
    // the buffer is resized, and the second attempt uses it; a second failure falls through to
    // copying the text unchanged.
    out.resize(text.size() + text.size() / 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                         text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(static_cast<std::size_t>(n));
        return;
    }
    out.assign(text);
}

std::string lower_full(std::string_view text) {
    std::string out;
    lower_full_into(text, out);
    return out;
}

LiteralMatcher::LiteralMatcher(std::string query, bool ignore_case)
    : query_(std::move(query)), ignore_case_(ignore_case) {
    // The needle is lowered by the same function as the haystack, so the two compare byte for
    // byte. `needle_chars_` counts characters of the lowered needle, so interval ends are
    // positions in the lowered text.
    needle_ = ignore_case_ ? lower_full(query_) : query_;
    needle_chars_ = utf8::char_count(needle_);
}

void LiteralMatcher::find(std::string_view text, bool overlap, std::vector<Interval>& out,
                          std::string& scratch) const {
    std::string_view hay = text;
    if (ignore_case_) {
        lower_full_into(text, scratch);
        hay = scratch;
    }
    // An empty needle hits every character boundary plus the end, which is at most size + 1 hits.
    if (needle_.empty()) out.reserve(out.size() + hay.size() + 1);
    std::optional<utf8::PositionCursor> cursor;
    for_each_occurrence(needle_, hay, overlap, [&](std::size_t at) {
        // The cursor is created only at the first hit, so a line without hits does no conversion
        // work; hits arrive in increasing byte order.
        if (!cursor) cursor.emplace(hay);
        std::size_t start = cursor->to_char(at);
        out.push_back({start, start + needle_chars_});
    });
}

void LiteralMatcher::find_overlapping_bytes(std::string_view text,
                                            std::vector<Interval>& out) const {
    for_each_occurrence(needle_, text, true, [&](std::size_t at) {
        out.push_back({at, at + needle_.size()});
    });
}

void LiteralMatcher::find_bytes(std::string_view text, std::vector<Interval>& out,
                                std::string& scratch) const {
    // Without ignore case the byte offsets in `text` are already final.
    if (!ignore_case_) {
        for_each_occurrence(needle_, text, false, [&](std::size_t at) {
            out.push_back({at, at + needle_.size()});
        });
        return;
    }
    lower_full_into(text, scratch);
    std::string_view hay = scratch;
    std::optional<utf8::PositionCursor> lowered_cursor;
    std::optional<utf8::PositionCursor> original_cursor;
    std::optional<std::vector<std::size_t>> origin;  // empty vector: same character count
    std::size_t original_chars = 0;
    std::optional<Interval> previous;  // the last hit, in characters of `text`
    for_each_occurrence(needle_, hay, false, [&](std::size_t at) {
        if (!lowered_cursor) {
            lowered_cursor.emplace(hay);
            original_cursor.emplace(text);
            original_chars = utf8::char_count(text);
            origin.emplace();
            // `origin` stays empty when the counts agree, because lowered character k then comes
            // from original character k.
            if (utf8::char_count(hay) != original_chars) *origin = lowered_origin(text);
        }
        std::size_t ls = lowered_cursor->to_char(at);
        std::size_t le = ls + needle_chars_;
        std::size_t s = ls;
        std::size_t e = le;
        if (!origin->empty()) {
            auto start_of = [&](std::size_t lc) {
                // A position past the last lowered character, such as an empty needle at the very
                // end, maps to the original line's length.
                return lc < origin->size() ? (*origin)[lc] : original_chars;
            };
            s = start_of(ls);
            // The end is one past the original character of the last lowered character. For "İa"
            // lowered to "i̇a", the needle "i" at lowered 0 gives s = 0 and e = origin[0] + 1 = 1,
            // which covers the whole İ.
            e = le == ls ? s : start_of(le - 1) + 1;
            if (e > original_chars) e = original_chars;
        }
        // Two lower-case characters of one original character must not give two hits on it.
        if (previous && (s < previous->end || (s == e && *previous == Interval{s, e}))) return;
        previous = Interval{s, e};
        // Converts the character positions back to byte offsets of the original `text`, not of the
        // lowered line.
        std::size_t bs = original_cursor->to_byte(s);
        std::size_t be = original_cursor->to_byte(e);
        out.push_back({bs, be});
    });
}

std::vector<Interval> find_literals(std::string_view query, std::string_view text,
                                    bool ignore_case) {
    std::vector<Interval> out;
    std::string scratch;
    // Each call builds a temporary matcher, so the needle is prepared again every time.
    LiteralMatcher(std::string(query), ignore_case).find(text, true, out, scratch);
    return out;
}

std::vector<Interval> find_literals_no_overlap(std::string_view query, std::string_view text,
                                               bool ignore_case) {
    std::vector<Interval> out;
    std::string scratch;
    LiteralMatcher(std::string(query), ignore_case).find(text, false, out, scratch);
    return out;
}

// find_all throws RegexError on a limit error. Its byte offsets come in increasing order, so one
// cursor converts both starts and ends.
std::vector<Interval> find_regex(const Regex& pattern, std::string_view text) {
    std::vector<Interval> out;
    std::vector<Regex::Match> matches = pattern.find_all(text);
    if (matches.empty()) return out;
    utf8::PositionCursor cursor(text);
    out.reserve(matches.size());
    for (const Regex::Match& m : matches) {
        std::size_t s = cursor.to_char(m.start());
        std::size_t e = cursor.to_char(m.end());
        out.push_back({s, e});
    }
    return out;
}

}  // namespace velmora
