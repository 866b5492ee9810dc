/*
 * Checks shell-style name matching and address validation against fixed case tables, then checks
 * match_name and expand_pattern against python3's fnmatch and glob on the same inputs. The helper
 * python_lines runs a python3 -c script with the cases on standard input and returns its standard
 * output split into lines, one result per line. The fnmatch test sends "name TAB pattern" lines
 * and reads back 1, 0 or E. The glob test builds a small tree in a temporary folder and runs
 * Python there. It then makes that folder the process's working directory while expand_pattern
 * runs, and restores the old directory at the end.
 */
#include "service/io/path_glob.hpp"

#include <gtest/gtest.h>

#include "python_oracle.hpp"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "run_binary.hpp"
#include "temp_dir.hpp"
#include "web/url_validation.hpp"

namespace velmora {
namespace {

// Case matters, and '!' negates a bracket while '^' is an ordinary member. A ']' right after '['
// or '[!' is a member, and a bracket that never closes is literal text. '*' also crosses '/', and
// a multibyte UTF-8 character counts as one '?'.
TEST(MatchName, ShellPatternRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.txt", "*.txt", true},
        {"a.txt", "*.TXT", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"", "*", true},
        {"abc", "a*c*", true},
        {"abcbd", "a*b?", true},
        {"abcbdx", "a*b?", false},
        {"a", "[abc]", true},
        {"d", "[!abc]", true},
        {"a", "[!abc]", false},
        {"]", "[]]", true},
        {"x", "[!]]", true},
        {"-", "[a-]", true},
        {"b", "[a-c]", true},
        {"d", "[a-c]", false},
        {"b", "[c-a]", false},  // a backward range matches nothing
        {"x", "[!c-a]", true},  // ...and negated it matches anything
        {"b", "[z-ab-c]", true},
        {"z", "[z-ab-c]", false},  // only the backward range drops
        {"[", "[", true},
        {"[ab", "[ab", true},  // no closing bracket: literal
        {"a\\b", "a\\b", true},
        {"^", "[^a]", true},
        {"b", "[^a]", false},
        {"x*", "x[*]", true},
        {"xy", "x[*]", false},
        {"\u00e9", "?", true},
        {"\u00e9t\u00e9", "[\u00e0-\u00ea]t?", true},
        {"x-y", "x[--.]y", true},
        {"a.b", "a[.]b", true},
        {"a/b", "a*b", true},
        // Bytes that are no UTF-8 count one character each, as names read with surrogate
        // escapes do: an overlong form, an encoded surrogate, a value past U+10FFFF, a cut
        // sequence.
        {"\xC0\x80", "??", true},
        {"\xC0\x80", "?", false},
        {"\xED\xA0\x80", "???", true},
        {"\xF4\x90\x80\x80", "????", true},
        {"\xF5\x80\x80\x80", "????", true},
        {"a\xE2\x82", "a??", true},
        {"\xFF", "[\xFF]", true},
        {"\xFE", "[\xFF]", false},
    };
    for (const Case& c : cases) {
        // The name and pattern go into the failure message, so the failing row of the table is
        // visible.
        EXPECT_EQ(match_name(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(UrlValidation, AcceptsAddressesWithOrWithoutScheme) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"http://example.com", true},
        {"https://example.com/a/b?c=d", true},
        {"example.com", true},
        {"EXAMPLE.COM/x", true},
        {"ftp://files.example.org", true},
        {"localhost", true},
        {"localhost:8000/x", true},
        {"127.0.0.1:8000", true},
        {"word", false},
        {"a b.com", false},
        {"http://-bad.com", false},
        {"mailto:x@y.com", false},
        {"notes.txt", true},  // a host name by its form; only words naming no file get here
        {"http://example.com/a b", false},
        {"", false},
    };
    // Entries like "notes.txt" show that a dotted word passes on its form alone.
    for (const Case& c : cases) EXPECT_EQ(is_valid_uri(c.text), c.valid) << c.text;
    // Words keep their order in both lists: "a" is a bare word and "b c" holds a blank, so only
    // "example.com" moves to the URL side.
    auto [rest, urls] = sep_valid_urls({"a", "example.com", "b c"});
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(urls, (std::vector<std::string>{"example.com"}));
}

// ---------------------------------------------------------------------------------------------
// Differential tests against python3's fnmatch and glob, whose rules our patterns follow.


std::vector<std::string> python_lines(const std::string& script, const std::string& input,
                                      const std::string& cwd = "") {
    test::RunOptions options;
    options.stdin_text = input;
    options.cwd = cwd;
    // Makes Python write UTF-8 whatever the locale, so non-ASCII names compare byte for byte with
    // ours.
    options.env["PYTHONIOENCODING"] = "utf-8";
    test::RunResult r = test::run_binary(test::find_python3(), {"-c", script}, options);
    // A failed run is reported here, and the callers' size checks on the returned lines then fail
    // as well.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    // An empty output line becomes an empty entry; glob prints one when a pattern finds nothing,
    // and that must still count as a result.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MatchName, AgreesWithPythonFnmatch) {
    if (test::find_python3().empty())
        GTEST_SKIP() << "python3 not found on PATH; differential test skipped";
    // A fixed seed gives the same 3000 cases every run, so a failure reproduces.
    std::mt19937 rng(77u);
    auto random_text = [&](const std::string& alphabet, int max_len) {
        std::string s;
        // Lengths run from 0 to max_len inclusive; with max_len 7 this is rng() % 8.
        int n = static_cast<int>(rng() % static_cast<unsigned>(max_len + 1));
        for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::pair<std::string, std::string>> cases;
    std::string input;
    for (int i = 0; i < 3000; ++i) {
        // The names get no '*' or '?', while patterns may hold them. Neither alphabet has a tab or
        // newline, so the line framing of the input stays intact.
        std::string pattern = random_text("ab-]![*?.^\\", 7);
        std::string name = random_text("ab-]![.^\\", 5);
        cases.emplace_back(name, pattern);
        input += name + '\t' + pattern + '\n';
    }
    const char* script = R"PY(
import fnmatch, sys
for line in sys.stdin:
    name, pattern = line.rstrip("\n").split("\t")
    try:
        print(int(fnmatch.fnmatchcase(name, pattern)))
    except Exception:
        print("E")
)PY";
    std::vector<std::string> lines = python_lines(script, input);
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // "E" marks a case where fnmatch raised; there is nothing to compare.
        if (lines[i] == "E") continue;  // a pattern Python itself cannot compile
        EXPECT_EQ(match_name(cases[i].first, cases[i].second), lines[i] == "1")
            << "'" << cases[i].first << "' ~ '" << cases[i].second << "'";
    }
}

TEST(ExpandPattern, AgreesWithPythonGlobIncludingOrder) {
    if (test::find_python3().empty())
        GTEST_SKIP() << "python3 not found on PATH; differential test skipped";
    test::TempDir dir;
    // Hidden files at the top and below, a hidden folder, a name with a blank and a name with
    // brackets test the include_hidden switch, escaping via "[[]x].txt" and per-level matching.
    for (const char* f : {"a.txt", "b.md", ".h.txt", "d1/x.txt", "d1/.y.txt", "d1/d2/z.txt",
                          "d1/d2/.w", ".hd/q.txt", "e f/g.txt", "[x].txt"}) {
        dir.write(f, "");
    }
    std::filesystem::create_directory(dir.path() / "empty");
    // One link resolves and one points at nothing, so both sides must agree on listing a link
    // whose target is missing.
    std::filesystem::create_symlink("a.txt", dir.path() / "link.txt");
    std::filesystem::create_symlink("missing", dir.path() / "dangling.txt");
    const std::vector<std::string> patterns = {
        "*",      "*.txt",       ".*",      "*/*",     "**",        "**/*.txt",
        "**/",    "d1/**",       "d1/**/*", "*/",      "**/.*",     "?1/*.txt",
        "[ab].*", "[!a]*",       "e f/*",   "d1/d2/*", "[[]x].txt", "nothing*/x",
        "*/d2/*", "d*/**/z.txt", "**/d2",   ".hd/*",   "d1/*/z.txt"};
    std::string input;
    for (const std::string& p : patterns) input += p + "\n";
    // Each pattern gives two lines, first without hidden names and then with them, each joined by
    // '|'.
    const char* script = R"PY(
import glob, sys
for line in sys.stdin:
    p = line.rstrip("\n")
    for hidden in (False, True):
        print("|".join(glob.glob(p, recursive=True, include_hidden=hidden)))
)PY";
    // Python runs inside the tree, so its relative results match those of expand_pattern run from
    // the same directory.
    std::vector<std::string> lines = python_lines(script, input, dir.path().string());
    ASSERT_EQ(lines.size(), patterns.size() * 2);
    std::filesystem::path old = std::filesystem::current_path();
    // expand_pattern resolves relative patterns from the current directory. Failed EXPECTs do not
    // stop the loop, so the restore below still runs, but an exception would skip it.
    std::filesystem::current_path(dir.path());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        for (int hidden = 0; hidden < 2; ++hidden) {
            std::string ours;
            for (const std::string& hit : expand_pattern(patterns[i], hidden != 0)) {
                ours += (ours.empty() ? "" : "|") + hit;
            }
            // Line i*2+hidden pairs each pattern and hidden flag with the script's output order;
            // joining with '|' means the order of hits is compared too.
            EXPECT_EQ(ours, lines[i * 2 + static_cast<std::size_t>(hidden)])
                << patterns[i] << " hidden=" << hidden;
        }
    }
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace velmora
