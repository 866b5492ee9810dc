#pragma once
// Syntax highlighting in the text editor: an instance's language, the per-row token cache that a
// frame takes its colors from, the color pairs of the token types and the F4 language dialog.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "service/document/document.hpp"
#include "service/syntax/syntax_highlighter.hpp"

namespace velmora {

class Editor;
class Screen;

/// The color pair of a token type: "keyword" 200, "string" 201, "number" 202, "comment" 203,
/// "builtin" 204; a language's own types get the next numbers (205 on) when its colors are first
/// defined. 0 for a type without one. Shared by all editors: a number once given to a type is
/// never given to another.
int syntax_color_pair(TokenType type);

/// Defines pairs 200-204 and the pairs of the language's own colors (none for nullptr) on the
/// screen's default background.
void define_syntax_colors(Screen& screen, const SyntaxHighlighter* highlighter);

class EditorSyntax {
  public:
    explicit EditorSyntax(std::shared_ptr<const SyntaxHighlighter> highlighter = nullptr);

    /// The active language, or nullptr when nothing is colored.
    const std::shared_ptr<const SyntaxHighlighter>& highlighter() const { return highlighter_; }
    /// Makes another language (or none) active; the cache is emptied.
    void set_highlighter(std::shared_ptr<const SyntaxHighlighter> highlighter);
    void clear_cache();

    /// Brings the tokens of rows [top_row, bottom_row) up to date. Tokenizing starts below the
    /// nearest row above top_row whose text is unchanged, or, for a document, at the nearest
    /// checkpoint above it: the state at the start of every CHECKPOINT_ROWS-th row, computed once
    /// and forgotten from the first row an edit touched on. A row whose text and start state are
    /// unchanged keeps its tokens.
    void update(const Document& rows, long long top_row, long long bottom_row);
    void update(const std::vector<std::u32string>& rows, long long top_row, long long bottom_row);

    static constexpr long long CHECKPOINT_ROWS = 1000;
    /// The tokens of a row that the last update covered (empty otherwise).
    const std::vector<SyntaxToken>& tokens(long long row) const;
    /// The color pair of one character of the frame being drawn; the renderer asks for rows top
    /// to bottom and for columns left to right within a row.
    std::optional<int> pair_at(const Editor& editor, long long row, long long col);
    /// A new frame starts: the next row asked for is checked against the text again.
    void begin_frame() { walk_.active = false; }
    /// Rows tokenized so far; rows reused from the cache do not count.
    std::uint64_t tokenized_rows() const { return tokenized_rows_; }

  private:
    struct Entry {
        bool valid = false;
        bool has_tokens = false;
        SyntaxState start_state = NO_SYNTAX_STATE;
        SyntaxState end_state = NO_SYNTAX_STATE;
        std::size_t length = 0;
        std::size_t hash = 0;
        std::vector<SyntaxToken> tokens;
    };
    /// Where the renderer is: the row being drawn, the last column asked, the row's text when its
    /// tokens were taken and how much of it has been compared with the current text since.
    struct Walk {
        bool active = false;
        long long row = 0;
        long long col = 0;
        std::size_t checked = 0;
        std::size_t index = 0;
        std::u32string text;
    };

    using RowAt = std::function<const std::u32string&(long long row)>;
    /// The end state of a row that is not drawn, from its text in whatever form is cheapest.
    using EndStateAt = std::function<SyntaxState(long long row, SyntaxState state)>;
    /// `changed_from`: the first row changed since the last update, when known; checkpoints are
    /// used only then.
    void update_rows(const RowAt& row_at, const EndStateAt& end_state_at, long long row_count,
                     long long top_row, long long bottom_row,
                     std::optional<std::size_t> changed_from);
    void forget_far_entries(long long top_row, long long bottom_row);
    bool unchanged(const Entry& entry, const std::u32string& text) const;
    bool walk_continues(const std::u32string& line, long long row, long long col);

    std::shared_ptr<const SyntaxHighlighter> highlighter_;
    // Keyed by row, for the rows around the window only; an entry holds a hash of the row's
    // text rather than a copy.
    std::unordered_map<long long, Entry> cache_;
    // The state at the start of row i * CHECKPOINT_ROWS, for the first checkpoints_.size() of them.
    std::vector<SyntaxState> checkpoints_;
    Walk walk_;
    std::uint64_t tokenized_rows_ = 0;
};

/// The F4 dialog: lists the languages; the confirmed one becomes active, and confirming the
/// active one switches highlighting off. Always true (the editor keeps running).
bool select_syntax_highlighter(Editor& editor);

}  // namespace velmora
