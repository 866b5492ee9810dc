#include "service/helper/path_glob.hpp"

#include <gtest/gtest.h>

#include "web/url_validation.hpp"

namespace velmora {
namespace {

TEST(MatchName, ShellPatternRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.txt", "*.txt", true},    {"a.txt", "*.TXT", false},  {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},  {"", "*", true},             {"abc", "a*c*", true},
        {"abcbd", "a*b?", true},     {"abcbdx", "a*b?", false},   {"a", "[abc]", true},
        {"d", "[!abc]", true},       {"a", "[!abc]", false},      {"]", "[]]", true},
        {"x", "[!]]", true},         {"-", "[a-]", true},         {"b", "[a-c]", true},
        {"d", "[a-c]", false},       {"b", "[c-a]", false},       // a backward range matches nothing
        {"x", "[!c-a]", true},       // ...and negated it matches anything
        {"b", "[z-ab-c]", true},     {"z", "[z-ab-c]", false},    // only the backward range drops
        {"[", "[", true},            {"[ab", "[ab", true},        // no closing bracket: literal
        {"a\\b", "a\\b", true},      {"^", "[^a]", true},         {"b", "[^a]", false},
        {"x*", "x[*]", true},        {"xy", "x[*]", false},       {"\u00e9", "?", true},
        {"\u00e9t\u00e9", "[\u00e0-\u00ea]t?", true},            {"x-y", "x[--.]y", true},
        {"a.b", "a[.]b", true},      {"a/b", "a*b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_name(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(UrlValidation, AcceptsAddressesWithOrWithoutScheme) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"http://example.com", true},      {"https://example.com/a/b?c=d", true},
        {"example.com", true},             {"EXAMPLE.COM/x", true},
        {"ftp://files.example.org", true}, {"localhost", true},
        {"localhost:8000/x", true},        {"127.0.0.1:8000", true},
        {"word", false},                   {"a b.com", false},
        {"http://-bad.com", false},        {"mailto:x@y.com", false},
        {"notes.txt", true},  // a host name by its form; only words naming no file get here
        {"http://example.com/a b", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_uri(c.text), c.valid) << c.text;
    auto [rest, urls] = sep_valid_urls({"a", "example.com", "b c"});
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(urls, (std::vector<std::string>{"example.com"}));
}

}  // namespace
}  // namespace velmora
