#include "service/number/bound_expression.hpp"

#include <gmpxx.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "service/number/float_arith.hpp"
#include "service/number/int_float.hpp"

namespace velmora {

namespace {

// Exact integers are kept while they fit into this many bits; a larger result is only known by
// its sign ("huge"). 65536 bits keep every realistic expression exact while one multiplication
// or power stays in the microseconds, so no expression can hang.
constexpr unsigned long LIMIT_BITS = 1UL << 16;
// The tokenizer of the dialect refuses more than 200 nested parentheses; deeper unary or power
// chains fail there as well.
constexpr int MAX_PAREN_DEPTH = 200;
constexpr int MAX_NESTING = 1000;

/// Any reason for an absent bound: invalid syntax, division by zero, overflow, complex result.
struct Absent {};

// ---------------------------------------------------------------------------------------------
// Syntax

enum class Tok { NUM, PLUS, MINUS, STAR, SLASH, POW, FLOORDIV, LPAR, RPAR, END };

struct Token {
    Tok kind;
    std::string_view text;
};

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            std::size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            std::string_view digits = s.substr(i, j - i);
            // 0 may only lead a literal that is all zeros (007 is invalid, 000 is zero).
            if (digits.size() > 1 && digits[0] == '0' &&
                digits.find_first_not_of('0') != std::string_view::npos) {
                throw Absent{};
            }
            tokens.push_back({Tok::NUM, digits});
            i = j;
            continue;
        }
        bool twin = i + 1 < s.size() && s[i + 1] == c;
        switch (c) {
            case '+':
                tokens.push_back({Tok::PLUS, {}});
                break;
            case '-':
                tokens.push_back({Tok::MINUS, {}});
                break;
            case '*':
                tokens.push_back({twin ? Tok::POW : Tok::STAR, {}});
                break;
            case '/':
                tokens.push_back({twin ? Tok::FLOORDIV : Tok::SLASH, {}});
                break;
            case '(':
                tokens.push_back({Tok::LPAR, {}});
                break;
            case ')':
                tokens.push_back({Tok::RPAR, {}});
                break;
            default:
                throw Absent{};
        }
        i += (twin && (c == '*' || c == '/')) ? 2 : 1;
    }
    tokens.push_back({Tok::END, {}});
    return tokens;
}

// ---------------------------------------------------------------------------------------------
// Values

struct Value {
    enum Kind { INT, FLOAT, HUGE } kind = INT;
    mpz_class i;     // INT
    double d = 0.0;  // FLOAT
    int sign = 0;    // HUGE: +1 or -1

    static Value of_int(mpz_class v) {
        if (mpz_sizeinbase(v.get_mpz_t(), 2) > LIMIT_BITS) return huge(sgn(v));
        Value r;
        r.i = std::move(v);
        return r;
    }
    static Value of_float(double v) {
        Value r;
        r.kind = FLOAT;
        r.d = v;
        return r;
    }
    static Value huge(int s) {
        Value r;
        r.kind = HUGE;
        r.sign = s < 0 ? -1 : 1;
        return r;
    }
    int int_sign() const { return kind == HUGE ? sign : sgn(i); }
};

std::size_t bit_length(const mpz_class& v) { return mpz_sizeinbase(v.get_mpz_t(), 2); }

/// The value as a float, as the dialect converts it: correctly rounded, overflow is a failure.
double to_float(const Value& v) {
    switch (v.kind) {
        case Value::FLOAT:
            return v.d;
        case Value::INT:
            if (std::optional<double> d = int_to_double(v.i)) return *d;
            throw Absent{};
        case Value::HUGE:
            break;
    }
    throw Absent{};
}

/// Float power with the dialect's special cases: 0 to a negative power, a negative base with a
/// fractional exponent (a complex result) and an overflowing result fail; underflow is 0.
double float_pow(double iv, double iw) {
    PowerFailure failure = PowerFailure::NONE;
    double result = float_power(iv, iw, failure);
    if (failure != PowerFailure::NONE) throw Absent{};
    return result;
}

/// Floor division of floats, rounded like the dialect's divmod.
double float_floordiv(double vx, double wx) {
    if (wx == 0.0) throw Absent{};
    double floordiv = 0.0, mod = 0.0;
    float_div_mod(vx, wx, floordiv, mod);
    return floordiv;
}

Value negate(Value v) {
    switch (v.kind) {
        case Value::INT:
            v.i = -v.i;
            break;
        case Value::FLOAT:
            v.d = -v.d;
            break;
        case Value::HUGE:
            v.sign = -v.sign;
            break;
    }
    return v;
}

bool any_float(const Value& a, const Value& b) {
    return a.kind == Value::FLOAT || b.kind == Value::FLOAT;
}

// With a float operand the other one is converted to float, which fails for a huge integer.

Value add(const Value& a, const Value& b) {
    if (any_float(a, b)) return Value::of_float(to_float(a) + to_float(b));
    if (a.kind == Value::INT && b.kind == Value::INT) return Value::of_int(a.i + b.i);
    if (a.kind == Value::HUGE && b.kind == Value::HUGE) {
        if (a.sign != b.sign) throw Absent{};  // undetermined
        return a;
    }
    return a.kind == Value::HUGE ? a : b;
}

Value multiply(const Value& a, const Value& b) {
    if (any_float(a, b)) return Value::of_float(to_float(a) * to_float(b));
    if (a.kind == Value::INT && b.kind == Value::INT) return Value::of_int(a.i * b.i);
    int s = a.int_sign() * b.int_sign();
    if (s == 0) return Value::of_int(0);
    return Value::huge(s);
}

Value true_div(const Value& a, const Value& b) {
    if (any_float(a, b)) {
        double x = to_float(a), y = to_float(b);
        if (y == 0.0) throw Absent{};
        return Value::of_float(x / y);
    }
    if (b.int_sign() == 0) throw Absent{};
    if (a.kind == Value::INT && b.kind == Value::INT) {
        if (std::optional<double> q = int_true_divide(a.i, b.i)) return Value::of_float(*q);
        throw Absent{};
    }
    // A huge dividend gives a quotient beyond the float range; a huge divisor one that
    // underflows to zero; two huge operands an undetermined one.
    if (b.kind == Value::HUGE && a.kind == Value::INT) {
        return Value::of_float(a.int_sign() * b.sign < 0 ? -0.0 : 0.0);
    }
    throw Absent{};
}

Value floor_div(const Value& a, const Value& b) {
    if (any_float(a, b)) return Value::of_float(float_floordiv(to_float(a), to_float(b)));
    if (b.int_sign() == 0) throw Absent{};
    if (a.kind == Value::INT && b.kind == Value::INT) {
        mpz_class q;
        mpz_fdiv_q(q.get_mpz_t(), a.i.get_mpz_t(), b.i.get_mpz_t());
        return Value::of_int(q);
    }
    if (a.kind == Value::HUGE && b.kind == Value::HUGE) throw Absent{};
    if (a.kind == Value::HUGE) return Value::huge(a.sign * b.int_sign());
    // A small value divided by a huge one: 0, or -1 when the signs differ.
    int s = a.int_sign() * b.sign;
    return Value::of_int(s < 0 ? -1 : 0);
}

Value int_power(const mpz_class& base, const mpz_class& exponent) {
    // exponent >= 0
    if (sgn(exponent) == 0) return Value::of_int(1);
    bool odd = mpz_odd_p(exponent.get_mpz_t()) != 0;
    if (sgn(base) == 0) return Value::of_int(0);
    if (base == 1) return Value::of_int(1);
    if (base == -1) return Value::of_int(odd ? -1 : 1);
    int s = (sgn(base) < 0 && odd) ? -1 : 1;
    // |base| >= 2^(bits-1), so the result has at least (bits-1)*exponent + 1 bits.
    mpz_class low_bits = mpz_class(static_cast<unsigned long>(bit_length(base) - 1)) * exponent;
    if (low_bits >= LIMIT_BITS) return Value::huge(s);
    mpz_class result;
    mpz_pow_ui(result.get_mpz_t(), base.get_mpz_t(), exponent.get_ui());
    return Value::of_int(result);
}

Value power(const Value& a, const Value& b) {
    if (any_float(a, b)) return Value::of_float(float_pow(to_float(a), to_float(b)));
    if (b.int_sign() < 0) {
        // A negative integer exponent means float arithmetic.
        return Value::of_float(float_pow(to_float(a), to_float(b)));
    }
    if (a.kind == Value::INT && b.kind == Value::INT) return int_power(a.i, b.i);
    if (a.kind == Value::HUGE) {
        if (b.kind == Value::INT) {
            if (sgn(b.i) == 0) return Value::of_int(1);
            bool odd = mpz_odd_p(b.i.get_mpz_t()) != 0;
            return Value::huge(a.sign < 0 && odd ? -1 : 1);
        }
        if (a.sign > 0) return Value::huge(1);
        throw Absent{};  // sign depends on the unknown parity of the exponent
    }
    // A small base to a huge positive exponent.
    if (sgn(a.i) == 0) return Value::of_int(0);
    if (a.i == 1) return Value::of_int(1);
    if (sgn(a.i) > 0) return Value::huge(1);
    throw Absent{};
}

// Recursive descent that evaluates as it goes, loosest binding first:
//   expr   := term (("+" | "-") term)*
//   term   := factor (("*" | "/" | "//") factor)*
//   factor := ("+" | "-") factor | power
//   power  := atom ["**" factor]
//   atom   := NUMBER | "(" expr ")"
// Left-associative chains are loops, so only parentheses, signs and powers nest, and their depth
// is limited.
class Evaluator {
  public:
    explicit Evaluator(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Value run() {
        Value v = expr();
        if (peek() != Tok::END) throw Absent{};
        return v;
    }

  private:
    Tok peek() const { return tokens_[pos_].kind; }
    const Token& next() { return tokens_[pos_++]; }

    void enter() {
        if (++nesting_ > MAX_NESTING) throw Absent{};
    }

    Value expr() {
        Value left = term();
        while (peek() == Tok::PLUS || peek() == Tok::MINUS) {
            bool plus = next().kind == Tok::PLUS;
            Value right = term();
            left = add(left, plus ? right : negate(std::move(right)));
        }
        return left;
    }

    Value term() {
        Value left = factor();
        for (;;) {
            Tok op = peek();
            if (op != Tok::STAR && op != Tok::SLASH && op != Tok::FLOORDIV) return left;
            ++pos_;
            Value right = factor();
            if (op == Tok::STAR) {
                left = multiply(left, right);
            } else if (op == Tok::SLASH) {
                left = true_div(left, right);
            } else {
                left = floor_div(left, right);
            }
        }
    }

    Value factor() {
        // A run of signs collapses to its parity: "+" is the identity and two negations cancel
        // exactly, for integers and floats alike.
        bool negative = false;
        int depth = nesting_;
        while (peek() == Tok::PLUS || peek() == Tok::MINUS) {
            if (next().kind == Tok::MINUS) negative = !negative;
            enter();
        }
        Value p = power_expr();
        nesting_ = depth;
        return negative ? negate(std::move(p)) : p;
    }

    Value power_expr() {
        Value base = atom();
        if (peek() != Tok::POW) return base;
        ++pos_;
        enter();
        Value exponent = factor();
        --nesting_;
        return power(base, exponent);
    }

    Value atom() {
        const Token& t = next();
        if (t.kind == Tok::NUM) return Value::of_int(mpz_class(std::string(t.text), 10));
        if (t.kind != Tok::LPAR) throw Absent{};
        if (++paren_depth_ > MAX_PAREN_DEPTH) throw Absent{};
        enter();
        Value inner = expr();
        if (next().kind != Tok::RPAR) throw Absent{};
        --paren_depth_;
        --nesting_;
        return inner;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int paren_depth_ = 0;
    int nesting_ = 0;
};

long long clamp_to_bound(const Value& v) {
    switch (v.kind) {
        case Value::HUGE:
            return v.sign < 0 ? -BOUND_CLAMP : BOUND_CLAMP;
        case Value::INT:
            if (v.i >= static_cast<long>(BOUND_CLAMP)) return BOUND_CLAMP;
            if (v.i <= -static_cast<long>(BOUND_CLAMP)) return -BOUND_CLAMP;
            return v.i.get_si();
        case Value::FLOAT:
            break;
    }
    if (!std::isfinite(v.d)) throw Absent{};
    double t = std::trunc(v.d);
    if (t >= static_cast<double>(BOUND_CLAMP)) return BOUND_CLAMP;
    if (t <= -static_cast<double>(BOUND_CLAMP)) return -BOUND_CLAMP;
    return static_cast<long long>(t);
}

}  // namespace

Bound evaluate_bound(std::string_view expression) {
    if (expression.empty()) return std::nullopt;
    try {
        return clamp_to_bound(Evaluator(tokenize(expression)).run());
    } catch (const Absent&) {
        return std::nullopt;
    }
}

}  // namespace velmora
