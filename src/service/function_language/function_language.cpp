/*
 * Function pairs a parsed body with its limits and one case mapper. build parses the query and
 * then constructs the function. apply makes a new Evaluation for each text, with a budget drawn
 * from the limits, evaluates the body with the text as parameter, and turns the Value into the
 * result variant.
 */
#include "service/function_language/function_language.hpp"

#include "service/function_language/function_evaluator.hpp"
#include "service/function_language/function_parser.hpp"
#include "service/text/case_mapping.hpp"

namespace velmora {

Function::Function(std::unique_ptr<SyntaxNode> body, const FunctionLimits& limits)
    : body_(std::move(body)), limits_(limits), mapper_(std::make_unique<CaseMapper>()) {}

Function::Function(Function&&) noexcept = default;
Function& Function::operator=(Function&&) noexcept = default;
Function::~Function() = default;

Function Function::build(std::u32string_view query, const FunctionLimits& limits) {
    return Function(parse_function(query, limits), limits);
}

FunctionResult Function::apply(std::u32string_view text) const {
    Evaluation evaluation{TextBudget(limits_), *mapper_};
    Value parameter = Value::of_view(text, nullptr);
    Value result = evaluate_node(*body_, parameter, evaluation);
    switch (result.type) {
        case Value::Type::TRUTH:
            return result.truth;
        case Value::Type::INTEGER:
            return result.integer;
        case Value::Type::TEXT:
            break;
    }
    // The text result is copied into a std::u32string that the caller owns.
    return std::u32string(result.text);
}

}  // namespace velmora
