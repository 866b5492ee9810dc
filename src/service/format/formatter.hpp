#pragma once
// Pretty formatting of a file's content (`--sf`, `--specific-format`): JSON first, then XML,
// otherwise the content stays as it is.

#include <string>
#include <string_view>
#include <utility>

#include "domain/content_buffer.hpp"

namespace velmora {

class Formatter {
  public:
    Formatter() = delete;

    /// The lines (without prefixes and suffixes) joined by line feeds and formatted; a formatted
    /// result becomes the new content, one row per line, with empty prefixes and suffixes.
    /// Otherwise the content stays as it is (and is not copied).
    static void format(ContentBuffer& content);
    /// Whether `format` changes content whose lines joined by line feeds are `text`.
    static bool formats(std::string_view text);
    /// (formatted text, true), or (the text, false) when it is not JSON.
    static std::pair<std::string, bool> format_json(std::string_view text);
    /// (formatted text, true), or (the text, false) when it is not an XML document.
    static std::pair<std::string, bool> format_xml(std::string_view text);
};

}  // namespace velmora
