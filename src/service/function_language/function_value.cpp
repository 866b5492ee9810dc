/*
 * Builds the language's values, names their types for error messages, counts produced text against
 * the limits, and throws the FunctionError messages that evaluation raises. A TextBudget is told
 * each text's length before that text is built. reserve throws when the length exceeds
 * available(), which is the smaller of the per-text limit and what is left of the total.
 */
#include "service/function_language/function_value.hpp"

#include <algorithm>

namespace velmora {

Value Value::of_integer(long long v) {
    Value value;
    value.type = Type::INTEGER;
    value.integer = v;
    return value;
}

Value Value::of_truth(bool v) {
    Value value;
    value.type = Type::TRUTH;
    value.truth = v;
    return value;
}

Value Value::of_view(std::u32string_view text, std::shared_ptr<const std::u32string> owner) {
    Value value;
    value.type = Type::TEXT;
    value.text = text;
    value.owner = std::move(owner);
    return value;
}

// The text moves into a shared buffer first, and the view is taken of that buffer. The view
// therefore stays valid as long as any copy or part of the value holds the owner.
Value Value::of_text(std::u32string text) {
    auto owner = std::make_shared<const std::u32string>(std::move(text));
    std::u32string_view view(*owner);
    return of_view(view, std::move(owner));
}

std::string_view type_name(Value::Type type) {
    switch (type) {
        case Value::Type::TEXT:
            return "text";
        case Value::Type::INTEGER:
            return "integer";
        case Value::Type::TRUTH:
            break;
    }
    // Reached for TRUTH, and also for any value outside the enum, so every input gets a name.
    return "truth value";
}

void TextBudget::reserve(std::size_t length) {
    if (length > available()) fail_result_too_long();
    produced_ += length;
}

std::size_t TextBudget::available() const {
    // Yields 0 rather than wrapping when nothing is left. Example: total 64 Mi, 60 Mi produced,
    // text_length 16 Mi, so available is 4 Mi.
    std::size_t left = limits_.produced_total > produced_ ? limits_.produced_total - produced_ : 0;
    return std::min(limits_.text_length, left);
}

void fail_result_too_long() { throw FunctionError("result too long"); }

void fail_integer_range() { throw FunctionError("integer out of range"); }

void fail_operands(std::string_view op, Value::Type a, Value::Type b) {
    throw FunctionError("unsupported operand types for " + std::string(op) + ": " +
                        std::string(type_name(a)) + " and " + std::string(type_name(b)));
}

void fail_operand(std::string_view op, Value::Type a) {
    throw FunctionError("unsupported operand type for " + std::string(op) + ": " +
                        std::string(type_name(a)));
}

}  // namespace velmora
