/*
 * Turns a query of the form `lambda NAME: expression` into a tree of SyntaxNode values by
 * recursive descent over the lexer's tokens. Each private method parses one precedence level and
 * calls the next tighter one: conditional, or, and, not, comparison chains, + and -, *, unary
 * minus, postfix indexing, slicing and method calls, then atoms. Methods and functions are
 * resolved and their argument counts checked while parsing, so the tree holds only known calls.
 * Nesting guards every recursive entry point against the depth limit, and peek is the single place
 * where the lexer's ERROR token turns into a syntax error.
 */
#include "service/function_language/function_parser.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>

#include "service/function_language/function_lexer.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

using Node = SyntaxNode;
using NodePtr = std::unique_ptr<SyntaxNode>;

NodePtr make(Node::Kind kind) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    return node;
}

// A null b adds no operand, giving the one-operand form used by NOT, NEGATE and a bare CALL or
// COMPARE.
NodePtr make(Node::Kind kind, NodePtr a, NodePtr b = nullptr) {
    NodePtr node = make(kind);
    node->operands.push_back(std::move(a));
    if (b) node->operands.push_back(std::move(b));
    return node;
}

NodePtr make_literal(Value value) {
    NodePtr node = make(Node::Kind::LITERAL);
    node->literal = std::move(value);
    return node;
}

class Parser {
  public:
    Parser(std::u32string_view query, const FunctionLimits& limits)
        : query_(query), limits_(limits), tokens_(tokenize_function(query)) {}

    NodePtr function() {
        // At least four tokens are needed: lambda, the parameter, ":" and then a body or END.
        if (tokens_.size() < 4 || !tokens_[0].is_keyword(U"lambda") ||
            tokens_[1].kind != Token::Kind::NAME || !tokens_[2].is_operator(U":")) {
            throw FunctionError("not a function");
        }
        parameter_ = tokens_[1].text;
        // Parsing starts at the first token after ":".
        pos_ = 3;
        NodePtr body = expression();
        if (peek().kind != Token::Kind::END) unexpected();
        return body;
    }

  private:
    /// Counts the nesting of sub-expressions (in parentheses, brackets and argument lists,
    /// operands of unary operators, the branch after "else"), which also bounds the parser's
    /// recursion. A level opens after the token that opens it, whose column a failure names.
    class Nesting {
      public:
        explicit Nesting(Parser& parser) : parser_(parser) {
            // The column named is that of the token just consumed that opens the level, such as
            // "(" or "not".
            if (++parser_.depth_ > parser_.limits_.nesting) {
                parser_.fail(parser_.tokens_[parser_.pos_ - 1].column,
                             "nesting deeper than " + std::to_string(parser_.limits_.nesting));
            }
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& parser_;
    };

    [[noreturn]] void fail(std::size_t column, const std::string& what) const {
        throw FunctionError("syntax error at column " + std::to_string(column) + ": " + what);
    }

    /// The token `ahead` places on; a token the lexer could not read fails here.
    const Token& peek(std::size_t ahead = 0) const {
        // Positions past the end clamp to the last token, which is END or the ERROR token where
        // reading stopped, so lookahead never runs off the vector.
        const Token& token = tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
        if (token.kind == Token::Kind::ERROR) fail(token.column, token.error);
        return token;
    }

    const Token& advance() {
        const Token& token = peek();
        // The position never moves past the last token, so repeated peeks at the end keep seeing
        // END or ERROR.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }

    [[noreturn]] void unexpected() const {
        const Token& token = peek();
        if (token.kind == Token::Kind::END) fail(token.column, "unexpected end of query");
        // Columns count from 1, so the token's own spelling is cut from the query rather than
        // taken from its text, which for a text literal holds the decoded content.
        std::u32string_view spelling = query_.substr(token.column - 1, token.length);
        fail(token.column, "unexpected " + quoted_form(to_utf8(spelling)));
    }

    void expect_operator(std::u32string_view op) {
        if (!peek().is_operator(op)) {
            const Token& token = peek();
            if (token.kind == Token::Kind::END) {
                fail(token.column, "expected '" + to_utf8(op) + "' before the end of query");
            }
            fail(token.column, "expected '" + to_utf8(op) + "'");
        }
        advance();
    }

    NodePtr expression() {
        // Every expression is a nesting level, including the body at level 0 and each argument,
        // index and parenthesised part.
        Nesting nesting(*this);
        NodePtr value = disjunction();
        if (!peek().is_keyword(U"if")) return value;
        advance();
        // The condition is parsed one level tighter, so a conditional inside it needs parentheses.
        NodePtr condition = disjunction();
        if (!peek().is_keyword(U"else")) fail(peek().column, "expected 'else'");
        advance();
        // The branch after else recurses into expression, so "a if p else b if q else c" nests to
        // the right.
        NodePtr otherwise = expression();
        // Operands are ordered condition, value when true, value otherwise, though the source
        // reads value first.
        NodePtr node = make(Node::Kind::CONDITIONAL, std::move(condition), std::move(value));
        node->operands.push_back(std::move(otherwise));
        return node;
    }

    NodePtr disjunction() {
        NodePtr left = conjunction();
        while (peek().is_keyword(U"or")) {
            advance();
            left = make(Node::Kind::OR, std::move(left), conjunction());
        }
        return left;
    }

    NodePtr conjunction() {
        NodePtr left = negation();
        while (peek().is_keyword(U"and")) {
            advance();
            left = make(Node::Kind::AND, std::move(left), negation());
        }
        return left;
    }

    NodePtr negation() {
        if (!peek().is_keyword(U"not")) return comparison();
        advance();
        // Each "not" opens a level, so a long run of "not" is bounded by the nesting limit.
        Nesting nesting(*this);
        return make(Node::Kind::NOT, negation());
    }

    std::optional<Node::Comparison> comparison_operator() {
        static const std::pair<std::u32string_view, Node::Comparison> operators[] = {
            {U"==", Node::Comparison::EQUAL},  {U"!=", Node::Comparison::NOT_EQUAL},
            {U"<", Node::Comparison::LESS},    {U"<=", Node::Comparison::LESS_EQUAL},
            {U">", Node::Comparison::GREATER}, {U">=", Node::Comparison::GREATER_EQUAL},
        };
        const Token& token = peek();
        // Operator tokens match exactly, so "<" in the table never takes the place of "<=".
        for (const auto& [spelling, comparison] : operators) {
            if (token.is_operator(spelling)) {
                advance();
                return comparison;
            }
        }
        if (token.is_keyword(U"in")) {
            advance();
            return Node::Comparison::IN;
        }
        // "not" followed by "in" is one operator here; a "not" that starts an operand was already
        // consumed by negation.
        if (token.is_keyword(U"not") && peek(1).is_keyword(U"in")) {
            advance();
            advance();
            return Node::Comparison::NOT_IN;
        }
        return std::nullopt;
    }

    NodePtr comparison() {
        NodePtr first = sum();
        std::optional<Node::Comparison> op = comparison_operator();
        if (!op) return first;
        // A chain keeps n + 1 operands and n comparisons: "a < b <= c" gives operands a, b, c and
        // comparisons LESS, LESS_EQUAL.
        NodePtr chain = make(Node::Kind::COMPARE, std::move(first));
        while (op) {
            chain->comparisons.push_back(*op);
            chain->operands.push_back(sum());
            op = comparison_operator();
        }
        return chain;
    }

    NodePtr sum() {
        NodePtr left = term();
        for (;;) {
            if (peek().is_operator(U"+")) {
                advance();
                // Building each node from the previous left makes the operators left-associative:
                // "a - b - c" is (a - b) - c.
                left = make(Node::Kind::ADD, std::move(left), term());
            } else if (peek().is_operator(U"-")) {
                advance();
                left = make(Node::Kind::SUBTRACT, std::move(left), term());
            } else {
                return left;
            }
        }
    }

    NodePtr term() {
        NodePtr left = unary();
        while (peek().is_operator(U"*")) {
            advance();
            left = make(Node::Kind::MULTIPLY, std::move(left), unary());
        }
        return left;
    }

    NodePtr unary() {
        if (!peek().is_operator(U"-")) return postfix();
        advance();
        Nesting nesting(*this);
        // -9223372036854775808 is a literal of its own: its digits alone do not fit.
        const Token& next = peek();
        // 2^63 is out of range as a positive literal, so after a minus it becomes LLONG_MIN
        // directly. When "[" or "." follows, the postfix binds to the number first, so it is left
        // to atom, which rejects it.
        if (next.kind == Token::Kind::INTEGER && !next.too_large && next.integer == 1ULL << 63 &&
            !peek(1).is_operator(U"[") && !peek(1).is_operator(U".")) {
            advance();
            return make_literal(Value::of_integer(LLONG_MIN));
        }
        // Recursing into unary lets "- -x" nest, each minus opening a level.
        return make(Node::Kind::NEGATE, unary());
    }

    NodePtr postfix() {
        NodePtr node = atom();
        for (;;) {
            if (peek().is_operator(U"[")) {
                advance();
                node = subscript(std::move(node));
            } else if (peek().is_operator(U".")) {
                advance();
                node = method_call(std::move(node));
            } else {
                return node;
            }
        }
    }

    NodePtr subscript(NodePtr text) {
        NodePtr start;
        // Handles x[i], x[a:], x[:b], x[a:b] and the three-part forms.
        if (!peek().is_operator(U":")) {
            start = expression();
            if (!peek().is_operator(U":")) {
                expect_operator(U"]");
                return make(Node::Kind::INDEX, std::move(text), std::move(start));
            }
        }
        expect_operator(U":");
        NodePtr node = make(Node::Kind::SLICE, std::move(text));
        // A SLICE always has four operands, text, start, stop and step, with null for each one
        // left out.
        node->operands.push_back(std::move(start));
        NodePtr stop, step;
        if (!peek().is_operator(U":") && !peek().is_operator(U"]")) stop = expression();
        if (peek().is_operator(U":")) {
            advance();
            if (!peek().is_operator(U"]")) step = expression();
        }
        expect_operator(U"]");
        node->operands.push_back(std::move(stop));
        node->operands.push_back(std::move(step));
        return node;
    }

    NodePtr method_call(NodePtr receiver) {
        const Token& name = peek();
        // Keyword tokens are accepted as method names as well as plain names.
        if (name.kind != Token::Kind::NAME && name.kind != Token::Kind::KEYWORD) {
            fail(name.column, "expected a method name");
        }
        const MethodSignature* signature = find_method(name.text, false);
        // An unknown method fails without a column.
        if (signature == nullptr) throw FunctionError("unknown method '" + to_utf8(name.text) + "'");
        advance();
        NodePtr node = make(Node::Kind::CALL, std::move(receiver));
        node->method = signature;
        arguments(*node);
        return node;
    }

    /// "(" arguments ")", their number checked against the method's.
    void arguments(Node& call) {
        expect_operator(U"(");
        if (!peek().is_operator(U")")) {
            call.operands.push_back(expression());
            while (peek().is_operator(U",")) {
                advance();
                call.operands.push_back(expression());
            }
        }
        expect_operator(U")");
        // Operand 0 is the receiver, or null for a function call, so it is not counted as an
        // argument.
        int count = static_cast<int>(call.operands.size()) - 1;
        if (count < call.method->min_args || count > call.method->max_args) {
            throw FunctionError(arity_message(*call.method));
        }
    }

    NodePtr atom() {
        const Token& token = peek();
        switch (token.kind) {
            case Token::Kind::INTEGER:
                // Literals above LLONG_MAX fail here; the one exception, 2^63 after a minus, is
                // caught in unary before reaching atom.
                if (token.too_large || token.integer > static_cast<unsigned long long>(LLONG_MAX)) {
                    fail_integer_range();
                }
                advance();
                return make_literal(Value::of_integer(static_cast<long long>(token.integer)));
            case Token::Kind::TEXT: {
                // The node is built before advancing, while the token is still the current one.
                NodePtr node = make_literal(Value::of_text(token.text));
                advance();
                return node;
            }
            case Token::Kind::KEYWORD:
                if (token.text == U"true" || token.text == U"false") {
                    bool truth = token.text == U"true";
                    advance();
                    return make_literal(Value::of_truth(truth));
                }
                break;
            case Token::Kind::NAME:
                return name();
            case Token::Kind::OPERATOR:
                if (token.is_operator(U"(")) {
                    advance();
                    // Parentheses add no node; the inner expression opens its own nesting level.
                    NodePtr inner = expression();
                    expect_operator(U")");
                    return inner;
                }
                break;
            default:
                break;
        }
        // Keywords other than true and false, operators other than "(", and END all fail as
        // unexpected tokens.
        unexpected();
    }

    NodePtr name() {
        const Token& token = peek();
        const MethodSignature* function = find_method(token.text, true);
        // A function name followed by "(" is a call even when the parameter has that name, so in
        // `lambda len: len(len)` the outer len is the function and the inner one is the parameter.
        if (function != nullptr && peek(1).is_operator(U"(")) {
            advance();
            NodePtr node = make(Node::Kind::CALL);
            node->operands.push_back(nullptr);
            node->method = function;
            arguments(*node);
            return node;
        }
        if (token.text == parameter_) {
            advance();
            return make(Node::Kind::PARAMETER);
        }
        if (function != nullptr) {
            // The column is that of the token where "(" was expected.
            fail(peek(1).column, "expected '(' after '" + to_utf8(token.text) + "'");
        }
        throw FunctionError("unknown name '" + to_utf8(token.text) + "'");
    }

    std::u32string_view query_;
    const FunctionLimits& limits_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    // Starting at -1 makes the first Nesting, around the body, level 0.
    int depth_ = -1;  // the function's body is level 0
    std::u32string parameter_;
};

}  // namespace

std::unique_ptr<SyntaxNode> parse_function(std::u32string_view query,
                                           const FunctionLimits& limits) {
    // The length is checked before tokenizing, and the error names the first column past the
    // limit.
    if (query.size() > limits.query_length) {
        throw FunctionError("syntax error at column " + std::to_string(limits.query_length + 1) +
                            ": query longer than " + std::to_string(limits.query_length) +
                            " characters");
    }
    return Parser(query, limits).function();
}

}  // namespace velmora
