// evaluate_bound on arbitrary expression text: no crash, no hang on huge powers, and a result
// within the clamp.

#include "service/number/bound_expression.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;  // large only for replayed files; the fuzzer keeps to -max_len
    Bound bound = evaluate_bound(fuzz::as_text(data, size));
    if (bound) fuzz::require(*bound >= -BOUND_CLAMP && *bound <= BOUND_CLAMP, "bound within the clamp");
    return 0;
}
