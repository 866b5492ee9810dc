// The transform prompt's function language: build a function from a fuzzed query (case-folded
// first, as the prompt does) and apply it to fuzzed texts. Failures are FunctionError with a
// message; crashes, leaks, undefined behaviour, time-outs and memory beyond the limits are not.
// The text limits are smaller than the editor's so that an input runs in milliseconds; the
// fuzzer then reaches the limit checks (and the paths just below them) all the time.
//
// Input: the query, then a NUL byte, then texts separated by NUL bytes (none: one empty text).

#include <string>
#include <variant>

#include "fuzz_input.hpp"
#include "service/function_language/function_language.hpp"
#include "service/text/case_mapping.hpp"
#include "service/text/utf32.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 8192) return 0;
    std::vector<std::string> fields = fuzz::split_fields(fuzz::as_text(data, size), '\0');
    if (fields.size() == 1) fields.emplace_back();

    FunctionLimits limits;
    limits.text_length = 1 << 16;
    limits.produced_total = 1 << 18;
    std::u32string query = case_folded(to_u32(fields[0]));
    try {
        Function function = Function::build(query, limits);
        for (std::size_t i = 1; i < fields.size(); ++i) {
            try {
                FunctionResult result = function.apply(to_u32(fields[i]));
                if (const auto* text = std::get_if<std::u32string>(&result)) {
                    // A result may be the parameter itself, which was not produced.
                    fuzz::require(
                        text->size() <= limits.text_length || text->size() <= fields[i].size(),
                        "a produced text keeps to the limit");
                }
            } catch (const FunctionError& e) {
                fuzz::require(*e.what() != '\0', "a failure has a message");
            }
        }
    } catch (const FunctionError& e) {
        fuzz::require(*e.what() != '\0', "a failure has a message");
        fuzz::require(query.size() <= limits.query_length ||
                          std::string(e.what()).find("column 1001") != std::string::npos,
                      "an over-long query fails on its length");
    }
    return 0;
}
