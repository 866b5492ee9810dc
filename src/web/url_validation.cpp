#include "web/url_validation.hpp"

#include "service/query/regex.hpp"

namespace velmora {

namespace {

constexpr std::string_view VALID_URL_PATTERN =
    "^(?:http|ftp)s?://(?:(?:[A-Z0-9](?:[A-Z0-9-]{0,61}[A-Z0-9])?\\.)+(?:[A-Z]{2,6}\\.?|"
    "[A-Z0-9-]{2,}\\.?)|localhost|\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(?::\\d+)?(?:/?|[/?]"
    "\\S+)$";

const Regex& url_regex() {
    static const Regex re(VALID_URL_PATTERN, Regex::IGNORECASE);
    return re;
}

// A text that matches the pattern always splits into a non-empty scheme (before "://") and a
// non-empty network location (the host and port), so the pattern decides alone.
bool matches(std::string_view text) {
    try {
        Regex::Match m;
        return url_regex().search(text, 0, m);
    } catch (const RegexError&) {
        return false;
    }
}

}  // namespace

bool is_valid_uri(std::string_view text) {
    if (matches(text)) return true;
    return matches(std::string(DEFAULT_SCHEME) + std::string(text));
}

std::pair<std::vector<std::string>, std::vector<std::string>> sep_valid_urls(
    const std::vector<std::string>& words) {
    std::pair<std::vector<std::string>, std::vector<std::string>> result;
    for (const std::string& w : words)
        (is_valid_uri(w) ? result.second : result.first).push_back(w);
    return result;
}

}  // namespace velmora
