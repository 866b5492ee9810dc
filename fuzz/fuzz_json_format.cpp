// The JSON pretty printer on arbitrary text: no crash, no deep recursion, and its output is
// JSON again that formats to itself (duplicate keys are merged on the first pass, so the
// second pass changes nothing).

#include "fuzz_input.hpp"
#include "persistence/ini_file.hpp"
#include "service/format/json_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;
    std::string_view text = fuzz::as_text(data, size);
    std::optional<std::string> out = format_json_text(text);
    if (!out) return 0;
    if (is_valid_utf8(text)) {
        for (unsigned char c : *out) fuzz::require(c < 0x80, "non-ASCII characters are escaped");
    }
    std::optional<std::string> again = format_json_text(*out);
    fuzz::require(again.has_value(), "formatted JSON is JSON");
    fuzz::require(*again == *out, "formatting is idempotent");
    return 0;
}
