/*
 * Decides whether a newer version exists by splitting both versions at dots and padding every part
 * to one common width so the two lists pair up. It then walks the parts from left to right. Each
 * pair is compared first by the decimal number its digits form, then by its lower-cased letters.
 * The first difference settles the result, and a difference before the last part makes the status
 * negative.
 */
#include "web/version_compare.hpp"

#include <unicode/unistr.h>

#include <algorithm>

namespace velmora {

namespace {

// Splits at every dot and keeps empty parts: "1..2" gives "1", "", "2", and "" gives one empty
// part. On the last part dot is npos, so substr stops at the end of the text.
std::vector<std::string> split_at_dots(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        parts.emplace_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so padding widths are
// measured in characters rather than bytes.
std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool only_digits(std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
}

// The part's digits as one decimal number, kept as text without leading zeros so that any
// length compares correctly ("" stands for 0).
std::string only_numeric(std::string_view part) {
    // Zeros are skipped only while digits is still empty, so "007" gives "7" and "0" gives "".
    // Digits separated by letters run together: "1rc2" gives "12".
    std::string digits;
    for (char c : part) {
        if (is_digit(c) && !(digits.empty() && c == '0')) digits += c;
    }
    return digits;
}

// This works only because only_numeric strips leading zeros: a longer digit string is then a
// larger number ("10" beats "9"), and equal lengths can be compared as text.
int compare_numbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// The part in lower case with everything but a-z removed. Lower-casing goes through ICU because
// a few other letters lower-case to ASCII ones (the Kelvin sign to "k").
std::string only_alpha(std::string_view part) {
    std::string lower;
    bool ascii = std::all_of(part.begin(), part.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // For pure ASCII, shifting A-Z gives the same result as ICU's lower case, without the
    // conversion.
    if (ascii) {
        lower.assign(part);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(part.data(), static_cast<int32_t>(part.size())))
            .toLower()
            .toUTF8String(lower);
    }
    std::string letters;
    for (char c : lower) {
        if (c >= 'a' && c <= 'z') letters += c;
    }
    return letters;
}

// True when every part from index from onward is nonempty and all digits, that is, when the latest
// version has no letters from there on.
bool digits_only_from(const std::vector<std::string>& parts, std::size_t from) {
    return std::all_of(parts.begin() + static_cast<std::ptrdiff_t>(from), parts.end(),
                       [](const std::string& p) { return only_digits(p); });
}

std::string_view without_v(std::string_view version) {
    if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    return version;
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> gen_version_tuples(
    std::string_view a, std::string_view b) {
    std::vector<std::string> left = split_at_dots(a);
    std::vector<std::string> right = split_at_dots(b);
    // Example: "1.10" against "1.9.1" gives width 2, then 01,10,00 and 01,09,01.
    std::size_t width = 0;
    for (const auto* parts : {&left, &right}) {
        for (const std::string& p : *parts) width = std::max(width, char_count(p));
    }
    for (auto* parts : {&left, &right}) {
        for (std::string& p : *parts) {
            std::size_t n = char_count(p);
            if (n < width) p.insert(0, width - n, '0');
        }
        // Appending all-zero parts makes both lists the same length, which the comparison loop
        // relies on when it indexes lat with cur's index.
        while (parts->size() < std::max(left.size(), right.size())) {
            parts->push_back(std::string(width, '0'));
        }
    }
    return {std::move(left), std::move(right)};
}

int new_version_available(std::string_view current, std::string_view latest) {
    auto [cur, lat] = gen_version_tuples(without_v(current), without_v(latest));
    int status = STATUS_UP_TO_DATE;
    std::size_t i = 0;
    bool stopped = false;
    for (; i < cur.size(); ++i) {
        // A higher current number means nothing newer, and the status stays 0. A lower one means
        // an update, which is stable only if the latest version has no letters from this part on.
        int numbers = compare_numbers(only_numeric(cur[i]), only_numeric(lat[i]));
        if (numbers > 0) {
            stopped = true;
            break;
        }
        if (numbers < 0) {
            status = digits_only_from(lat, i) ? STATUS_STABLE_RELEASE_AVAILABLE
                                              : STATUS_PRE_RELEASE_AVAILABLE;
            stopped = true;
            break;
        }
        std::string c_letters = only_alpha(cur[i]);
        std::string l_letters = only_alpha(lat[i]);
        // When the numbers are equal, the letters decide. "0a" against "0b" gives a pre-release.
        // "2.0b" against "2.0" has letters "b" > "" and an all-digit latest version, so the
        // release that follows a pre-release counts as stable.
        if (c_letters < l_letters) {
            status = STATUS_PRE_RELEASE_AVAILABLE;
            stopped = true;
            break;
        }
        if (c_letters > l_letters && digits_only_from(lat, i)) {
            status = STATUS_STABLE_RELEASE_AVAILABLE;
            stopped = true;
            break;
        }
    }
    // A difference before the last part is a big step: the status says so by its sign.
    if (stopped && i + 1 < cur.size()) status = -status;
    // "1.2.3" against "1.3.0" stops at i = 1 of 3, so the result is -1. Against "1.2.4" it stops
    // at i = 2 and stays 1. Up to date stays 0 either way.
    return status;
}

}  // namespace velmora
