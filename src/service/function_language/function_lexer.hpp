#pragma once
// Splits a function query into tokens: names, keywords, decimal integers, quoted texts (with
// their escapes decoded) and operators. Columns count characters from 1.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Token {
    enum class Kind { END, NAME, KEYWORD, INTEGER, TEXT, OPERATOR, ERROR };

    Kind kind = Kind::END;
    /// The name, keyword or operator as written, or a text literal's decoded content.
    std::u32string text;
    /// An integer literal's value, up to 2^63 (its negation still fits in 64 bits).
    unsigned long long integer = 0;
    /// The integer literal is larger than 2^63.
    bool too_large = false;
    /// Why the query could not be read here (ERROR tokens).
    std::string error;
    std::size_t column = 1;
    /// Characters of the query the token spans.
    std::size_t length = 0;

    bool is(Kind k, std::u32string_view spelling) const { return kind == k && text == spelling; }
    bool is_operator(std::u32string_view spelling) const { return is(Kind::OPERATOR, spelling); }
    bool is_keyword(std::u32string_view spelling) const { return is(Kind::KEYWORD, spelling); }
};

/// The tokens of `query`, ending with one END token, or with an ERROR token where reading
/// failed.
std::vector<Token> tokenize_function(std::u32string_view query);

}  // namespace velmora
