#include "service/format/formatter.hpp"

#include "service/format/json_format.hpp"
#include "service/format/xml_format.hpp"

namespace velmora {

std::pair<std::string, bool> Formatter::format_json(std::string_view text) {
    if (auto out = format_json_text(text)) return {std::move(*out), true};
    return {std::string(text), false};
}

std::pair<std::string, bool> Formatter::format_xml(std::string_view text) {
    if (auto out = format_xml_text(text)) return {std::move(*out), true};
    return {std::string(text), false};
}

bool Formatter::formats(std::string_view text) {
    return format_json_text(text) || format_xml_text(text);
}

void Formatter::format(ContentBuffer& content) {
    std::string text;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (i > 0) text += '\n';
        text += content.lines[i];
    }
    std::optional<std::string> formatted = format_json_text(text);
    if (!formatted) formatted = format_xml_text(text);
    if (!formatted) return;
    text = std::string();  // give its memory back before the new rows are made
    // The XML form ends with a line feed that terminates its last line; it adds no empty row.
    std::string_view rest = *formatted;
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    ContentBuffer out;
    while (true) {
        std::size_t end = rest.find('\n');
        out.append(std::string(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    content = std::move(out);
}

}  // namespace velmora
