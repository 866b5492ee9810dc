/*
 * Resolves backslash escapes in typed text by working on bytes. decode_unicode_escapes encodes the
 * text in the given encoding, resolve_escapes replaces each escape with the one byte it names, and
 * the result is decoded back with the same encoding; both steps are strict. Because an escape
 * yields a raw byte, "\xc3\xa4" under utf-8 becomes one ä, and any escape above 0xFF fails in
 * put_code. Escape errors come from escape_failure with byte offsets into the encoded text, and
 * try_decode_unicode_escapes turns any VelmoraError into nullopt.
 */
#include "service/text/unicode_escapes.hpp"

#include <unicode/uchar.h>

#include <cstring>

#include "service/text/encoding.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

// ---- backslash escapes -------------------------------------------------------------------------

[[noreturn]] void escape_failure(std::size_t start, std::size_t end, std::string_view reason) {
    // Positions are byte offsets into the encoded text, as the user's typed text is read.
    std::string msg = "'unicodeescape' codec can't decode ";
    // A span of at most one byte is the lone backslash: a trailing backslash at offset 2 gives
    // start 2, end 3 and "byte 0x5c in position 2".
    if (end <= start + 1) {
        msg += "byte 0x5c in position " + std::to_string(start);
    } else {
        // end is exclusive, so the message shows the last byte inclusively: a truncated \x4 at
        // offset 0 fails with start 0, end 3 and reads "position 0-2".
        msg += "bytes in position " + std::to_string(start) + "-" + std::to_string(end - 1);
    }
    msg += ": ";
    msg += reason;
    throw UnicodeDecodeError(msg);
}

// -1 marks any non-hex byte; the caller also uses -1 past the end, so both read as a truncated
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The control-character and abbreviation aliases of the Unicode name aliases, which the
// character name lookup of ICU does not know but users type (\N{ESC}, \N{LINE FEED}).
std::optional<char32_t> alias_code(const std::string& upper) {
    static const std::pair<std::string_view, char32_t> aliases[] = {
        {"NULL", 0x00},
        {"NUL", 0x00},
        {"START OF HEADING", 0x01},
        {"SOH", 0x01},
        {"START OF TEXT", 0x02},
        {"STX", 0x02},
        {"END OF TEXT", 0x03},
        {"ETX", 0x03},
        {"END OF TRANSMISSION", 0x04},
        {"EOT", 0x04},
        {"ENQUIRY", 0x05},
        {"ENQ", 0x05},
        {"ACKNOWLEDGE", 0x06},
        {"ACK", 0x06},
        {"ALERT", 0x07},
        {"BEL", 0x07},
        {"BACKSPACE", 0x08},
        {"BS", 0x08},
        {"CHARACTER TABULATION", 0x09},
        {"HORIZONTAL TABULATION", 0x09},
        {"HT", 0x09},
        {"TAB", 0x09},
        {"LINE FEED", 0x0A},
        {"NEW LINE", 0x0A},
        {"END OF LINE", 0x0A},
        {"LF", 0x0A},
        {"NL", 0x0A},
        {"EOL", 0x0A},
        {"LINE TABULATION", 0x0B},
        {"VERTICAL TABULATION", 0x0B},
        {"VT", 0x0B},
        {"FORM FEED", 0x0C},
        {"FF", 0x0C},
        {"CARRIAGE RETURN", 0x0D},
        {"CR", 0x0D},
        {"SHIFT OUT", 0x0E},
        {"LOCKING-SHIFT ONE", 0x0E},
        {"SO", 0x0E},
        {"SHIFT IN", 0x0F},
        {"LOCKING-SHIFT ZERO", 0x0F},
        {"SI", 0x0F},
        {"DATA LINK ESCAPE", 0x10},
        {"DLE", 0x10},
        {"DEVICE CONTROL ONE", 0x11},
        {"DC1", 0x11},
        {"DEVICE CONTROL TWO", 0x12},
        {"DC2", 0x12},
        {"DEVICE CONTROL THREE", 0x13},
        {"DC3", 0x13},
        {"DEVICE CONTROL FOUR", 0x14},
        {"DC4", 0x14},
        {"NEGATIVE ACKNOWLEDGE", 0x15},
        {"NAK", 0x15},
        {"SYNCHRONOUS IDLE", 0x16},
        {"SYN", 0x16},
        {"END OF TRANSMISSION BLOCK", 0x17},
        {"ETB", 0x17},
        {"CANCEL", 0x18},
        {"CAN", 0x18},
        {"END OF MEDIUM", 0x19},
        {"EOM", 0x19},
        {"SUBSTITUTE", 0x1A},
        {"SUB", 0x1A},
        {"ESCAPE", 0x1B},
        {"ESC", 0x1B},
        {"INFORMATION SEPARATOR FOUR", 0x1C},
        {"FILE SEPARATOR", 0x1C},
        {"FS", 0x1C},
        {"INFORMATION SEPARATOR THREE", 0x1D},
        {"GROUP SEPARATOR", 0x1D},
        {"GS", 0x1D},
        {"INFORMATION SEPARATOR TWO", 0x1E},
        {"RECORD SEPARATOR", 0x1E},
        {"RS", 0x1E},
        {"INFORMATION SEPARATOR ONE", 0x1F},
        {"UNIT SEPARATOR", 0x1F},
        {"US", 0x1F},
        {"SP", 0x20},
        {"DELETE", 0x7F},
        {"DEL", 0x7F},
        {"NEXT LINE", 0x85},
        {"NEL", 0x85},
        {"NBSP", 0xA0},
        {"SHY", 0xAD},
        {"ZWSP", 0x200B},
        {"ZWNJ", 0x200C},
        {"ZWJ", 0x200D},
        {"BYTE ORDER MARK", 0xFEFF},
        {"BOM", 0xFEFF},
        {"ZWNBSP", 0xFEFF},
    };
    for (const auto& [name, code] : aliases) {
        if (name == upper) return code;
    }
    return std::nullopt;
}

std::optional<char32_t> char_from_name(const std::string& name) {
    // Our alias table first: ICU searches its whole name table before it gives up on a name it
    // does not know, which made a word full of \N{LF} take seconds. Every name in the table
    // means the same character as it would in ICU's tables, so the order changes no result.
    std::string upper = name;
    // Only ASCII letters are upper-cased, and only for the table lookup; ICU receives the name as
    // typed.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (std::optional<char32_t> code = alias_code(upper)) return code;
    // err is reset each round because ICU calls do nothing when they are handed an error code that
    // already holds a failure.
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
        UErrorCode err = U_ZERO_ERROR;
        UChar32 cp = u_charFromName(choice, name.c_str(), &err);
        if (U_SUCCESS(err) && cp >= 0) return static_cast<char32_t>(cp);
    }
    return std::nullopt;
}

void put_code(std::string& out, char32_t code, std::size_t start, std::size_t end) {
    // Each escape must become one byte, so larger values fail; the message shows the code point in
    // its hex escape form and the offset of its backslash. Octal \777 (511) fails here.
    if (code > 0xFF) {
        std::string escape;
        append_hex_escape(escape, code);
        (void)end;
        throw UnicodeEncodeError("'latin-1' codec can't encode character '" + escape +
                                 "' in position " + std::to_string(start) +
                                 ": ordinal not in range(256)");
    }
    out.push_back(static_cast<char>(static_cast<unsigned char>(code)));
}

// Resolves the escapes of the encoded bytes; every escape must stand for one byte.
std::string resolve_escapes(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        // memchr finds the next backslash, so plain runs are copied in one append instead of byte
        // by byte.
        const char* slash = static_cast<const char*>(std::memchr(in.data() + i, '\\', n - i));
        if (slash == nullptr) {
            out.append(in.substr(i));
            break;
        }
        std::size_t b = static_cast<std::size_t>(slash - in.data());
        out.append(in.substr(i, b - i));
        if (b + 1 >= n) escape_failure(b, b + 1, "\\ at end of string");
        char c = in[b + 1];
        i = b + 2;
        switch (c) {
            // Backslash-newline is a line continuation: both bytes are dropped.
            case '\n':
                break;
            case '\\':
            case '\'':
            case '"':
                out.push_back(c);
                break;
            case 'a':
                out.push_back('\a');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'v':
                out.push_back('\v');
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7': {
                char32_t code = static_cast<char32_t>(c - '0');
                // At most two more octal digits follow the first: \101 gives 65 ('A'), and in
                // \1019 the 9 stays as text.
                for (int k = 0; k < 2 && i < n && in[i] >= '0' && in[i] <= '7'; ++k, ++i) {
                    code = code * 8 + static_cast<char32_t>(in[i] - '0');
                }
                put_code(out, code, b, i);
                break;
            }
            case 'x':
            case 'u':
            case 'U': {
                int digits = c == 'x' ? 2 : (c == 'u' ? 4 : 8);
                char32_t code = 0;
                for (int k = 0; k < digits; ++k, ++i) {
                    int v = i < n ? hex_value(in[i]) : -1;
                    if (v < 0) {
                        const char* what = c == 'x'   ? "truncated \\xXX escape"
                                           : c == 'u' ? "truncated \\uXXXX escape"
                                                      : "truncated \\UXXXXXXXX escape";
                        escape_failure(b, i, what);
                    }
                    code = code * 16 + static_cast<char32_t>(v);
                }
                // Only \U can exceed this bound, e.g. \U00110000; eight hex digits still fit in
                // char32_t while they accumulate.
                if (code > 0x10FFFF) escape_failure(b, i, "illegal Unicode character");
                put_code(out, code, b, i);
                break;
            }
            case 'N': {
                // '{' must follow N directly and the name ends at the next '}'; with no closing
                // brace the error span runs to the end of the input.
                std::size_t close =
                    i < n && in[i] == '{' ? in.find('}', i + 1) : std::string_view::npos;
                if (close == std::string_view::npos || close == i + 1) {
                    escape_failure(b, close == std::string_view::npos ? n : close + 1,
                                   "malformed \\N character escape");
                }
                std::string name(in.substr(i + 1, close - i - 1));
                std::optional<char32_t> code;
                // A name holding a NUL byte is treated as unknown, since c_str() would cut it
                // there and ICU would see only a prefix.
                if (name.find('\0') == std::string::npos) code = char_from_name(name);
                if (!code) escape_failure(b, close + 1, "unknown Unicode character name");
                i = close + 1;
                put_code(out, *code, b, i);
                break;
            }
            // An unknown escape such as \q is kept as both bytes, not an error.
            default:
                out.push_back('\\');
                out.push_back(c);
                break;
        }
    }
    return out;
}

}  // namespace

std::string decode_unicode_escapes(std::string_view text, std::string_view encoding) {
    // Fails before any escape is read when the text holds a character the encoding cannot
    // represent.
    std::string bytes = encode(text, encoding, ErrorMode::STRICT);
    std::string resolved = resolve_escapes(bytes);
    // The resolved bytes must be valid in the encoding: a lone \xff under utf-8 fails here as a
    // decode error.
    return decode(resolved, encoding, ErrorMode::STRICT);
}

std::optional<std::string> try_decode_unicode_escapes(std::string_view text,
                                                      std::string_view encoding) {
    try {
        return decode_unicode_escapes(text, encoding);
    } catch (const VelmoraError&) {
        return std::nullopt;
    }
}

}  // namespace velmora
