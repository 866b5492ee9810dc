#define PCRE2_CODE_UNIT_WIDTH 8
#include "service/query/regex.hpp"

#include <pcre2.h>
#include <unicode/uchar.h>

#include <cstdio>

namespace velmora {

namespace {

// Backtracking budget of one search: enough for any sane pattern, small enough that a
// catastrophic pattern ends with a message instead of hanging.
constexpr std::uint32_t MATCH_LIMIT = 10'000'000;
// Caps the nesting depth of backtracking in the same way that MATCH_LIMIT caps the number of match
// steps.
constexpr std::uint32_t DEPTH_LIMIT = 1'000'000;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True only when all `count` characters from `pos` lie inside `s` and are hex digits.
bool hex_run(std::string_view s, std::size_t pos, std::size_t count) {
    if (pos + count > s.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_hex(s[pos + i])) return false;
    }
    return true;
}

std::string error_text(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result covers both an unknown code and a message cut off by the buffer.
    if (n < 0) return "unknown error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

namespace {

// For example, 0x1F600 gives "\x{1F600}".
std::string hex_escape(UChar32 code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(code));
    return buffer;
}

/// The code point of a character name (or name alias), or -1.
UChar32 char_from_name(const std::string& name) {
    // Standard character names are tried first and name aliases second; the name is passed exactly
    // as written.
    UErrorCode status = U_ZERO_ERROR;
    UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
    if (U_SUCCESS(status) && c >= 0) return c;
    status = U_ZERO_ERROR;
    c = u_charFromName(U_CHAR_NAME_ALIAS, name.c_str(), &status);
    return U_SUCCESS(status) && c >= 0 ? c : -1;
}

// Characters that the dialect's \s counts as white space beyond PCRE2's Unicode \s: the
// information separators FS, GS, RS, US and NEL.
constexpr std::string_view EXTRA_SPACE = "\\x{1C}-\\x{1F}\\x{85}";

}  // namespace

std::string translate_pattern(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 8);
    bool in_class = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        // A trailing lone backslash does not enter this branch and is copied as an ordinary
        // character.
        if (c == '\\' && i + 1 < p.size()) {
            char n = p[i + 1];
            // `i` now sits on the escaped character, and every branch below leaves it on the last
            // consumed character.
            ++i;
            if (n == 'Z' && !in_class) {
                out += "\\z";  // the very end, not "before a final line feed"
            } else if (n == 'u' && hex_run(p, i + 1, 4)) {
                out += "\\x{" + std::string(p.substr(i + 1, 4)) + "}";
                i += 4;
            } else if (n == 'U' && hex_run(p, i + 1, 8)) {
                out += "\\x{" + std::string(p.substr(i + 1, 8)) + "}";
                i += 8;
            } else if (n == 'N' && i + 1 < p.size() && p[i + 1] == '{' &&
                       p.find('}', i + 2) != std::string_view::npos) {
                std::size_t close = p.find('}', i + 2);
                UChar32 code = char_from_name(std::string(p.substr(i + 2, close - i - 2)));
                if (code < 0) {
                    // `i` stays on 'N', so the following "{name}" is copied as plain text after
                    // the \N.
                    out += "\\N";  // left to the compiler, which rejects it
                } else {
                    out += hex_escape(code);
                    i = close;
                }
            } else if (n == 's') {
                // Inside a set the extra ranges are simply added as members; outside a set, \s is
                // wrapped in a set of its own.
                out += in_class ? "\\s" + std::string(EXTRA_SPACE)
                                : "[\\s" + std::string(EXTRA_SPACE) + "]";
            } else if (n == 'B' && !in_class) {
                out += "(?!\\A\\z)\\B";  // no match in an empty text, as users expect
            } else if (n == 'S' && !in_class) {
                // (Inside a set, \S keeps PCRE2's meaning: a set cannot subtract.)
                out += "[^\\s" + std::string(EXTRA_SPACE) + "]";
            } else {
                out += c;
                out += n;
            }
            continue;
        }
        // An escaped ']' never reaches this point, because escapes are handled above, so only a
        // bare ']' closes the set.
        if (in_class) {
            if (c == ']') {
                in_class = false;
            } else if (c == '[') {
                // A literal member here; PCRE2 would read "[:alpha:]" as a POSIX class.
                out += '\\';
            }
            out += c;
            continue;
        }
        if (c == '[') {
            in_class = true;
            out += c;
            // A ']' right after '[' or '[^' is a literal member of the set.
            if (i + 1 < p.size() && p[i + 1] == '^') {
                out += '^';
                ++i;
            }
            if (i + 1 < p.size() && p[i + 1] == ']') {
                out += "\\]";
                ++i;
            }
            continue;
        }
        if (c == '(' && p.substr(i, 4) == "(?P<") {
            // "(?P<name>" becomes "(?<name>": `i` ends on '<', which the output already holds.
            out += "(?<";
            i += 3;
            continue;
        }
        if (c == '(' && p.substr(i, 4) == "(?P=") {
            std::size_t close = p.find(')', i);
            if (close != std::string_view::npos) {
                // "(?P=name)" becomes "\k<name>"; without a closing ')' the text is copied as it
                // stands.
                out += "\\k<" + std::string(p.substr(i + 4, close - i - 4)) + ">";
                i = close;
                continue;
            }
        }
        if (c == '{' && i + 1 < p.size() && p[i + 1] == ',') {
            // {,n} means {0,n} and {,} means {0,}; PCRE2 before 10.43 reads both literally.
            std::size_t j = i + 2;
            while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
            if (j < p.size() && p[j] == '}') {
                // `i` stays on '{', so the comma and the rest are copied next: "{,5}" becomes
                // "{0,5}". Any other text after "{," is copied literally.
                out += "{0";
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Owns the compiled code, the match data and the match context, and frees all three in its
// destructor.
struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    bool jit = false;

    ~Impl() {
        if (data != nullptr) pcre2_match_data_free(data);
        if (context != nullptr) pcre2_match_context_free(context);
        if (code != nullptr) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, std::uint32_t flags)
    : pattern_(pattern), flags_(flags), impl_(std::make_unique<Impl>()) {
    std::string translated = translate_pattern(pattern);
    // PCRE2_MATCH_INVALID_UTF lets a search run on a line with malformed UTF-8 instead of
    // returning an error.
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (flags & IGNORECASE) options |= PCRE2_CASELESS;
    if (flags & DOTALL) options |= PCRE2_DOTALL;
    if (flags & MULTILINE) options |= PCRE2_MULTILINE;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                options, &error_code, &error_offset, nullptr);
    if (impl_->code == nullptr) {
        // The offset counts code units of the translated pattern, which is the text PCRE2 was
        // given.
        throw RegexError(error_text(error_code) + " at position " + std::to_string(error_offset));
    }
    // A failed JIT compile is not an error; matching then runs in the interpreter.
    impl_->jit = pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0;
    // The match data is sized for the pattern's own number of groups.
    impl_->data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    impl_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(impl_->context, MATCH_LIMIT);
    pcre2_set_depth_limit(impl_->context, DEPTH_LIMIT);
}

Regex::~Regex() = default;

bool Regex::check_result(int rc) const {
    // Only resource limits throw. A plain no-match or any other negative code simply returns
    // false.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
        throw RegexError("pattern '" + pattern_ + "' needs too much backtracking on this line");
    }
    return rc >= 0;
}

int Regex::group_count() const {
    std::uint32_t count = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

int Regex::group_index(std::string_view name) const {
    std::string n(name);
    int index =
        pcre2_substring_number_from_name(impl_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    return index < 0 ? -1 : index;
}

bool Regex::search(std::string_view subject, std::size_t start, Match& match,
                   bool not_empty_at_start) const {
    // PCRE2_NOTEMPTY_ATSTART rejects an empty match at `start` but still allows an empty match
    // further on.
    std::uint32_t options = not_empty_at_start ? PCRE2_NOTEMPTY_ATSTART : 0;
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         start, options, impl_->data, impl_->context);
    if (!check_result(rc)) return false;
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->data);
    int groups = group_count() + 1;
    match.groups.resize(static_cast<std::size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        // `rc` counts the pairs up to the highest group that was set, so groups beyond it, and
        // unset groups below it, get {-1, -1}.
        if (g < rc && ovector[2 * g] != PCRE2_UNSET) {
            match.groups[g] = {static_cast<std::ptrdiff_t>(ovector[2 * g]),
                               static_cast<std::ptrdiff_t>(ovector[2 * g + 1])};
        } else {
            match.groups[g] = {-1, -1};
        }
    }
    return true;
}

// The match is anchored at offset 0 and no groups are read.
bool Regex::match_at_start(std::string_view subject) const {
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         0, PCRE2_ANCHORED, impl_->data, impl_->context);
    return check_result(rc);
}

bool Regex::full_match(std::string_view subject) const {
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                         0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, impl_->data, impl_->context);
    return check_result(rc);
}

// For "a*" on "ba" the loop finds [0,0), then [1,2) because the empty match at 0 is refused, then
// [2,2), then nothing.
std::vector<Regex::Match> Regex::find_all(std::string_view subject) const {
    std::vector<Match> matches;
    std::size_t pos = 0;
    bool after_empty = false;
    Match m;
    // With "not empty at start" the search also finds later matches, empty ones included, so a
    // failed search means there is nothing more to find.
    while (pos <= subject.size() && search(subject, pos, m, after_empty)) {
        after_empty = m.end() == m.start();
        pos = m.end();
        matches.push_back(m);
    }
    return matches;
}

}  // namespace velmora
