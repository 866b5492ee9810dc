#pragma once
// The INI document of the settings file. Our own reader and writer: the file format is fixed
// (entry lines "key = value", continuation lines indented by one tab, keys folded to lower case,
// a strict reading that names the line of any problem) and no library gives exactly that without
// extras we must not have (value interpolation with "%", a special DEFAULT section).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

/// Folds a key to lower case (full Unicode lower-casing, locale independent).
std::string fold_ini_key(std::string_view key);

/// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

/// Why a text could not be read as an INI document, and where (line numbers start at 1).
struct IniParseError {
    std::size_t line = 0;
    std::string reason;
};

class IniDocument {
  public:
    using Entry = std::pair<std::string, std::string>;
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    /// Reads a document. Accepts LF, CR LF and CR line ends and a leading byte-order mark. Fails
    /// on text that is not UTF-8, text before the first section header, a section or key that
    /// occurs twice, and an entry line without "=" or ":" or without a key.
    static std::variant<IniDocument, IniParseError> parse(std::string_view text);

    /// The whole file: every section in order, "[name]", one "key = value" line per entry (line
    /// breaks inside a value continue on a line indented by one tab), then an empty line.
    std::string serialize() const;

    bool has_section(std::string_view name) const { return find_section(name) != nullptr; }
    /// Appends an empty section unless it exists.
    void add_section(std::string_view name);
    /// Removes a section with all its entries; nothing happens when it is missing.
    void remove_section(std::string_view name);
    /// The entries of a section in order (empty when the section is missing).
    const std::vector<Entry>& entries(std::string_view section) const;
    /// The value of a key (folded to lower case before the look-up).
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    /// Sets a key (folded) in a section, which is added when missing; a new key is appended, an
    /// existing one keeps its place.
    void set(std::string_view section, std::string_view key, std::string_view value);
    /// Removes a key (folded); returns whether it existed.
    bool remove(std::string_view section, std::string_view key);
    const std::vector<Section>& sections() const { return sections_; }

  private:
    const Section* find_section(std::string_view name) const;
    Section* find_section(std::string_view name);

    std::vector<Section> sections_;
};

}  // namespace velmora
