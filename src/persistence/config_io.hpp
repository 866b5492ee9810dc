#pragma once
// What the settings and color dialogs share: reading and writing the settings file with the
// program's messages, reading answers, and the menu layout helpers.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "persistence/ini_file.hpp"

namespace velmora::config_io {

inline constexpr std::string_view ABORT_EOF_MESSAGE = "\nAborting due to End-of-File character...";

/// The settings file: the configuration directory (created) + "vlx.config", as a full path.
std::filesystem::path settings_file_path();

struct LoadedDocument {
    IniDocument document;
    /// The file exists but could not be read: writing it would lose what it holds.
    bool write_blocked = false;
};

/// Reads the settings file. A missing or unreadable file counts as empty. A file that is not
/// UTF-8 or not INI logs "Could not read config file:\n\t{path}, line {n}: {reason}" and throws
/// ExitRequest(1); the file is left as it is.
LoadedDocument load_document(const std::filesystem::path& path);

/// Rewrites the whole file atomically and prints "Successfully updated config file:\n\t{path}",
/// or logs the error "Could not write to config file:\n\t{path}". Returns whether it wrote.
bool write_document(const IniDocument& document, const std::filesystem::path& path,
                    bool write_blocked);

/// Reads one line (without its line end) from `fd`; nullopt at end of input. Output is flushed
/// first. Ctrl+C while waiting throws KeyboardInterrupt.
std::optional<std::string> read_line(int fd);

/// Writes a prompt to standard output (no line break) and flushes.
void prompt(std::string_view text);
/// Writes a line to standard output.
void print_line(std::string_view text);

/// The terminal's width in columns, 80 when the terminal reports none.
int terminal_columns();

/// The value of a text of ASCII decimal digits (leading zeros allowed), nullopt for any other
/// text; values too large for the type saturate to its maximum.
std::optional<unsigned long long> parse_digits(std::string_view text);
/// Number of decimal digits of n.
std::size_t digit_count(std::size_t n);

/// The text without its first and last character (code points); empty when it has fewer than
/// three.
std::string strip_outer_chars(std::string_view text);

}  // namespace velmora::config_io
