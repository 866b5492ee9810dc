// Differential tests of the evaluator and the base conversion against python3, whose integer,
// float and complex arithmetic the evaluator follows.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "service/number/converter.hpp"
#include "service/number/evaluator.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

bool have_python() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// Runs a python script over an input file and returns its output lines.
std::vector<std::string> run_python(const test::TempDir& dir, const std::string& script,
                                    const std::string& input) {
    std::string script_path = dir.write("script.py", script);
    std::string input_path = dir.write("input.txt", input);
    // Paths are wrapped in single quotes so that the shell passes each one as a single argument;
    // python reads the expressions from the file, and popen only captures its standard output.
    std::string command = "python3 '" + script_path + "' '" + input_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    // If the process cannot be started, the result is empty, and the callers' size assertions then
    // report the failure.
    if (pipe == nullptr) return lines;
    std::string current;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) current.append(buffer, n);
    // All output is read before pclose, which waits for python to exit.
    pclose(pipe);
    // Splitting on newlines gives one entry per printed line, and python's final newline adds no
    // empty entry.
    std::istringstream stream(current);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// Expressions shaped like what the line search finds: optional "(", numbers of every literal
// kind joined by operators (sometimes invalid pairs), white space, and parentheses that are
// mostly but not always balanced.
class ExpressionGenerator {
  public:
    // A fixed seed yields the same expression sequence on every run, so a reported failing
    // expression can be reproduced.
    explicit ExpressionGenerator(unsigned seed) : rng_(seed) {}

    std::string next() {
        std::string out;
        int open = 0;
        // Each expression has 2 to 5 operands.
        int operands = 2 + pick(4);
        int power_chain = 0;
        for (int k = 0; k < operands; ++k) {
            if (k > 0) {
                std::string op = op_text();
                while (power_chain >= 2 && op == "**") op = op_text();  // keep towers short
                // power_chain counts consecutive "**" operators and resets on any other; because
                // "**" is redrawn once the chain reaches 2, at most two follow in a row, as in
                // "2**3**0.5".
                power_chain = op == "**" ? power_chain + 1 : 0;
                out += op;
                out += spaces();
            }
            // An exponent is always a small literal, so that no power gets expensive.
            while (power_chain == 0 && pick(4) == 0 && open < 4) {
                // Parentheses open only before an operand that is not an exponent, and never more
                // than four at once.
                out += '(';
                out += spaces();
                ++open;
            }
            out += power_chain > 0 ? small_number() : number();
            // Each close attempt succeeds with chance 1 in 3, so some parentheses stay open until
            // the tail below.
            while (open > 0 && pick(3) == 0) {
                out += spaces();
                out += ')';
                --open;
            }
            out += spaces();
        }
        // About 1 in 12 tails close one too many and about 1 in 12 of the rest close one too few,
        // giving unbalanced input; when open is 0, open - 1 is -1 and the loop adds nothing.
        int close = pick(12) == 0 ? open + 1 : (pick(12) == 0 ? open - 1 : open);
        for (int i = 0; i < close; ++i) out += ')';
        return out;
    }

  private:
    // Returns a value in [0, n); n must be positive.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    std::string spaces() {
        // Half of the forms are empty, so about half of the gaps have no white space; tab and form
        // feed test white space other than the space.
        static const char* forms[] = {"", "", "", "", " ", "  ", "\t", "\f"};
        return forms[pick(8)];
    }

    std::string op_text() {
        static const char* ops[] = {"+", "-", "*", "/",  "//", "%",  "**", "+",  "-",
                                    "*", "/", "%", "**", "//", "*/", "%*", "-/", "/*"};
        int n = pick(60) == 0 ? 18 : 14;
        return ops[pick(n)];
    }

    std::string digits(int count) {
        // The first digit is 1 to 9, so decimal literals never get a leading zero such as "07".
        std::string s(1, static_cast<char>('1' + pick(9)));
        for (int i = 1; i < count; ++i) s += static_cast<char>('0' + pick(10));
        return s;
    }

    std::string small_number() {
        static const char* forms[] = {"0",  "1",    "2",   "3",    "5",    "-1",
                                      "-2", "-3",   "0.5", "2.5",  "-0.5", "1.",
                                      ".5", "0b11", "0x3", "-0o2", "4",    "0.0"};
        // Negative, fractional and based exponents are included, so that for example 0**-1 raises
        // ZeroDivisionError and 2**-1 gives a float.
        return forms[pick(18)];
    }

    std::string number() {
        // A quarter of numbers are negative; after an operator this gives text such as "2--3",
        // which python parses as a unary minus.
        std::string sign = pick(4) == 0 ? "-" : "";
        switch (pick(10)) {
            case 0:
                return sign + "0";
            case 1:
                return sign + digits(1 + pick(3));
            case 2:
                // 5 to 34 digits reach beyond the 64-bit range, exercising big integers.
                return sign + digits(5 + pick(30));
            case 3:
                return sign + digits(1 + pick(4)) + "." + digits(pick(4) + 1);
            case 4:
                // Up to five zeros follow the point before the digits, for example "0." + "000" +
                // "12" gives "0.00012".
                return sign + "0." + std::string(static_cast<std::size_t>(pick(6)), '0') +
                       digits(1 + pick(5));
            case 5:
                return sign + "." + digits(1 + pick(3));
            case 6:
                // A trailing point, as in "12.", is a float literal.
                return sign + digits(1 + pick(3)) + ".";
            case 7: {
                static const char* hex = "0123456789abcdefABCDEF";
                std::string s = sign + "0x";
                int n = 1 + pick(20);
                // The 22 characters include both letter cases, and pick(22) draws from all of
                // them.
                for (int i = 0; i < n; ++i) s += hex[pick(22)];
                return s;
            }
            case 8: {
                std::string s = sign + "0o";
                int n = 1 + pick(8);
                for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(8));
                return s;
            }
            default: {
                std::string s = sign + "0b";
                int n = 1 + pick(40);
                for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(2));
                return s;
            }
        }
    }

    std::mt19937 rng_;
};

// Only tab, form feed, quote and backslash are escaped, because the generator emits no other
// control character and no newline, so each expression stays on one JSON line.
std::string json_escape(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\f':
                out += "\\f";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Each line is evaluated without builtins and prints one of three forms: "OK " plus repr,
// "SYNTAX", or "ARITH " plus the exception class name, matching the strings the test builds from
// EvalResult.
const char* EVAL_SCRIPT = R"(
import sys, json
for line in open(sys.argv[1]):
    expr = json.loads(line)
    try:
        value = eval(expr, {'__builtins__': {}})
        print('OK ' + repr(value))
    except SyntaxError:
        print('SYNTAX')
    except Exception as ex:
        print('ARITH ' + type(ex).__name__)
)";

TEST(EvaluatorVsPython, GeneratedExpressionsAgree) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    ExpressionGenerator generator(20240611);
    std::vector<std::string> expressions;
    std::string input;
    for (int i = 0; i < 12000; ++i) {
        expressions.push_back(generator.next());
        input += json_escape(expressions.back()) + "\n";
    }
    test::TempDir dir;
    // Python runs once, in a single process, over all 12000 expressions.
    std::vector<std::string> expected = run_python(dir, EVAL_SCRIPT, input);
    // One output line per input line is required; a python crash shows up here as a size mismatch.
    ASSERT_EQ(expected.size(), expressions.size());
    int compared = 0, syntax = 0, arith = 0;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        EvalResult r = evaluate_expression(expressions[i]);
        // rfind with position 0 is a starts-with test on the message.
        if (r.status == EvalResult::ARITHMETIC_FAILURE &&
            r.message.rfind("integer result too large", 0) == 0) {
            continue;  // our bound on integer growth: Python would compute it
        }
        std::string ours = r.status == EvalResult::OK               ? "OK " + r.text
                           : r.status == EvalResult::SYNTAX_FAILURE ? "SYNTAX"
                                                                    : "ARITH " + r.kind;
        EXPECT_EQ(ours, expected[i]) << "expression: " << json_escape(expressions[i]);
        ++compared;
        // Booleans add as 0 or 1, counting outcomes only for compared cases.
        syntax += r.status == EvalResult::SYNTAX_FAILURE;
        arith += r.status == EvalResult::ARITHMETIC_FAILURE;
    }
    // The generator must exercise all three outcomes.
    EXPECT_GT(compared, 11000);
    // These minimums fail the test if the generator stops producing syntax errors or arithmetic
    // failures.
    EXPECT_GT(syntax, 500);
    EXPECT_GT(arith, 200);
}

// set_int_max_str_digits(0) lifts python's limit on converting long integers to text, needed for
// the 3000-digit cases; bin, oct and hex print a "0b", "0o" or "0x" prefix after any leading "-".
const char* CONV_SCRIPT = R"(
import sys
sys.set_int_max_str_digits(0)
for line in open(sys.argv[1]):
    base, text = line.split()
    v = int(text, int(base))
    print(' '.join([bin(v), oct(v), str(v), hex(v)]))
)";

TEST(ConversionVsPython, GeneratedNumbersAgree) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    std::mt19937 rng(77);
    struct Case {
        int base;
        std::string text;
    };
    std::vector<Case> cases;
    std::string input;
    const char* digit_chars = "0123456789abcdef";
    for (int i = 0; i < 3000; ++i) {
        static const int bases[] = {2, 8, 10, 16};
        int base = bases[rng() % 4];
        // Every tenth case may be up to 3000 digits long; the others are up to 25.
        std::size_t length = 1 + rng() % (i % 10 == 0 ? 3000 : 25);
        std::string text = rng() % 3 == 0 ? "-" : "";
        // Half of the non-decimal numbers get the prefix matching their base, which int(text,
        // base) accepts.
        if (base != 10 && rng() % 2 == 0) text += base == 16 ? "0x" : (base == 8 ? "0o" : "0b");
        for (std::size_t k = 0; k < length; ++k) {
            // Digits are drawn below the base; in hex about a third of the letters become
            // uppercase.
            char c = digit_chars[rng() % static_cast<unsigned>(base)];
            if (base == 16 && rng() % 3 == 0 && c >= 'a') c = static_cast<char>(c - 'a' + 'A');
            text += c;
        }
        cases.push_back({base, text});
        input += std::to_string(base) + " " + text + "\n";
    }
    test::TempDir dir;
    std::vector<std::string> expected = run_python(dir, CONV_SCRIPT, input);
    ASSERT_EQ(expected.size(), cases.size());
    Converter::set_colors(ColorDic::empty());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::istringstream fields(expected[i]);
        std::string bin, oct, dec, hex;
        fields >> bin >> oct >> dec >> hex;
        // Removes the first "0" and the character after it, skipping a leading "-", so "-0x1f"
        // becomes "-1f" and "0b101" becomes "101".
        auto bare = [](std::string s) {
            std::size_t p = s.find('0', s[0] == '-' ? 1 : 0);
            return s.erase(p, 2);
        };
        const Case& c = cases[i];
        std::string base = c.base == 2 ? "bin" : c.base == 8 ? "oct" : c.base == 10 ? "dec" : "hex";
        ASSERT_TRUE(Converter::is_number_in_base(c.text, base)) << c.text;
        std::string want_leading, want_bare;
        // Builds the prefixed and unprefixed expected lists side by side, joined with ", ".
        auto add = [&](const char* name, const std::string& with, const std::string& without) {
            if (!want_leading.empty()) {
                want_leading += ", ";
                want_bare += ", ";
            }
            want_leading += std::string(name) + ": " + with;
            want_bare += std::string(name) + ": " + without;
        };
        // The source base is left out; decimal has no prefix, so both lists use dec unchanged.
        if (c.base != 2) add("Bin", bin, bare(bin));
        if (c.base != 8) add("Oct", oct, bare(oct));
        if (c.base != 10) add("Dec", dec, dec);
        if (c.base != 16) add("Hex", hex, bare(hex));
        // The third argument chooses whether prefixes are expected: true matches python's prefixed
        // forms, false the bare ones.
        EXPECT_EQ(Converter::convert_number(c.text, base, true), "[" + want_leading + "]")
            << c.text;
        EXPECT_EQ(Converter::convert_number(c.text, base, false), "[" + want_bare + "]") << c.text;
    }
}

}  // namespace
}  // namespace velmora
