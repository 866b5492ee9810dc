// split_shell_words on arbitrary text: words or one of its two ValueErrors, nothing else.

#include "fuzz_input.hpp"
#include "domain/errors.hpp"
#include "service/text/shell_words.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    std::string_view text = fuzz::as_text(data, size);
    try {
        std::vector<std::string> words = split_shell_words(text);
        std::size_t total = 0;
        for (const std::string& w : words) total += w.size();
        fuzz::require(total <= text.size(), "words no longer than the text");
    } catch (const VelmoraError& e) {
        fuzz::require(e.kind() == "ValueError", "only ValueError");
    }
    return 0;
}
