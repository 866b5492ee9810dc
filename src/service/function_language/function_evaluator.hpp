#pragma once
// Evaluates a function's syntax tree for one parameter text. The tree has no loops and no
// names but the parameter, so every evaluation ends; texts are produced only within the
// evaluation's budget.

#include "service/function_language/function_methods.hpp"
#include "service/function_language/function_parser.hpp"
#include "service/function_language/function_value.hpp"

namespace velmora {

/// Throws FunctionError.
Value evaluate_node(const SyntaxNode& node, const Value& parameter, Evaluation& evaluation);

}  // namespace velmora
