// The settings-file reader on arbitrary bytes: a document or a parse error with a line number,
// and a document that the program writes back reads again as the same document (the settings
// dialogs rewrite the whole file, so anything lost there would be lost for good).

#include <variant>

#include "fuzz_input.hpp"
#include "persistence/ini_file.hpp"

namespace {

bool same_document(const velmora::IniDocument& a, const velmora::IniDocument& b) {
    if (a.sections().size() != b.sections().size()) return false;
    for (std::size_t i = 0; i < a.sections().size(); ++i) {
        const auto& x = a.sections()[i];
        const auto& y = b.sections()[i];
        if (x.name != y.name || x.entries != y.entries) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 16384) return 0;
    std::string_view text = fuzz::as_text(data, size);
    auto parsed = IniDocument::parse(text);
    if (const auto* error = std::get_if<IniParseError>(&parsed)) {
        fuzz::require(!error->reason.empty(), "a parse error has a reason");
        return 0;
    }
    const IniDocument& document = std::get<IniDocument>(parsed);
    std::string written = document.serialize();
    auto reread = IniDocument::parse(written);
    fuzz::require(std::holds_alternative<IniDocument>(reread), "written document reads again");
    fuzz::require(same_document(document, std::get<IniDocument>(reread)), "written document reads the same");
    return 0;
}
