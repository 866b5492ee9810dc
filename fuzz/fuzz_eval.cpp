// `--eval` on arbitrary lines: the expression search and the evaluator behind it, in both
// forms (results only, and results put back into the line). No crash, no hang on huge powers
// or long runs of digits and parentheses, and the evaluator never throws.
// Input: the line itself; one more pass evaluates it as a single expression.

#include <optional>

#include "fuzz_input.hpp"
#include "service/number/converter.hpp"
#include "service/number/evaluator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;  // large only for replayed files; the fuzzer keeps to -max_len
    std::string_view line = fuzz::as_text(data, size);

    EvalResult whole = evaluate_expression(line);
    if (whole.status == EvalResult::OK) fuzz::require(!whole.text.empty(), "a result has text");
    if (whole.status == EvalResult::ARITHMETIC_FAILURE) {
        fuzz::require(!whole.kind.empty(), "an arithmetic failure has a kind");
    }

    std::optional<std::string> integrated = Converter::evaluate(line, true);
    fuzz::require(integrated.has_value(), "the integrated form always gives a line");
    std::optional<std::string> results = Converter::evaluate(line, false);
    if (results) fuzz::require(!results->empty(), "results are never empty");
    return 0;
}
