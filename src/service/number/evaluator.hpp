#pragma once
// Evaluation of one arithmetic expression of the kind `--eval` finds in a line: integer, float
// and based literals, parentheses, unary minus and + - * / // % **, with Python's precedence and
// numeric semantics.

#include <string>
#include <string_view>

namespace velmora {

struct EvalResult {
    enum Status { OK, SYNTAX_FAILURE, ARITHMETIC_FAILURE };
    Status status = OK;
    /// The result text when OK.
    std::string text;
    /// For an arithmetic failure: its kind name (e.g. "ZeroDivisionError") and message.
    std::string kind;
    std::string message;
};

/// Parses the whole text first (any syntax failure wins over arithmetic failures), then
/// evaluates it left to right. Never throws.
EvalResult evaluate_expression(std::string_view text);

}  // namespace velmora
