#pragma once
// Writing text into roff for the man macros: what the formatter would read as a request, an
// escape or a hyphen is escaped, so that a text from the program's tables prints as written.

#include <string>
#include <string_view>

namespace velmora::roff {

/// The text escaped for use inside a roff line: "\" as "\e", "-" as "\-", characters beyond
/// ASCII as "\[uXXXX]", and a "." or "'" at the start guarded by "\&". Line feeds become blanks.
std::string escape(std::string_view text);
/// `escape` of the text in bold ("\fB...\fR").
std::string bold(std::string_view text);
/// `escape` of the text in italics ("\fI...\fR").
std::string italic(std::string_view text);

}  // namespace velmora::roff
