// The syntax highlighter of every built-in language on arbitrary text, row by row with the state
// carried from one row to the next, as the editor draws a file: each row ends, its tokens are in
// order, do not overlap and stay inside the row, and the state-only pass the editor uses for rows
// it does not draw agrees with the full one.

#include <string>
#include <vector>

#include "service/syntax/syntax_highlighter.hpp"
#include "fuzz_input.hpp"
#include "service/text/utf32.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size < 1 || size > 8192) return 0;
    static const std::vector<SyntaxRegistry::Entry> languages =
        SyntaxRegistry::builtin().available();
    fuzz::ByteReader reader(fuzz::as_text(data, size));
    const SyntaxRegistry::Entry& language = languages[reader.byte() % languages.size()];
    // the text as the editor holds it: characters, bad bytes already replaced
    const std::u32string text = to_u32(reader.rest());
    SyntaxState state = NO_SYNTAX_STATE;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(U'\n', start);
        const std::u32string_view row = std::u32string_view(text).substr(
            start, end == std::u32string::npos ? text.npos : end - start);
        const TokenizedLine line = language.highlighter->tokenize_line(row, state);
        std::uint32_t at = 0;
        for (const SyntaxToken& token : line.tokens) {
            fuzz::require(token.start >= at, "tokens are in order and do not overlap");
            fuzz::require(token.end <= row.size(), "a token stays inside its row");
            at = token.end;
        }
        fuzz::require(language.highlighter->end_state(row, state) == line.state,
                      "the state-only pass ends in the same state");
        state = line.state;
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return 0;
}
