/*
 * Splits a command line into words using POSIX shell quoting, with no expansion and no comments.
 * Unquoted backslashes, single quotes and double quotes may join inside one word. An unterminated
 * quote or a trailing backslash throws VelmoraError of kind "ValueError".
 */
#include "service/text/shell_words.hpp"

#include "domain/errors.hpp"

namespace velmora {

std::vector<std::string> split_shell_words(std::string_view text) {
    // The rules of a POSIX shell's word splitting without any expansion and without comments.
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Only these four characters separate words; any other byte, including other controls, belongs
    // to a word.
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < n) {
        char c = text[i];
        if (is_space(c)) {
            if (in_word) {
                words.push_back(std::move(word));
                word.clear();
                in_word = false;
            }
            ++i;
            continue;
        }
        // Any quote or escape starts a word, so '' or "" alone yields one empty word.
        in_word = true;
        if (c == '\\') {
            if (i + 1 >= n) throw VelmoraError("ValueError", "No escaped character");
            word.push_back(text[i + 1]);
            i += 2;
        } else if (c == '\'') {
            // Single quotes allow no escapes; everything up to the next quote is copied as is.
            std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos)
                throw VelmoraError("ValueError", "No closing quotation");
            word.append(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= n) throw VelmoraError("ValueError", "No closing quotation");
                char d = text[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                if (d == '\\') {
                    if (i + 1 >= n) throw VelmoraError("ValueError", "No escaped character");
                    char e = text[i + 1];
                    // Inside double quotes a backslash escapes only '"' and '\'; before any other
                    // character it is kept, so "a\n" gives the four characters a, \, n.
                    if (e != '"' && e != '\\') word.push_back('\\');
                    word.push_back(e);
                    i += 2;
                    continue;
                }
                word.push_back(d);
                ++i;
            }
        } else {
            word.push_back(c);
            ++i;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

}  // namespace velmora
