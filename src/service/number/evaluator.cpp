/*
 * Evaluates one expression in two passes. A Tokenizer turns the text into tokens, storing each
 * literal's value in a table that NUMBER tokens index, and a recursive-descent Parser turns the
 * tokens into a postfix program of Op entries. Only after both succeed does a stack loop run the
 * program through the eval_value operations and turn the single remaining value into text.
 * SyntaxFailure and ArithmeticFailure are caught separately and become the result's status.
 */
#include "service/number/evaluator.hpp"

#include <vector>

#include "service/number/eval_value.hpp"
#include "service/number/number_text.hpp"

namespace velmora {

namespace {

// Nesting deeper than this is refused, as the reference tokenizer does; it also bounds the
// parser's recursion.
constexpr int MAX_PAREN_DEPTH = 200;
// Decimal integer literals are limited like decimal string conversions.
constexpr std::size_t MAX_LITERAL_DIGITS = 4300;

// Thrown by the tokenizer and the parser for any malformed input. It carries nothing, because the
// result reports only the status.
struct SyntaxFailure {};

enum class Tok { NUMBER, LPAREN, RPAREN, PLUS, MINUS, STAR, SLASH, DSLASH, PERCENT, DSTAR, END };

struct Token {
    Tok kind;
    std::size_t value = 0;  // index into the literal table for NUMBER
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Characters that may not directly follow a literal. Bytes of 0x80 and above count, so a number
// glued to a letter, an underscore or a non-ASCII byte is refused.
bool is_word_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

int digit_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // No base is above 99, so any other character ends a based literal's digits.
    return 99;
}

class Tokenizer {
  public:
    Tokenizer(std::string_view text, std::vector<EvalValue>& literals)
        : text_(text), literals_(literals) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        int depth = 0;
        std::size_t i = 0;
        const std::size_t n = text_.size();
        while (true) {
            while (i < n && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\f')) ++i;
            if (i >= n) break;
            char c = text_[i];
            // A dot starts a number only when a digit follows, so ".5" is a float and a lone "."
            // is refused.
            if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(text_[i + 1]))) {
                i = number(i, tokens);
                continue;
            }
            switch (c) {
                case '(':
                    // Counting depth here bounds the parser's recursion before the parser starts.
                    // A closing parenthesis without an opener fails at once.
                    if (++depth > MAX_PAREN_DEPTH) throw SyntaxFailure{};
                    tokens.push_back({Tok::LPAREN});
                    break;
                case ')':
                    if (--depth < 0) throw SyntaxFailure{};
                    tokens.push_back({Tok::RPAREN});
                    break;
                case '+':
                    tokens.push_back({Tok::PLUS});
                    break;
                case '-':
                    tokens.push_back({Tok::MINUS});
                    break;
                case '%':
                    tokens.push_back({Tok::PERCENT});
                    break;
                case '*':
                    // "**" and "//" are read greedily, so "2***3" becomes DSTAR then STAR and
                    // fails in the parser.
                    if (i + 1 < n && text_[i + 1] == '*') {
                        tokens.push_back({Tok::DSTAR});
                        ++i;
                    } else {
                        tokens.push_back({Tok::STAR});
                    }
                    break;
                case '/':
                    if (i + 1 < n && text_[i + 1] == '/') {
                        tokens.push_back({Tok::DSLASH});
                        ++i;
                    } else {
                        tokens.push_back({Tok::SLASH});
                    }
                    break;
                default:
                    throw SyntaxFailure{};
            }
            // Each case leaves i on the last character of its token, and this step moves past it.
            ++i;
        }
        // Refuses parentheses left unclosed at the end of the text.
        if (depth != 0) throw SyntaxFailure{};
        tokens.push_back({Tok::END});
        return tokens;
    }

  private:
    std::size_t number(std::size_t i, std::vector<Token>& tokens) {
        const std::size_t n = text_.size();
        std::size_t start = i;
        // Only a lowercase prefix is recognised: "0X1" reads "0" and then fails on the word
        // character X. "0b102" ends its digits at "2", a word character, so it is refused, and
        // "0x" with no digits is refused too.
        if (text_[i] == '0' && i + 1 < n &&
            (text_[i + 1] == 'x' || text_[i + 1] == 'o' || text_[i + 1] == 'b')) {
            int base = text_[i + 1] == 'x' ? 16 : (text_[i + 1] == 'o' ? 8 : 2);
            i += 2;
            std::size_t digits = i;
            while (i < n && digit_value(text_[i]) < base) ++i;
            if (i == digits || (i < n && is_word_char(text_[i]))) throw SyntaxFailure{};
            mpz_class v;
            // set_str gets only the digits, without the prefix.
            v.set_str(std::string(text_.substr(digits, i - digits)), base);
            add(std::move(v), tokens);
            return i;
        }
        while (i < n && is_digit(text_[i])) ++i;
        bool is_float = false;
        // A trailing dot is allowed, so "1." is a float. "1.2.3" and "1e5" fail at the check
        // below, because a dot or a letter follows.
        if (i < n && text_[i] == '.') {
            is_float = true;
            ++i;
            while (i < n && is_digit(text_[i])) ++i;
        }
        if (i < n && (is_word_char(text_[i]) || text_[i] == '.')) throw SyntaxFailure{};
        std::string_view literal = text_.substr(start, i - start);
        if (is_float) {
            add(parse_decimal_float(literal), tokens);
            return i;
        }
        // "007" is refused, while "0" and "000" are accepted because they contain no nonzero
        // digit.
        if (literal.size() > 1 && literal[0] == '0' &&
            literal.find_first_not_of('0') != std::string_view::npos) {
            throw SyntaxFailure{};  // leading zeros in a decimal integer
        }
        // The limit counts the literal's characters and applies to decimal integers only.
        if (literal.size() > MAX_LITERAL_DIGITS) throw SyntaxFailure{};
        add(mpz_class(std::string(literal), 10), tokens);
        return i;
    }

    // Literals are kept apart from the tokens so that Token stays small; each NUMBER token refers
    // to its value by index.
    void add(EvalValue v, std::vector<Token>& tokens) {
        literals_.push_back(std::move(v));
        tokens.push_back({Tok::NUMBER, literals_.size() - 1});
    }

    std::string_view text_;
    std::vector<EvalValue>& literals_;
};

// The program in postfix order: push a literal, negate the top, or combine the top two.
struct Op {
    // PUSH uses literal, BINARY uses binary, and NEG uses neither.
    enum Kind { PUSH, NEG, BINARY } kind;
    Tok binary = Tok::END;
    std::size_t literal = 0;
};

class Parser {
  public:
    explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    std::vector<Op> run() {
        expression();
        // Text left after a complete expression, as in "1 2", is refused. Empty text fails
        // earlier, because atom meets END.
        if (peek() != Tok::END) throw SyntaxFailure{};
        return std::move(code_);
    }

  private:
    Tok peek() const { return tokens_[pos_].kind; }

    // Precedence goes by levels: expression handles + and -, term handles * / // %, factor handles
    // unary minus, power handles **, and atom handles literals and parentheses. Each loop emits
    // its operator after both operands, so "1 - 2 - 3" is left-associative.
    void expression() {
        term();
        while (peek() == Tok::PLUS || peek() == Tok::MINUS) {
            Tok op = peek();
            ++pos_;
            term();
            code_.push_back({Op::BINARY, op});
        }
    }

    void term() {
        factor();
        while (peek() == Tok::STAR || peek() == Tok::SLASH || peek() == Tok::DSLASH ||
               peek() == Tok::PERCENT) {
            Tok op = peek();
            ++pos_;
            factor();
            code_.push_back({Op::BINARY, op});
        }
    }

    std::size_t minuses() {
        std::size_t count = 0;
        while (peek() == Tok::MINUS) {
            ++count;
            ++pos_;
        }
        return count;
    }

    void factor() {
        // Leading minuses bind more loosely than **: "-2 ** 2" emits PUSH 2, PUSH 2, **, NEG,
        // giving -4. A leading "+" is not taken here, so atom refuses it.
        std::size_t negations = minuses();
        power();
        for (std::size_t k = 0; k < negations; ++k) code_.push_back({Op::NEG});
    }

    // A chain a ** -b ** c is right-associative; it is emitted without recursion so that long
    // chains cannot exhaust the stack.
    void power() {
        atom();
        std::vector<std::size_t> negations;
        while (peek() == Tok::DSTAR) {
            ++pos_;
            negations.push_back(minuses());
            atom();
        }
        // Operators are emitted from the rightmost pair back to the first, each preceded by the
        // negations of its right operand. For "2 ** -3 ** 2" the code is PUSH 2, PUSH 3, PUSH 2,
        // **, NEG, **, which is 2 ** -(3 ** 2).
        for (std::size_t k = negations.size(); k-- > 0;) {
            for (std::size_t m = 0; m < negations[k]; ++m) code_.push_back({Op::NEG});
            code_.push_back({Op::BINARY, Tok::DSTAR});
        }
    }

    void atom() {
        if (peek() == Tok::NUMBER) {
            code_.push_back({Op::PUSH, Tok::END, tokens_[pos_].value});
            ++pos_;
            return;
        }
        if (peek() != Tok::LPAREN) throw SyntaxFailure{};
        ++pos_;
        expression();  // depth bounded by the tokenizer
        if (peek() != Tok::RPAREN) throw SyntaxFailure{};
        ++pos_;
    }

    const std::vector<Token>& tokens_;
    std::size_t pos_ = 0;
    std::vector<Op> code_;
};

EvalValue apply(Tok op, const EvalValue& a, const EvalValue& b) {
    switch (op) {
        case Tok::PLUS:
            return op_add(a, b);
        case Tok::MINUS:
            return op_sub(a, b);
        case Tok::STAR:
            return op_mul(a, b);
        case Tok::SLASH:
            return op_truediv(a, b);
        case Tok::DSLASH:
            return op_floordiv(a, b);
        case Tok::PERCENT:
            return op_mod(a, b);
        // Only DSTAR reaches the default, because the parser emits BINARY for no other remaining
        // token.
        default:
            return op_pow(a, b);
    }
}

}  // namespace

EvalResult evaluate_expression(std::string_view text) {
    EvalResult result;
    std::vector<EvalValue> literals;
    std::vector<Op> code;
    try {
        std::vector<Token> tokens = Tokenizer(text, literals).run();
        code = Parser(tokens).run();
    } catch (const SyntaxFailure&) {
        result.status = EvalResult::SYNTAX_FAILURE;
        return result;
    }
    try {
        std::vector<EvalValue> stack;
        for (const Op& op : code) {
            if (op.kind == Op::PUSH) {
                // Each literal is pushed exactly once, so its value can be moved out of the table.
                stack.push_back(std::move(literals[op.literal]));
            } else if (op.kind == Op::NEG) {
                stack.back() = op_neg(stack.back());
            } else {
                // The parser's postfix order guarantees two values on the stack here, with the
                // right operand on top.
                EvalValue b = std::move(stack.back());
                stack.pop_back();
                stack.back() = apply(op.binary, stack.back(), b);
            }
        }
        // A well-formed program leaves exactly one value. Converting it to text can still fail on
        // the digit limit.
        result.text = value_text(stack.back());
    } catch (const ArithmeticFailure& failure) {
        result.status = EvalResult::ARITHMETIC_FAILURE;
        result.kind = failure.kind;
        result.message = failure.message;
    }
    return result;
}

}  // namespace velmora
