#pragma once
// The function language of the editor's transform prompt: a query "lambda NAME: EXPR" is a
// function of one text that gives a text, an integer or a truth value. It has texts, 64-bit
// integers and truth values, operators, text methods and len/str/int, and nothing else: no
// loops, assignment, imports or input and output, and no name but the parameter. It never runs
// a program or touches a file, and every evaluation ends.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "service/function_language/function_value.hpp"

namespace velmora {

struct SyntaxNode;
class CaseMapper;

/// What a function gives for one text.
using FunctionResult = std::variant<bool, long long, std::u32string>;

class Function {
  public:
    /// The function a (case-folded) query denotes. Throws FunctionError with the message the
    /// prompt shows after "Error evaluating lambda: ".
    static Function build(std::u32string_view query, const FunctionLimits& limits = {});

    Function(Function&&) noexcept;
    Function& operator=(Function&&) noexcept;
    ~Function();

    /// The function applied to `text`. Throws FunctionError.
    FunctionResult apply(std::u32string_view text) const;

  private:
    Function(std::unique_ptr<SyntaxNode> body, const FunctionLimits& limits);

    std::unique_ptr<SyntaxNode> body_;
    FunctionLimits limits_;
    // Case mappings are looked up once per character for all the texts the function sees.
    std::unique_ptr<CaseMapper> mapper_;
};

}  // namespace velmora
