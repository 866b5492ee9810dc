/*
 * Builds the display strings of debug output from small formatters that compose. Texts go through
 * quoted_form, bounds become a number or None, and booleans become True/False. list and tuple only
 * join items that are already formatted, so param and texts format each part first and then join
 * them.
 */
#include "service/text/debug_forms.hpp"

#include <charconv>

#include "service/text/text_escapes.hpp"

namespace velmora::debug_forms {

std::string text(std::string_view s) { return quoted_form(s); }
std::string boolean(bool b) { return b ? "True" : "False"; }
std::string bound(const Bound& b) { return b ? std::to_string(*b) : "None"; }

std::string number(double d) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string s(buffer, end);
    // to_chars gives the shortest round-trip form, so 3.0 comes out as "3". Appending ".0" when
    // there is no point, no exponent and no 'n' (as in inf and nan) gives "3.0", while "1e+20" and
    // "nan" stay as they are.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string param(const ArgParam& p) {
    if (const auto* s = std::get_if<std::string>(&p)) return text(*s);
    if (const auto* slice = std::get_if<Slice>(&p)) {
        return tuple({bound((*slice)[0]), bound((*slice)[1]), bound((*slice)[2])});
    }
    const auto& r = std::get<ReplaceParam>(p);
    return tuple({text(r.first), text(r.second)});
}

std::string texts(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    quoted.reserve(items.size());
    for (const auto& i : items) quoted.push_back(text(i));
    return list(quoted);
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i];
    }
    return out + "]";
}

std::string tuple(const std::vector<std::string>& items) {
    std::string out = "(";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i];
    }
    // A single item needs a trailing comma to read as a tuple, e.g. ("a",).
    if (items.size() == 1) out += ",";
    return out + ")";
}

}  // namespace velmora::debug_forms
