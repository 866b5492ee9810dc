// The XML pretty printer on arbitrary text: no crash, no entity expansion, and a formatted
// document is a well-formed document again that ends with a line feed.

#include "fuzz_input.hpp"
#include "service/format/xml_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > (1u << 20)) return 0;
    std::optional<std::string> out = format_xml_text(fuzz::as_text(data, size));
    if (!out) return 0;
    fuzz::require(!out->empty() && out->back() == '\n', "a document ends with a line feed");
    fuzz::require(format_xml_text(*out).has_value(), "formatted XML is XML");
    return 0;
}
