// Differential tests against python3, whose string methods and substitution templates are the
// reference for literal search with case folding and for replacement templates. Cases come from
// a fixed seed; the tests skip when python3 is missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "service/query/query_engine.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using nlohmann::json;

// std::system returns 0 only when the shell ran python3 and it exited with status 0.
bool have_python() { return std::system("python3 -c 'pass' > /dev/null 2>&1") == 0; }

// Runs `script` on `input` (JSON) and returns its JSON answer.
json run_python(const std::string& script, const json& input) {
    test::TempDir dir;
    std::string script_path = dir.write("check.py", script);
    std::string input_path = dir.write("in.json", input.dump());
    std::string output_path = dir.file("out.json");
    // The paths are joined unquoted, so they must hold no blanks.
    std::string command = "python3 " + script_path + " " + input_path + " " + output_path;
    // When the script fails, no valid output file is written and the parse below may throw.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output_path);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// Draws a number of pieces from 0 to max_length, each picked from the alphabet; pieces can be
// multibyte, so the byte length may be larger.
std::string random_text(std::mt19937& rng, const std::vector<std::string>& alphabet,
                        int max_length) {
    std::uniform_int_distribution<int> length(0, max_length);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

TEST(PythonDifferential, LiteralSearchWithCaseFolding) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    // Letters whose lower-case forms are special: the capital I with dot (two characters),
    // the final sigma, the sharp s, the Kelvin sign, a ligature, and plain ASCII.
    const std::vector<std::string> alphabet = {"a",
                                               "A",
                                               "b",
                                               "B",
                                               "i",
                                               "I",
                                               "\xc4\xb0",
                                               "\xc4\xb1",
                                               "\xce\xa3",
                                               "\xcf\x83",
                                               "\xcf\x82",
                                               "\xc3\x9f",
                                               "\xe2\x84\xaa",
                                               "k",
                                               "\xef\xac\x81",
                                               " ",
                                               "\xc3\x89",
                                               "\xc3\xa9"};
    // A fixed seed keeps the 400 cases the same across runs.
    std::mt19937 rng(20240611);
    json cases = json::array();
    for (int i = 0; i < 400; ++i) {
        std::string text = random_text(rng, alphabet, 12);
        std::string query = random_text(rng, alphabet, 2);
        // Case folding is on for two of every three cases, those where i % 3 is not 0.
        cases.push_back({{"q", query}, {"t", text}, {"ic", i % 3 != 0}});
    }
    // The script lowers both strings when folding. Step 1 finds overlapping matches and a step of
    // len(q) finds non-overlapping ones; an empty query still moves by 1. Positions are character
    // indices into the lowered text.
    const std::string script = R"PY(
import json, sys
cases = json.load(open(sys.argv[1]))
out = []
for c in cases:
    q, t = c["q"], c["t"]
    if c["ic"]:
        q, t = q.lower(), t.lower()
    def scan(step):
        res, i = [], t.find(q)
        while i != -1:
            res.append([i, i + len(q)])
            i = t.find(q, i + step(i))
        return res
    out.append([scan(lambda i: 1), scan(lambda i: len(q) if q else 1)])
json.dump(out, open(sys.argv[2], "w"))
)PY";
    json expected = run_python(script, cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string q = cases[i]["q"], t = cases[i]["t"];
        bool ic = cases[i]["ic"];
        // Each Interval becomes a [start, end] pair so it compares directly with Python's lists.
        auto to_json = [](const std::vector<Interval>& v) {
            json j = json::array();
            for (const Interval& iv : v) j.push_back({iv.start, iv.end});
            return j;
        };
        EXPECT_EQ(to_json(find_literals(q, t, ic)), expected[i][0])
            << q << " in " << t << " ic=" << ic;
        EXPECT_EQ(to_json(find_literals_no_overlap(q, t, ic)), expected[i][1]) << q << " in " << t;
    }
}

TEST(PythonDifferential, ReplacementTemplates) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    // The pieces build escapes, group numbers and \g<...> references, with the backslash listed
    // twice so it is drawn more often.
    const std::vector<std::string> alphabet = {"\\", "\\", "g", "<",        ">",   "0", "1",
                                               "2",  "3",  "7", "8",        "n",   "t", "x",
                                               "a",  "b",  "-", "\xc3\xa9", "\\\\"};
    // The last pattern has twelve groups, so two-digit references such as \10 or \12 name real
    // groups.
    const std::vector<std::string> patterns = {"(a)(b)?", "(?P<x>a)", "a", "(b)|(a)",
                                               "(a)(a)?(a)?(a)?(a)?(a)?(a)?(a)?(a)?(a)?(a)?(a)?"};
    std::mt19937 rng(77);
    json cases = json::array();
    for (int i = 0; i < 600; ++i) {
        // Patterns cycle with i modulo 5 over the one subject "xaab a", so each pattern meets
        // about 120 templates.
        cases.push_back({{"p", patterns[static_cast<std::size_t>(i) % patterns.size()]},
                         {"r", random_text(rng, alphabet, 6)},
                         {"s", "xaab a"}});
    }
    const std::string script = R"PY(
import json, re, sys, warnings
warnings.simplefilter("ignore")
cases = json.load(open(sys.argv[1]))
out = []
for c in cases:
    try:
        out.append({"ok": re.sub(c["p"], c["r"], c["s"])})
    except re.error as e:
        out.append({"kind": "re.error", "msg": str(e)})
    except IndexError as e:
        out.append({"kind": "IndexError", "msg": str(e)})
json.dump(out, open(sys.argv[2], "w"))
)PY";
    json expected = run_python(script, cases);
    ASSERT_EQ(expected.size(), cases.size());
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const json& want = expected[i];
        // Octal codes above 0o377 deliberately give that character instead of an error.
        if (want.contains("msg") &&
            want["msg"].get<std::string>().find("octal escape value") != std::string::npos) {
            continue;
        }
        std::string p = cases[i]["p"], r = cases[i]["r"], s = cases[i]["s"];
        // The flag given with the Regex is false for every case here.
        std::vector<Query> queries{Query{std::make_shared<const Regex>(p), false}};
        try {
            // .second holds the rewritten line.
            std::string got = replace_queries_in_line(s, queries, {r}, ColorDic::empty()).second;
            EXPECT_TRUE(want.contains("ok")) << p << " / " << r << " gave " << got;
            if (want.contains("ok")) {
                EXPECT_EQ(got, want["ok"].get<std::string>()) << p << " / " << r;
            }
        } catch (const VelmoraError& e) {
            EXPECT_TRUE(want.contains("kind")) << p << " / " << r << " failed: " << e.what();
            if (want.contains("kind")) {
                EXPECT_EQ(e.kind(), want["kind"].get<std::string>()) << p << " / " << r;
                EXPECT_EQ(std::string(e.what()), want["msg"].get<std::string>()) << p << " / " << r;
            }
        }
        ++compared;
    }
    // At least 500 of the 600 cases must be compared, so skipping the octal cases cannot empty the
    // test.
    EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace velmora
