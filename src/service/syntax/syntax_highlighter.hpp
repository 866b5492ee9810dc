#pragma once
// Syntax highlighting by language. A highlighter is built once from data (word lists, patterns,
// comment prefixes, region delimiters) and turns one line into typed tokens, carrying an open
// multi-line comment or string from one line to the next. Languages live in a registry and are
// found by name or by file suffix.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/query/regex.hpp"

namespace velmora {

/// Token types are small numbers shared by all languages: the five base types first, then a
/// language's own types (the names of its extra pattern groups) in the order they are first named.
using TokenType = std::uint16_t;
inline constexpr TokenType TOKEN_KEYWORD = 0;
inline constexpr TokenType TOKEN_STRING = 1;
inline constexpr TokenType TOKEN_NUMBER = 2;
inline constexpr TokenType TOKEN_COMMENT = 3;
inline constexpr TokenType TOKEN_BUILTIN = 4;

/// The number of a token type name; a name seen for the first time gets the next number.
TokenType token_type(std::string_view name);
const std::string& token_type_name(TokenType type);

/// Columns [start, end) of one line (counted in characters) and their type.
struct SyntaxToken {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    TokenType type = TOKEN_KEYWORD;
    bool operator==(const SyntaxToken&) const = default;
};

/// The multi-line region open at the end of a line: NO_SYNTAX_STATE, or the number that one
/// highlighter gave to a (start pattern, end pattern) pair. Equal pattern pairs get equal
/// numbers, so two states of the same highlighter compare as numbers.
using SyntaxState = std::uint32_t;
inline constexpr SyntaxState NO_SYNTAX_STATE = 0;

struct TokenizedLine {
    std::vector<SyntaxToken> tokens;
    SyntaxState state = NO_SYNTAX_STATE;
};

/// The end of a multi-line region: a pattern, or a function that builds the pattern from the
/// texts of the start match's groups (group 0 first; "" for a group that took no part).
struct RegionEnd {
    std::string pattern;
    std::function<std::string(const std::vector<std::string>& groups)> build;
};

/// What a language is made of. Empty members are absent; patterns use the program's pattern
/// dialect ((?P<name>...), scoped flags such as (?i:...) and (?x:...)).
struct LanguageDefinition {
    std::string name;
    std::vector<std::string> extensions;
    std::vector<std::string> keywords;
    bool keywords_case_insensitive = false;
    /// Words that count only when an opening parenthesis follows (after optional blanks).
    std::vector<std::string> builtins;
    bool builtins_case_insensitive = false;
    /// Matched in verbose mode: blanks in it are insignificant.
    std::string number_pattern;
    /// Further alternatives of the plain pattern, each holding a named group.
    std::vector<std::string> extra_plain_patterns;
    /// Group name of an extra pattern -> token type name.
    std::vector<std::pair<std::string, std::string>> extra_group_to_token;
    std::string simple_string_pattern;
    std::vector<std::string> line_comment_prefixes;
    /// Start patterns of multi-line regions, in order; when empty, the keys of the end map.
    std::vector<std::string> multiline_delimiters;
    /// Start pattern -> its end; a start without an entry ends with itself.
    std::vector<std::pair<std::string, RegionEnd>> multiline_end_delimiters;
    bool multiline_delimiters_case_insensitive = false;
    /// Start pattern -> token type name of its region (default "string").
    std::vector<std::pair<std::string, std::string>> state_token_map;
    /// A start delimiter directly after this character does not open a region; "" for none.
    std::string delimiter_escape_char = "\\";
    /// Token type name -> color name ("red", "lightblue", ...), in order.
    std::vector<std::pair<std::string, std::string>> token_color_map;
};

class SyntaxHighlighter {
  public:
    /// Compiles the language; throws RegexError for an invalid pattern.
    explicit SyntaxHighlighter(const LanguageDefinition& definition);
    ~SyntaxHighlighter();
    SyntaxHighlighter(const SyntaxHighlighter&) = delete;
    SyntaxHighlighter& operator=(const SyntaxHighlighter&) = delete;

    /// The tokens of one line (ascending, not overlapping) and the state at its end, given the
    /// state at its start.
    TokenizedLine tokenize_line(std::u32string_view line, SyntaxState state) const;
    /// The same for a line in UTF-8; token columns still count characters.
    TokenizedLine tokenize_line(std::string_view line, SyntaxState state) const;
    /// Only the state at the end of a line, as tokenize_line gives it, for lines that are not
    /// drawn: keywords, numbers and the like never change the state, so they are not looked for.
    SyntaxState end_state(std::u32string_view line, SyntaxState state) const;
    /// The same for a line in UTF-8.
    SyntaxState end_state(std::string_view line, SyntaxState state) const;

    /// (token type, color name) in the language's order.
    const std::vector<std::pair<TokenType, std::string>>& token_colors() const { return colors_; }
    /// The combined pattern of keywords, built-ins, numbers and extra patterns; "" when none.
    const std::string& plain_pattern_text() const;

  private:
    struct Region;
    struct OpenRegion;
    class Candidates;

    SyntaxState state_of(std::size_t region, std::shared_ptr<const Regex> end) const;
    std::shared_ptr<const Regex> end_of(std::size_t region, const Regex::Match& start,
                                        std::string_view line) const;
    bool escaped(std::string_view line, std::size_t pos) const;
    template <typename Add>
    void tokenize_plain(std::string_view segment, std::size_t offset, Add& add) const;
    TokenizedLine tokenize(std::string_view line, SyntaxState state, bool with_tokens) const;

    std::unique_ptr<Regex> plain_;
    /// Capture group number -> token type, for the groups of the plain pattern that have one.
    std::vector<std::pair<int, TokenType>> plain_groups_;
    std::unique_ptr<Regex> simple_string_;
    std::vector<std::string> line_comments_;
    std::vector<Region> regions_;
    bool regions_case_insensitive_ = false;
    /// The fixed texts that every region starts with, when all of them do.
    std::vector<std::string> start_literals_;
    bool starts_are_literal_ = true;
    std::string escape_;
    std::vector<std::pair<TokenType, std::string>> colors_;
    // Open regions are numbered as they are met; built end patterns (one per distinct start
    // match) are compiled once. Tokenizing is logically const.
    mutable std::vector<OpenRegion> open_regions_;
    mutable std::map<std::string, SyntaxState, std::less<>> state_numbers_;
    mutable std::map<std::string, std::shared_ptr<const Regex>, std::less<>> built_ends_;
};

/// The color number of a color name: "red" 1 ... "white" 7, "light..." adds 8; the name is
/// case-insensitive. nullopt for a name that is not one of the eight base colors.
std::optional<int> syntax_color_number(std::string_view name);

/// The suffix that picks a file's language: the last path component from its last ".", unless
/// that dot is the component's first or last character ("" then).
std::string file_suffix(std::string_view path);

/// Languages by case-folded name and by case-folded suffix.
class SyntaxRegistry {
  public:
    struct Entry {
        std::string name;  ///< case-folded
        std::shared_ptr<const SyntaxHighlighter> highlighter;
        std::vector<std::string> extensions;  ///< as registered
    };

    /// Builds a language and stores it under its name and each suffix, replacing an earlier
    /// language of the same name or suffix. Throws "register requires 'name'" / "...
    /// 'extensions'" when they are empty, and RegexError for an invalid pattern.
    std::shared_ptr<const SyntaxHighlighter> register_language(const LanguageDefinition& language);
    /// By suffix first, then by name; nullptr for an empty or unknown key.
    std::shared_ptr<const SyntaxHighlighter> get_plugin(std::string_view key) const;
    /// All languages, sorted by name.
    std::vector<Entry> available() const;

    /// The program's registry, holding the built-in languages.
    static SyntaxRegistry& builtin();

  private:
    std::map<std::string, std::shared_ptr<const SyntaxHighlighter>, std::less<>> by_name_;
    std::map<std::string, std::shared_ptr<const SyntaxHighlighter>, std::less<>> by_extension_;
    std::map<std::string, std::vector<std::string>, std::less<>> extensions_by_name_;
};

/// Registers python, java, autoit, c/c++, lua and rust.
void register_builtin_languages(SyntaxRegistry& registry);

}  // namespace velmora
