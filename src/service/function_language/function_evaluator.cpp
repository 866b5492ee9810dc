/*
 * Evaluates a syntax tree by recursion, with Evaluator::eval dispatching on each node's kind to a
 * helper that checks operand types and reports mismatches through fail_operand or fail_operands.
 * Integer arithmetic is checked for 64-bit overflow. Join, repeat and strided slices reserve their
 * length from the evaluation's budget before building new text, while empty results, indexing and
 * unit-step slices do not. Method calls evaluate the receiver and then the arguments, from left to
 * right, and then hand them with the shared Evaluation to call_method.
 */
#include "service/function_language/function_evaluator.hpp"

#include <climits>
#include <string>
#include <vector>

#include "domain/arguments.hpp"
#include "domain/content_buffer.hpp"

namespace velmora {

namespace {

using Node = SyntaxNode;
using Type = Value::Type;

// Holds references to the parameter and the evaluation, so both must outlive the evaluator.
class Evaluator {
  public:
    Evaluator(const Value& parameter, Evaluation& evaluation)
        : parameter_(parameter), ev_(evaluation) {}

    Value eval(const Node& node) {
        switch (node.kind) {
            case Node::Kind::LITERAL:
                return node.literal;
            case Node::Kind::PARAMETER:
                return parameter_;
            case Node::Kind::CONDITIONAL:
                return conditional(node);
            case Node::Kind::OR:
            case Node::Kind::AND:
                return logical(node);
            case Node::Kind::NOT: {
                Value v = eval(*node.operands[0]);
                // `not` accepts only a truth value, so `not 0` is an error and not true.
                if (v.type != Type::TRUTH) fail_operand("not", v.type);
                return Value::of_truth(!v.truth);
            }
            case Node::Kind::COMPARE:
                return compare_chain(node);
            case Node::Kind::ADD:
                return add(eval(*node.operands[0]), eval(*node.operands[1]));
            case Node::Kind::SUBTRACT:
                return subtract(eval(*node.operands[0]), eval(*node.operands[1]));
            case Node::Kind::MULTIPLY:
                return multiply(eval(*node.operands[0]), eval(*node.operands[1]));
            case Node::Kind::NEGATE:
                return negate(eval(*node.operands[0]));
            case Node::Kind::INDEX:
                return index(eval(*node.operands[0]), eval(*node.operands[1]));
            case Node::Kind::SLICE:
                return slice(node);
            case Node::Kind::CALL:
                return call(node);
        }
        // Reached only when the kind is none of the listed ones.
        throw FunctionError("unsupported expression");
    }

  private:
    Value conditional(const Node& node) {
        Value condition = eval(*node.operands[0]);
        if (condition.type != Type::TRUTH) fail_operand("if", condition.type);
        // Only the branch that is chosen gets evaluated: operand 1 when the condition is true,
        // operand 2 when it is false.
        return eval(*node.operands[condition.truth ? 1 : 2]);
    }

    /// `or` and `and` take truth values; the right operand is evaluated only when the left one
    /// does not decide, so `len(x) > 0 and x[0] == 'a'` is safe on an empty line.
    Value logical(const Node& node) {
        bool is_or = node.kind == Node::Kind::OR;
        const char* op = is_or ? "or" : "and";
        Value left = eval(*node.operands[0]);
        // A non-truth left operand does not return here. The right operand is then still evaluated
        // before the type error, so `1 or x[9]` may fail on the index first.
        if (left.type == Type::TRUTH && left.truth == is_or) return left;
        Value right = eval(*node.operands[1]);
        if (left.type != Type::TRUTH || right.type != Type::TRUTH) {
            fail_operands(op, left.type, right.type);
        }
        return right;
    }

    // NOT_IN breaks out of the switch to the final return, so every path returns a name.
    static const char* comparison_name(Node::Comparison c) {
        switch (c) {
            case Node::Comparison::EQUAL:
                return "==";
            case Node::Comparison::NOT_EQUAL:
                return "!=";
            case Node::Comparison::LESS:
                return "<";
            case Node::Comparison::LESS_EQUAL:
                return "<=";
            case Node::Comparison::GREATER:
                return ">";
            case Node::Comparison::GREATER_EQUAL:
                return ">=";
            case Node::Comparison::IN:
                return "in";
            case Node::Comparison::NOT_IN:
                break;
        }
        return "not in";
    }

    static bool compare(Node::Comparison c, const Value& a, const Value& b) {
        if (c == Node::Comparison::IN || c == Node::Comparison::NOT_IN) {
            if (a.type != Type::TEXT || b.type != Type::TEXT) {
                fail_operands(comparison_name(c), a.type, b.type);
            }
            // `a in b` asks whether b contains a. For example, 'b' in 'abc' calls
            // text_contains("abc", "b").
            return text_contains(b.text, a.text) == (c == Node::Comparison::IN);
        }
        // No type mixing is allowed: `1 == '1'` is an error and not false.
        if (a.type != b.type) fail_operands(comparison_name(c), a.type, b.type);
        int order = 0;
        if (a.type == Type::TEXT) {
            // Compares code point by code point, so 'B' < 'a'.
            order = a.text.compare(b.text);
        } else if (a.type == Type::INTEGER) {
            // Yields -1, 0 or 1 without subtracting, which could overflow.
            order = (a.integer > b.integer) - (a.integer < b.integer);
        } else {
            // false orders before true.
            order = static_cast<int>(a.truth) - static_cast<int>(b.truth);
        }
        switch (c) {
            case Node::Comparison::EQUAL:
                return order == 0;
            case Node::Comparison::NOT_EQUAL:
                return order != 0;
            case Node::Comparison::LESS:
                return order < 0;
            case Node::Comparison::LESS_EQUAL:
                return order <= 0;
            case Node::Comparison::GREATER:
                return order > 0;
            // Only GREATER_EQUAL is left here, because IN and NOT_IN returned above.
            default:
                return order >= 0;
        }
    }

    /// `a < b < c` means `a < b and b < c`, each operand evaluated at most once.
    Value compare_chain(const Node& node) {
        Value left = eval(*node.operands[0]);
        for (std::size_t i = 0; i < node.comparisons.size(); ++i) {
            // For `1 < 3 < 2`, 1 < 3 holds, so left becomes 3 and 3 < 2 fails. Any later operands
            // are not evaluated.
            Value right = eval(*node.operands[i + 1]);
            if (!compare(node.comparisons[i], left, right)) return Value::of_truth(false);
            left = std::move(right);
        }
        return Value::of_truth(true);
    }

    Value add(const Value& a, const Value& b) {
        if (a.type == Type::INTEGER && b.type == Type::INTEGER) {
            long long sum;
            if (__builtin_add_overflow(a.integer, b.integer, &sum)) fail_integer_range();
            return Value::of_integer(sum);
        }
        if (a.type != Type::TEXT || b.type != Type::TEXT) fail_operands("+", a.type, b.type);
        // An empty side returns the other side unchanged, with no budget charged.
        if (b.text.empty()) return a;
        if (a.text.empty()) return b;
        if (b.text.size() > ev_.budget.available()) fail_result_too_long();
        // The budget is charged for the full joined length.
        ev_.budget.reserve(a.text.size() + b.text.size());
        std::u32string joined;
        joined.reserve(a.text.size() + b.text.size());
        joined.append(a.text);
        joined.append(b.text);
        return Value::of_text(std::move(joined));
    }

    static Value subtract(const Value& a, const Value& b) {
        if (a.type != Type::INTEGER || b.type != Type::INTEGER) fail_operands("-", a.type, b.type);
        long long difference;
        if (__builtin_sub_overflow(a.integer, b.integer, &difference)) fail_integer_range();
        return Value::of_integer(difference);
    }

    Value multiply(const Value& a, const Value& b) {
        if (a.type == Type::INTEGER && b.type == Type::INTEGER) {
            long long product;
            if (__builtin_mul_overflow(a.integer, b.integer, &product)) fail_integer_range();
            return Value::of_integer(product);
        }
        if (a.type == Type::TEXT && b.type == Type::INTEGER) return repeat(a, b.integer);
        if (a.type == Type::INTEGER && b.type == Type::TEXT) return repeat(b, a.integer);
        fail_operands("*", a.type, b.type);
    }

    /// The length is checked before anything is built, so `x * 99999999999` fails at once.
    Value repeat(const Value& text, long long times) {
        // A count of zero or less, or an empty text, gives an empty view and needs no budget.
        if (times <= 0 || text.text.empty()) return Value::of_view(std::u32string_view(), nullptr);
        if (times == 1) return text;
        std::size_t available = ev_.budget.available();
        // Dividing avoids overflow in size * times. For example, with a size of 3 and 10
        // available, 10 / 3 = 3, so times 4 fails and times 3 gives a length of 9.
        if (static_cast<unsigned long long>(times) > available / text.text.size()) {
            fail_result_too_long();
        }
        std::size_t length = text.text.size() * static_cast<std::size_t>(times);
        ev_.budget.reserve(length);
        std::u32string out;
        out.reserve(length);
        for (long long i = 0; i < times; ++i) out.append(text.text);
        return Value::of_text(std::move(out));
    }

    static Value negate(const Value& v) {
        if (v.type != Type::INTEGER) fail_operand("-", v.type);
        // -LLONG_MIN does not fit in 64 bits.
        if (v.integer == LLONG_MIN) fail_integer_range();
        return Value::of_integer(-v.integer);
    }

    static Value index(const Value& text, const Value& at) {
        if (text.type != Type::TEXT || at.type != Type::INTEGER) {
            fail_operands("[]", text.type, at.type);
        }
        long long length = static_cast<long long>(text.text.size());
        // A negative index counts from the end. With a length of 5, -1 becomes 4, while -6 becomes
        // -1 and is out of range.
        long long i = at.integer < 0 ? at.integer + length : at.integer;
        if (i < 0 || i >= length) throw FunctionError("index out of range");
        return text.part(text.text.substr(static_cast<std::size_t>(i), 1));
    }

    Value slice(const Node& node) {
        Value text = eval(*node.operands[0]);
        // Operands 1 to 3 are start, stop and step, each null when omitted, and they fill `bounds`
        // in that order.
        Slice bounds;
        for (std::size_t i = 0; i < 3; ++i) {
            if (!node.operands[i + 1]) continue;
            Value bound = eval(*node.operands[i + 1]);
            if (text.type != Type::TEXT || bound.type != Type::INTEGER) {
                fail_operands("[:]", text.type, bound.type);
            }
            bounds[i] = bound.integer;
        }
        // This catches a non-text value sliced with no bounds at all, which the loop never
        // checked.
        if (text.type != Type::TEXT) fail_operand("[:]", text.type);
        // A step of zero is rejected before slice_span sees it.
        if (bounds[2] && *bounds[2] == 0) throw FunctionError("slice step cannot be zero");
        SliceSpan span = slice_span(static_cast<long long>(text.text.size()), bounds);
        if (span.count == 0) return Value::of_view(std::u32string_view(), nullptr);
        // A step of 1 is a contiguous run, taken as a part of the text with no budget charge.
        if (span.step == 1) {
            return text.part(text.text.substr(static_cast<std::size_t>(span.start),
                                              static_cast<std::size_t>(span.count)));
        }
        // Other steps gather characters one by one into new text, so the budget is charged for the
        // count first.
        ev_.budget.reserve(static_cast<std::size_t>(span.count));
        std::u32string out;
        out.reserve(static_cast<std::size_t>(span.count));
        for (long long k = 0; k < span.count; ++k) {
            out.push_back(text.text[static_cast<std::size_t>(span.at(k))]);
        }
        return Value::of_text(std::move(out));
    }

    Value call(const Node& node) {
        Value self;
        // A null operand 0 means a call without a receiver, and `self` then stays
        // default-constructed.
        if (node.operands[0]) self = eval(*node.operands[0]);
        std::vector<Value> args;
        args.reserve(node.operands.size() - 1);
        // Arguments are evaluated in order, after the receiver.
        for (std::size_t i = 1; i < node.operands.size(); ++i) {
            args.push_back(eval(*node.operands[i]));
        }
        return call_method(*node.method, self, args, ev_);
    }

    const Value& parameter_;
    Evaluation& ev_;
};

}  // namespace

Value evaluate_node(const SyntaxNode& node, const Value& parameter, Evaluation& evaluation) {
    // A fresh evaluator is made for each call, and the only state it carries is its two
    // references.
    return Evaluator(parameter, evaluation).eval(node);
}

}  // namespace velmora
