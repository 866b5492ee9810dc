#pragma once
// The escaped and quoted display forms of a text in messages, and the literal forms of bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/errors.hpp"

namespace velmora {

/// Whether a character is shown as itself in display forms: not in the categories Cc, Cf, Cs,
/// Co, Cn, Zl, Zp or Zs, except the plain blank.
bool is_printable_character(char32_t cp);

/// Appends the escape of a code point as messages show it: \xhh up to U+00FF, \uhhhh up to
/// U+FFFF, \Uhhhhhhhh above.
void append_hex_escape(std::string& out, char32_t cp);

/// The display form of a text in messages, quotes included.
std::string quoted_form(std::string_view text);

/// Bytes as a bytes literal writes them: b'...', or b"..." when they hold a single quote and no
/// double quote; inside, printable ASCII as itself, the quote and the backslash escaped, tab,
/// line feed and carriage return as \t, \n, \r, every other byte as \xhh.
std::string bytes_literal(std::string_view bytes);
/// The inside of bytes_literal: what stands between its quotes.
std::string bytes_literal_body(std::string_view bytes);

/// Whether the text holds what must not reach a terminal raw: control characters (C0, DEL, C1),
/// format characters (bidirectional overrides among them), line and paragraph separators, or
/// bytes that are not UTF-8.
bool has_control_characters(std::string_view text);
/// Outside text (a file name, a command-line word) as a message shows it: unchanged when it holds
/// no control characters; otherwise with backslashes and every character that is not shown as
/// itself escaped (as in quoted_form, without the quotes), so that a name cannot move the cursor,
/// change colors or start a new line.
std::string visible_form(std::string_view text);

}  // namespace velmora
