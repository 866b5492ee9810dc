#pragma once
// The methods on texts and the three functions (len, str, int) of the function language: their
// names and argument counts, checked when a function is built, and what they compute.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "service/function_language/function_value.hpp"
#include "service/text/case_mapping.hpp"

namespace velmora {

/// What one application of a function works with.
struct Evaluation {
    TextBudget budget;
    CaseMapper& mapper;
};

struct MethodSignature {
    std::u32string_view name;
    int min_args;
    int max_args;
    /// A function (`len(t)`) rather than a method (`t.upper()`).
    bool function = false;
};

/// The method (or, with `function`, the function) named `name`; nullptr when there is none.
const MethodSignature* find_method(std::u32string_view name, bool function);
/// "{name}() takes {k} arguments", k being "1", "0 or 1" and the like.
std::string arity_message(const MethodSignature& signature);

/// Calls a method on `self` (ignored for functions) with arguments whose number the method
/// allows. Throws FunctionError.
Value call_method(const MethodSignature& signature, const Value& self,
                  const std::vector<Value>& args, Evaluation& evaluation);

/// Whether `needle` occurs in `text`, in time linear in both.
bool text_contains(std::u32string_view text, std::u32string_view needle);

}  // namespace velmora
