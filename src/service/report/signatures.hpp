#pragma once
// File types recognised by their leading bytes, from the table res/signatures.json: an object of
// extensions (without the dot) whose values hold a type name ("mime") and a list of signatures
// ("signs"), each "offset,HEX" with "??" standing for any byte. Table order is checking order.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Signatures {
  public:
    /// "type (ext)" for the entry whose extension equals the file's and whose bytes match,
    /// followed by " [..]" with the other matching entries (longest signature first, ";"
    /// between); "[..]" alone without such an entry; "-" when nothing matches;
    /// "lookup failed: <reason>" when the file or the table cannot be read.
    static std::string read_signature(const std::string& path);

    /// Whether `file_hex` (upper-case hex from the signature's offset on) starts with the
    /// signature's bytes, "??" matching any byte.
    static bool match(std::string_view file_hex, std::string_view signature_hex);

    /// Uses this table file instead of the installed one, and forgets a loaded table (tests).
    static void set_table_path(std::optional<std::string> path);

    /// The table file that is used: beside the installed program first, then the source tree.
    static std::string table_path();
};

/// The extension that the signature table is keyed by: the text after the last "." of the file
/// name, empty when there is none or the name only starts with dots.
std::string file_extension(std::string_view path);

}  // namespace velmora
