/*
 * Formats an XML text by reading it twice with pugixml and writing one of the two trees back in a
 * layout of its own. The first reading resolves references and yields the tree that is written.
 * The second keeps references raw and reads the text as a fragment, so that references, duplicate
 * attributes and text outside the root can be checked. The top-level checks run on both readings.
 * Only when every check passes does write_document walk the resolved tree with an explicit stack,
 * one node per line, indented 2 spaces per depth.
 */
#include "service/format/xml_format.hpp"

#include <strings.h>

#include <cstring>
#include <pugixml.hpp>
#include <set>
#include <vector>

namespace velmora {

namespace {

// White-space-only text, comments, processing instructions, the declaration and the document type
// are all kept as nodes, so that the checks can see them and the writer can put them back.
constexpr unsigned PARSE_FLAGS = pugi::parse_default | pugi::parse_ws_pcdata |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                                 pugi::parse_doctype;

// Apostrophes pass through unchanged. That is enough for attribute values, because write_open_tag
// always wraps them in double quotes.
void escape(std::string_view text, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

// Only space, tab, line feed and carriage return count as blank, and an empty string is blank.
bool is_blank(const char* s) {
    for (; *s != '\0'; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
    }
    return true;
}

// A reference in raw (unescaped) text must be one of the predefined entities or a character
// reference; anything else would need a DTD we do not read.
bool references_are_known(std::string_view raw) {
    // Each '&' needs a later ';'. The name between them must be a predefined entity or '#' plus
    // digits. For example, "&#x41;" gives the name "#x41", which is read as hex with digits "41"
    // and accepted. "&#x;" has no digits and "&#;" is too short, so both are rejected.
    for (std::size_t i = raw.find('&'); i != std::string_view::npos; i = raw.find('&', i + 1)) {
        std::size_t end = raw.find(';', i);
        if (end == std::string_view::npos) return false;
        std::string_view name = raw.substr(i + 1, end - i - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        if (name.size() >= 2 && name[0] == '#') {
            // Only a lowercase 'x' marks hex, so "&#X41;" is checked as decimal and fails on the
            // 'X'.
            bool hex = name[1] == 'x';
            std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return false;
            for (char c : digits) {
                bool ok = (c >= '0' && c <= '9') ||
                          (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                if (!ok) return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

// pugixml is lenient where a conforming parser is not; the checks below reject what a
// conforming parser would reject and what would otherwise change the document's meaning.
bool raw_document_is_sound(const pugi::xml_document& raw) {
    // The walk is depth-first with its own stack, starting at the document. The text children of
    // every node, including top-level text, get their references checked, and only elements are
    // pushed for a further visit.
    std::vector<pugi::xml_node> stack{raw};
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_pcdata && !references_are_known(child.value()))
                return false;
            if (child.type() == pugi::node_element) {
                // The set holds views into pugixml's strings, which stay valid while `raw` lives.
                // Names are compared exactly.
                std::set<std::string_view> names;
                for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                    if (!names.insert(a.name()).second) return false;  // duplicate attribute
                    if (!references_are_known(a.value())) return false;
                }
                stack.push_back(child);
            }
        }
    }
    return true;
}

// The document must have exactly one element. Besides it, the top level may hold only blank text,
// one declaration at the very start, processing instructions not named xml in any letter case, and
// a document type before the element. CDATA there is rejected.
bool top_level_is_sound(const pugi::xml_document& doc, std::string_view text) {
    int elements = 0;
    bool first = true;
    for (pugi::xml_node child = doc.first_child(); child;
         child = child.next_sibling(), first = false) {
        switch (child.type()) {
            case pugi::node_element:
                ++elements;
                break;
            case pugi::node_pcdata:
                if (!is_blank(child.value())) return false;
                break;
            case pugi::node_cdata:
                return false;
            case pugi::node_declaration:
                // The text itself must start with "<?xml", so a declaration preceded by white
                // space is rejected. substr clamps, so short texts are handled.
                if (!first || text.substr(0, 5) != "<?xml") return false;
                break;
            case pugi::node_pi:
                if (strcasecmp(child.name(), "xml") == 0) return false;
                break;
            case pugi::node_doctype:
                if (elements > 0) return false;
                break;
            default:
                break;
        }
    }
    return elements == 1;
}

// A closing frame stands for the end tag of an element whose children have already been pushed.
struct Frame {
    pugi::xml_node node;
    std::size_t depth;
    bool closing;
};

// The tag is left open, and the caller appends either "/>" or '>'.
void write_open_tag(pugi::xml_node node, std::string& out) {
    out += '<';
    out += node.name();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        escape(a.value(), out);
        out += '"';
    }
}

// The content is written verbatim, with no escaping.
void write_cdata(pugi::xml_node node, std::string& out) {
    out += "<![CDATA[";
    out += node.value();
    out += "]]>";
}

// Walks the tree with an explicit stack: documents may nest deeper than the call stack allows.
std::string write_document(const pugi::xml_document& doc) {
    // This declaration replaces any declaration in the input, which the default case below skips.
    std::string out = "<?xml version=\"1.0\" ?>\n";
    std::vector<Frame> stack;
    std::vector<pugi::xml_node> top;
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling())
        top.push_back(child);
    // Nodes are pushed in reverse so that the first child is popped first and document order is
    // kept.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0, false});
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        pugi::xml_node node = frame.node;
        const std::string indent(frame.depth * 2, ' ');
        if (frame.closing) {
            out += indent;
            out += "</";
            out += node.name();
            out += ">\n";
            continue;
        }
        switch (node.type()) {
            case pugi::node_element: {
                out += indent;
                write_open_tag(node, out);
                pugi::xml_node first = node.first_child();
                if (!first) {
                    out += "/>\n";
                    break;
                }
                out += '>';
                // A lone text or CDATA child goes on the same line. For example, <a>x</a> stays as
                // it is, with the text escaped but not trimmed.
                if (!first.next_sibling() &&
                    (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
                    if (first.type() == pugi::node_pcdata) {
                        escape(first.value(), out);
                    } else {
                        write_cdata(first, out);
                    }
                    out += "</";
                    out += node.name();
                    out += ">\n";
                    break;
                }
                out += '\n';
                // The closing frame is pushed before the children, so it pops only after all of
                // them and their subtrees.
                stack.push_back({node, frame.depth, true});
                std::vector<pugi::xml_node> children;
                for (pugi::xml_node c = first; c; c = c.next_sibling()) children.push_back(c);
                for (auto it = children.rbegin(); it != children.rend(); ++it) {
                    stack.push_back({*it, frame.depth + 1, false});
                }
                break;
            }
            case pugi::node_pcdata:
                // Text (white space included) stands on its own line at its depth.
                escape(indent, out);
                escape(node.value(), out);
                out += '\n';
                break;
            case pugi::node_cdata:
                out += indent;
                write_cdata(node, out);
                out += '\n';
                break;
            case pugi::node_comment:
                out += indent;
                out += "<!--";
                out += node.value();
                out += "-->\n";
                break;
            case pugi::node_pi:
                out += indent;
                out += "<?";
                out += node.name();
                // A space separates target and value only when the value is not empty, so "<?t?>"
                // comes back as "<?t?>".
                if (*node.value() != '\0') {
                    out += ' ';
                    out += node.value();
                }
                out += "?>\n";
                break;
            case pugi::node_doctype:
                // A document type can only sit at the top level, where the depth is 0, so no
                // indent is added.
                out += "<!DOCTYPE ";
                out += node.value();
                out += ">\n";
                break;
            default:
                break;  // the declaration is replaced by ours
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> format_xml_text(std::string_view text) {
    // Text with no '<' is rejected without parsing.
    if (text.find('<') == std::string_view::npos) return std::nullopt;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), PARSE_FLAGS, pugi::encoding_utf8))
        return std::nullopt;
    if (!top_level_is_sound(doc, text)) return std::nullopt;
    // A second reading keeps references unresolved and text outside the root element, which
    // the first one silently drops.
    pugi::xml_document raw;
    // parse_escapes is dropped so that references stay as written, and parse_fragment keeps text
    // that lies outside the root element.
    if (!raw.load_buffer(text.data(), text.size(),
                         (PARSE_FLAGS & ~pugi::parse_escapes) | pugi::parse_fragment,
                         pugi::encoding_utf8) ||
        !top_level_is_sound(raw, text) || !raw_document_is_sound(raw)) {
        return std::nullopt;
    }
    // The resolved tree is written, so references come out as their characters, escaped again
    // where needed.
    return write_document(doc);
}

}  // namespace velmora
