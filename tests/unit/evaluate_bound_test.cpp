/*
 * Tests evaluate_bound, which parses a small integer-expression language and returns an optional
 * value clamped to plus or minus BOUND_CLAMP. Fixed tables pin down operator meaning, parse
 * failures, float-range cases and huge intermediate values. A nesting limit makes deep input yield
 * no value. A differential test generates random expressions and evaluates them in a python3
 * script built on Python's ast module. Every case the script does not skip must give the same
 * clamped integer, or no value on both sides.
 */
#include <gtest/gtest.h>

#include "python_oracle.hpp"
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "service/number/bound_expression.hpp"
#include "run_binary.hpp"

namespace velmora {
namespace {

// The table shows 2**62 giving CLAMP and 2**62-1 giving CLAMP - 1, so CLAMP equals 2**62, the same
// as the script's 1 << 62.
constexpr long long CLAMP = BOUND_CLAMP;

// Expected values follow Python. '/' is true division whose result is truncated toward zero like
// int(), so -7/2 gives -3, while '//' floors to -4. '**' binds tighter than unary minus and groups
// to the right. Juxtaposition, spaces, decimal points and exponent notation are rejected. A
// division result can lose precision, so (10**17+1)/1 drops its last digit, and a result outside
// the float range yields no value while underflow yields 0.
TEST(EvaluateBound, KnownValues) {
    struct Case {
        const char* expression;
        Bound expected;
    } cases[] = {
        {"(1+2)*2", 6},
        {"-3", -3},
        {"08", std::nullopt},  // a leading zero only in an all-zero literal
        {"000", 0},
        {"0", 0},
        {"7/2", 3},
        {"-7/2", -3},
        {"-7//2", -4},
        {"7//-2", -4},
        {"-2**2", -4},
        {"(-2)**2", 4},
        {"2**-1", 0},
        {"2**3**2", 512},  // right-associative
        {"--3", 3},
        {"+-+3", -3},
        {"1--1", 2},
        {"2*-3", -6},
        {"2**-2**-1", 0},
        {"4**0.5", std::nullopt},  // not in the alphabet
        {"4**(1/2)", 2},
        {"10**400//10**399", 10},
        {"10**400/10**399", 10},  // exact big-integer true division
        {"(10**17+1)/1", 100000000000000000},
        {"2**62", CLAMP},
        {"2**62-1", CLAMP - 1},
        {"-2**63", -CLAMP},
        {"(2**1023)/1", CLAMP},
        {"(2**1024)/1", std::nullopt},              // beyond the float range
        {"1/(2**1024)", 0},                         // underflow is zero, not a failure
        {"(10**300/1)*(10**300/1)", std::nullopt},  // infinite
        {"1/((10**300/1)*(10**300/1))", 0},
        {"", std::nullopt},
        {"()", std::nullopt},
        {"(1)(2)", std::nullopt},
        {"1(2)", std::nullopt},
        {"(1)2", std::nullopt},
        {"1+", std::nullopt},
        {"2***3", std::nullopt},
        {"2///3", std::nullopt},
        {"*2", std::nullopt},
        {"1/0", std::nullopt},
        {"1//0", std::nullopt},
        {"1/(0/1)", std::nullopt},
        {"0**-1", std::nullopt},
        {"(-8)**(1/3)", std::nullopt},  // complex
        {"(-8)**(3/1)", -512},
        {"(-1/1)**(10**40)", 1},
        {"(1/1)**(-10**400)", std::nullopt},  // the exponent does not fit a float
        {"0**0", 1},
        {"1 + 2", std::nullopt},
        {"1e5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate_bound(c.expression), c.expected) << c.expression;
}

// Integers beyond the exact range are only known by sign: a huge power returns at once.
TEST(EvaluateBound, HugeValuesAreBoundedByDesign) {
    // Once a value leaves the exact range only its sign is known. Results that need the magnitude
    // are therefore absent: the difference of two huge values, a huge value divided, or a huge
    // negative power of unknown parity. Results fixed by sign alone stay exact, such as 0*x, 1**x,
    // or -5 floor-divided by a huge positive number giving -1.
    struct Case {
        const char* expression;
        Bound expected;
    } cases[] = {
        {"9**9**9**9", CLAMP},
        {"-9**9**9**9", -CLAMP},
        {"(-9)**9**9**9", std::nullopt},  // sign depends on the parity of a huge exponent
        {"(-9)**(9**9)", -CLAMP},
        {"0*9**9**9**9", 0},
        {"1**9**9**9**9", 1},
        {"0**9**9**9**9", 0},
        {"5//9**9**9**9", 0},
        {"-5//9**9**9**9", -1},
        {"5/9**9**9**9", 0},
        {"9**9**9**9+9**9**9**9", CLAMP},
        {"9**9**9**9-9**9**9**9", std::nullopt},  // undetermined
        {"9**9**9**9/9", std::nullopt},
        {"9**9**9**9*(1/2)", std::nullopt},
        {"(9**9**9**9)**2", CLAMP},
        {"(9**9**9**9)**-1", std::nullopt},
        {"2**65535-2**65535+7", 7},  // still exact just below the limit
        {"(2**65535)*(2**65535)//(2**65535)", CLAMP},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate_bound(c.expression), c.expected) << c.expression;

    // 200-character worst cases: each operation is bounded, so these finish at once.
    std::string towers;
    while (towers.size() < 190) towers += "(9**9**9**9)*";
    // The 13-character term is repeated until the string reaches 190 characters, giving a product
    // of many towers. Each tower saturates at once, so the product is CLAMP.
    towers += "9";
    EXPECT_EQ(evaluate_bound(towers), CLAMP);
    // Each wrap squares the running product of 2**65000 terms. That leaves the exact range and
    // saturates to CLAMP rather than building an ever larger integer.
    std::string squares = "2**65000";
    while (squares.size() < 190) squares = "(" + squares + ")*(2**65000)";
    EXPECT_EQ(evaluate_bound(squares), CLAMP);
    // Floor division and multiplication by the same power alternate. Only the presence of a result
    // is checked, not its value.
    std::string divisions = "(3**41000)";
    while (divisions.size() < 190) divisions += "//(7**14000)*(7**14000)";
    EXPECT_TRUE(evaluate_bound(divisions).has_value());
}

// 200 levels of parentheses are accepted and 201 are not. Unclosed parentheses, long unary chains
// and long '**' chains must all return no value rather than crash.
TEST(EvaluateBound, DeepNestingIsAbsentNotACrash) {
    EXPECT_EQ(evaluate_bound(std::string(200, '(') + "1" + std::string(200, ')')), 1);
    EXPECT_EQ(evaluate_bound(std::string(201, '(') + "1" + std::string(201, ')')), std::nullopt);
    EXPECT_EQ(evaluate_bound(std::string(100000, '(')), std::nullopt);
    EXPECT_EQ(evaluate_bound(std::string(100000, '-') + "1"), std::nullopt);
    std::string chain;
    for (int i = 0; i < 50000; ++i) chain += "1**";
    EXPECT_EQ(evaluate_bound(chain + "1"), std::nullopt);
    std::string sum = "1";
    for (int i = 0; i < 50000; ++i) sum += "+1";  // long flat chains are fine
    // 50001 is the leading 1 plus fifty thousand '+1' terms; such a flat chain does not count
    // toward the nesting limit.
    EXPECT_EQ(evaluate_bound(sum), 50001);
}

// ---------------------------------------------------------------------------------------------
// Differential test against python3: the same expression through Python's own parser and
// operators, int() of the result, clamped like ours. Cases whose intermediate integers would
// leave our exact range are skipped by the script (Python would take ages on them anyway).


constexpr const char* PYTHON_ORACLE = R"PY(
import ast, operator, sys
LIMIT = 60000
CLAMP = 1 << 62
class Skip(Exception):
    pass
OPS = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul,
       ast.Div: operator.truediv, ast.FloorDiv: operator.floordiv, ast.Pow: operator.pow}
def ev(n):
    if isinstance(n, ast.Expression):
        return ev(n.body)
    if isinstance(n, ast.Constant) and type(n.value) is int:
        return n.value
    if isinstance(n, ast.UnaryOp) and isinstance(n.op, (ast.USub, ast.UAdd)):
        v = ev(n.operand)
        return -v if isinstance(n.op, ast.USub) else +v
    if isinstance(n, ast.BinOp) and type(n.op) in OPS:
        a = ev(n.left)
        b = ev(n.right)
        if isinstance(n.op, ast.Pow) and type(a) is int and type(b) is int and b > 0 and abs(a) >= 2:
            if (abs(a).bit_length() - 1) * b > LIMIT:
                raise Skip()
        r = OPS[type(n.op)](a, b)
        if type(r) is int and r.bit_length() > LIMIT:
            raise Skip()
        return r
    raise TypeError("not callable")
for line in sys.stdin:
    e = line.rstrip("\n")
    try:
        v = ev(ast.parse(e, mode="eval"))
        if isinstance(v, complex):
            raise TypeError("complex")
        print(max(-CLAMP, min(CLAMP, int(v))))
    except Skip:
        print("S")
    except Exception:
        print("A")
)PY";

// Makes two kinds of input. random_text draws 1 to 12 characters from the expression alphabet,
// mostly malformed text. expression builds grammatical trees of a given depth from literals (some
// invalid or wider than 53 bits), unary signs and binary operators.
class ExpressionGenerator {
  public:
    explicit ExpressionGenerator(unsigned seed) : rng_(seed) {}

    std::string random_text() {
        static const std::string alphabet = "0123456789()+-*/";
        std::string s;
        int n = pick(1, 12);
        for (int i = 0; i < n; ++i) s += alphabet[static_cast<std::size_t>(pick(0, 15))];
        return s;
    }

    // Every call at depth 0, and 30 percent of the others, yields a possibly signed atom.
    // Otherwise a binary operator is chosen, with '**', '*', '-' and '//' each listed twice.
    std::string expression(int depth) {
        int r = pick(0, 99);
        if (depth <= 0 || r < 30) return unary(atom(depth));
        static const char* ops[] = {"+", "-", "*", "/", "//", "**", "**", "*", "-", "//"};
        std::string op = ops[pick(0, 9)];
        std::string right = expression(depth - 1);
        // Two out of three exponents are replaced by a literal from 0 to 12, which keeps most
        // powers small enough for the script not to skip them.
        if (op == "**" && pick(0, 2) != 0) right = unary(small_literal());
        return expression(depth - 1) + op + right;
    }

  private:
    // Inclusive range; for example pick(0, 15) can index all 16 alphabet characters.
    int pick(int lo, int hi) {
        return static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1)) + lo;
    }

    std::string small_literal() { return std::to_string(pick(0, 12)); }

    // Weights out of 100: 50 small literals, 10 numbers up to 100000, 4 runs of zeros, 3 numbers
    // with a leading zero, 5 joined raw draws, 2 empty parentheses, and the rest a parenthesised
    // subexpression one level deeper.
    std::string atom(int depth) {
        int r = pick(0, 99);
        if (r < 50) return small_literal();
        if (r < 60) return std::to_string(pick(0, 100000));
        if (r < 64) return std::string(static_cast<std::size_t>(pick(1, 3)), '0');
        if (r < 67) return std::to_string(pick(1, 9)).insert(0, 1, '0');     // invalid literal
        if (r < 72) return std::to_string(rng_()) + std::to_string(rng_());  // > 53 bits
        if (r < 74) return "()";
        std::string inner = expression(depth - 1);
        inner.insert(0, 1, '(');
        inner += ')';
        return inner;
    }

    // Leaves 75 percent unchanged, adds one sign to 19 percent, and adds a two-sign prefix to the
    // rest.
    std::string unary(std::string e) {
        int r = pick(0, 99);
        if (r < 75) return e;
        if (r < 88) return "-" + e;
        if (r < 94) return "+" + e;
        std::string signs = pick(0, 1) != 0 ? "--" : "+-";
        return signs + e;
    }

    std::mt19937 rng_;
};

// The script prints S for a skipped case, A for a case with no value, or otherwise the clamped
// integer. S lines are not compared, and an A line must match std::nullopt.
TEST(EvaluateBound, AgreesWithPythonArithmetic) {
    std::string python = test::find_python3();
    if (python.empty()) GTEST_SKIP() << "python3 not found on PATH; differential test skipped";

    ExpressionGenerator gen(20240611u);
    std::vector<std::string> expressions;
    for (int i = 0; i < 1000; ++i) expressions.push_back(gen.random_text());
    // Tree depths cycle from 1 to 5.
    for (int i = 0; i < 3000; ++i) expressions.push_back(gen.expression(1 + i % 5));
    std::string input;
    for (const std::string& e : expressions) input += e + "\n";

    test::RunOptions options;
    options.stdin_text = input;
    options.timeout = std::chrono::milliseconds(120000);
    test::RunResult result = test::run_binary(python, {"-c", PYTHON_ORACLE}, options);
    ASSERT_EQ(result.status, 0) << result.err;

    std::istringstream lines(result.out);
    std::string line;
    std::size_t index = 0, compared = 0, valid = 0;
    while (std::getline(lines, line)) {
        // Stops at once if the script prints more lines than expressions were sent.
        ASSERT_LT(index, expressions.size());
        const std::string& e = expressions[index++];
        if (line == "S") continue;
        ++compared;
        Bound expected;
        if (line != "A") {
            expected = std::stoll(line);
            ++valid;
        }
        EXPECT_EQ(evaluate_bound(e), expected) << e;
    }
    // Every expression must have produced a line.
    EXPECT_EQ(index, expressions.size());
    // The generator must exercise both outcomes substantially.
    EXPECT_GT(compared, 3500u);
    EXPECT_GT(valid, 1000u);
}

}  // namespace
}  // namespace velmora
