#include "service/text/text_escapes.hpp"

#include <unicode/uchar.h>

#include <cstdio>

#include "service/text/utf8_codec.hpp"

namespace velmora {

bool is_printable_character(char32_t cp) {
    if (cp == U' ') return true;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

namespace {

// The quote a literal of `text` takes: the double quote only when it avoids escaping a single one.
char literal_quote(std::string_view text) {
    bool has_single = text.find('\'') != std::string_view::npos;
    bool has_double = text.find('"') != std::string_view::npos;
    return has_single && !has_double ? '"' : '\'';
}

// One ASCII character, or one byte of bytes: backslash and `quote` (when not 0) escaped, tab,
// line feed and carriage return as \t, \n, \r, the other controls and every byte from 0x7F on
// as \xhh.
void append_escaped_byte(std::string& out, unsigned char b, char quote) {
    if ((quote != 0 && b == static_cast<unsigned char>(quote)) || b == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(b));
    } else if (b == '\t') {
        out += "\\t";
    } else if (b == '\n') {
        out += "\\n";
    } else if (b == '\r') {
        out += "\\r";
    } else if (b < 0x20 || b >= 0x7F) {
        append_hex_escape(out, b);
    } else {
        out.push_back(static_cast<char>(b));
    }
}

void append_escaped_bytes(std::string& out, std::string_view bytes, char quote) {
    for (char c : bytes) append_escaped_byte(out, static_cast<unsigned char>(c), quote);
}

// The characters of `text` with backslash, `quote` (when not 0) and every character that is not
// shown as itself escaped.
void append_escaped(std::string& out, std::string_view text, char quote) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            append_escaped_byte(out, c, quote);
            continue;
        }
        utf8::Step step = utf8::step_at(text, i);
        if (step.kind != utf8::Step::VALID) {
            // Not text at all: show the raw bytes rather than hiding them.
            for (std::size_t k = 0; k < step.length; ++k) {
                append_hex_escape(out, static_cast<unsigned char>(text[i + k]));
            }
        } else if (is_printable_character(step.code_point)) {
            out.append(text.substr(i, step.length));
        } else {
            append_hex_escape(out, step.code_point);
        }
        i += step.length;
    }
}

}  // namespace

void append_hex_escape(std::string& out, char32_t cp) {
    char buf[16];
    if (cp <= 0xFF) {
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    } else if (cp <= 0xFFFF) {
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
    } else {
        std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
    }
    out += buf;
}

std::string quoted_form(std::string_view text) {
    char quote = literal_quote(text);
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back(quote);
    append_escaped(out, text, quote);
    out.push_back(quote);
    return out;
}

std::string bytes_literal(std::string_view bytes) {
    char quote = literal_quote(bytes);
    std::string out = "b";
    out.push_back(quote);
    append_escaped_bytes(out, bytes, quote);
    out.push_back(quote);
    return out;
}

std::string bytes_literal_body(std::string_view bytes) {
    std::string out;
    append_escaped_bytes(out, bytes, literal_quote(bytes));
    return out;
}

bool has_control_characters(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return true;
            ++i;
            continue;
        }
        utf8::Step step = utf8::step_at(text, i);
        if (step.kind != utf8::Step::VALID) return true;
        switch (u_charType(static_cast<UChar32>(step.code_point))) {
            case U_CONTROL_CHAR:    // C1 controls: U+009B starts a sequence on some terminals
            case U_FORMAT_CHAR:     // bidirectional overrides reorder what follows
            case U_LINE_SEPARATOR:  // break the message's line
            case U_PARAGRAPH_SEPARATOR:
                return true;
            default:
                break;
        }
        i += step.length;
    }
    return false;
}

std::string visible_form(std::string_view text) {
    if (!has_control_characters(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    append_escaped(out, text, 0);
    return out;
}

}  // namespace velmora
