#pragma once
// Pretty printing of XML documents (pugixml reads them; the layout is our own).
//
// Layout: the line <?xml version="1.0" ?> (the input's own declaration is not carried over),
// then every node on its own line indented by 2 spaces per level. Elements without children
// are self-closing; an element whose only child is text (or one CDATA section) stays on one
// line; white space between elements is kept as text nodes of their own. Comments, processing
// instructions and CDATA sections keep their form on their own lines; a document type is
// written back as it was declared. Entities are never resolved beyond the five predefined ones
// and character references: a document that uses any other entity counts as not XML, so that
// nothing is fetched and nothing is silently changed.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

/// The formatted document (ending with a line feed), or nullopt when the text is not one
/// well-formed XML document.
std::optional<std::string> format_xml_text(std::string_view text);

}  // namespace velmora
