#pragma once
// Reads a function query "lambda NAME: EXPR" into a syntax tree. Names, methods and argument
// counts are checked here, so that a wrong query fails before it is applied to any text.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "service/function_language/function_methods.hpp"
#include "service/function_language/function_value.hpp"

namespace velmora {

struct SyntaxNode {
    enum class Kind {
        LITERAL,
        PARAMETER,
        CONDITIONAL,  ///< operands: condition, value when true, value when false
        OR,
        AND,
        NOT,
        COMPARE,  ///< a chain: operands[i] comparisons[i] operands[i + 1]
        ADD,
        SUBTRACT,
        MULTIPLY,
        NEGATE,
        INDEX,  ///< operands: text, index
        SLICE,  ///< operands: text, start, stop, step (null where absent)
        CALL,   ///< operands: receiver (null for a function), then the arguments
    };
    enum class Comparison {
        EQUAL,
        NOT_EQUAL,
        LESS,
        LESS_EQUAL,
        GREATER,
        GREATER_EQUAL,
        IN,
        NOT_IN
    };

    Kind kind = Kind::LITERAL;
    std::vector<std::unique_ptr<SyntaxNode>> operands;
    std::vector<Comparison> comparisons;
    const MethodSignature* method = nullptr;
    Value literal;
};

/// The body of the function `query` denotes. Throws FunctionError: "not a function", "syntax
/// error at column {n}: {what}", "unknown name '{n}'", "unknown method '{n}'", "{method}()
/// takes {k} arguments", "integer out of range".
std::unique_ptr<SyntaxNode> parse_function(std::u32string_view query, const FunctionLimits& limits);

}  // namespace velmora
