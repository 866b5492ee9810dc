/*
 * Splits a query into tokens. After skipping spaces it reads a text literal, an integer literal, a
 * name or keyword, or an operator, choosing by the first character. Tokens are gathered until an
 * END or ERROR token, which is always the last one. Columns are 1-based positions in code points,
 * and lengths count code points too.
 */
#include "service/function_language/function_lexer.hpp"

#include <unicode/uchar.h>

#include <array>

#include "service/text/char_class.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

// A name becomes a keyword only on an exact match, so "True" stays a name.
constexpr std::array<std::u32string_view, 9> KEYWORDS = {U"lambda", U"if", U"else", U"or",   U"and",
                                                         U"not",    U"in", U"true", U"false"};

// Two-character operators first, so that "<=" is not read as "<" and "=".
constexpr std::array<std::u32string_view, 16> OPERATORS = {U"==", U"!=", U"<=", U">=", U"<", U">",
                                                           U"(",  U")",  U"[",  U"]",  U":", U",",
                                                           U".",  U"+",  U"-",  U"*"};

// Literals up to 2^63 are kept and larger ones are flagged. 9223372036854775808 fits, because
// 922337203685477580 is not above (2^63 - 8) / 10, while a final 9 would set too_large.
constexpr unsigned long long INTEGER_CEILING = 1ULL << 63;

bool has_property(char32_t c, UProperty property) {
    // Values above 0x10FFFF are rejected before ICU is asked.
    return c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), property);
}

// '_' is allowed by hand at the start of a name.
bool is_name_start(char32_t c) { return c == U'_' || has_property(c, UCHAR_XID_START); }
bool is_name_part(char32_t c) { return has_property(c, UCHAR_XID_CONTINUE); }

int hex_value(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

class Lexer {
  public:
    explicit Lexer(std::u32string_view query) : q_(query) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        for (;;) {
            while (pos_ < q_.size() && charclass::is_space(q_[pos_])) ++pos_;
            Token token = next();
            Token::Kind kind = token.kind;
            tokens.push_back(std::move(token));
            if (kind == Token::Kind::END || kind == Token::Kind::ERROR) return tokens;
        }
    }

  private:
    Token start(Token::Kind kind) const {
        Token token;
        token.kind = kind;
        token.column = pos_ + 1;
        return token;
    }

    Token finish(Token token) const {
        // The start index is column - 1, so a "<=" starting at index 4 gets column 5, pos_ becomes
        // 6 and the length is 2.
        token.length = pos_ + 1 - token.column;
        return token;
    }

    Token error_at(std::size_t at, std::string message) const {
        Token token;
        token.kind = Token::Kind::ERROR;
        token.column = at + 1;
        token.error = std::move(message);
        return token;
    }

    Token next() {
        if (pos_ >= q_.size()) return start(Token::Kind::END);
        char32_t c = q_[pos_];
        if (c == U'\'' || c == U'"') return text_literal();
        if (c >= U'0' && c <= U'9') return integer_literal();
        if (is_name_start(c)) return name();
        // The first listed operator that matches wins, which is why two-character operators come
        // first.
        for (std::u32string_view op : OPERATORS) {
            if (q_.substr(pos_, op.size()) == op) {
                Token token = start(Token::Kind::OPERATOR);
                token.text = op;
                pos_ += op.size();
                return finish(std::move(token));
            }
        }
        // The error reports the single offending character, quoted.
        return error_at(pos_, "unexpected character " + quoted_form(to_utf8(q_.substr(pos_, 1))));
    }

    Token name() {
        Token token = start(Token::Kind::NAME);
        std::size_t begin = pos_++;
        while (pos_ < q_.size() && is_name_part(q_[pos_])) ++pos_;
        token.text = q_.substr(begin, pos_ - begin);
        for (std::u32string_view keyword : KEYWORDS) {
            if (token.text == keyword) token.kind = Token::Kind::KEYWORD;
        }
        return finish(std::move(token));
    }

    Token integer_literal() {
        Token token = start(Token::Kind::INTEGER);
        while (pos_ < q_.size() && q_[pos_] >= U'0' && q_[pos_] <= U'9') {
            unsigned long long digit = q_[pos_] - U'0';
            // Once too_large is set it stays set, and the remaining digits are still consumed so
            // the token ends after the number.
            if (!token.too_large && token.integer > (INTEGER_CEILING - digit) / 10) {
                token.too_large = true;
            }
            if (!token.too_large) token.integer = token.integer * 10 + digit;
            ++pos_;
        }
        return finish(std::move(token));
    }

    /// Reads `digits` hexadecimal digits after an escape's letter; -1 when they are not there.
    long hex_escape(std::size_t digits) {
        long value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            // pos_ stays after any digits already read when this fails.
            if (pos_ >= q_.size() || hex_value(q_[pos_]) < 0) return -1;
            value = value * 16 + hex_value(q_[pos_++]);
        }
        return value;
    }

    Token text_literal() {
        Token token = start(Token::Kind::TEXT);
        char32_t quote = q_[pos_++];
        for (;;) {
            // The error points at the opening quote.
            if (pos_ >= q_.size()) return error_at(token.column - 1, "unterminated text");
            char32_t c = q_[pos_];
            if (c == quote) {
                ++pos_;
                return finish(std::move(token));
            }
            if (c != U'\\') {
                token.text.push_back(c);
                ++pos_;
                continue;
            }
            std::size_t escape_at = pos_++;
            // A backslash at the very end gets kind '\0', which is an invalid escape.
            char32_t kind = pos_ < q_.size() ? q_[pos_++] : U'\0';
            long value = -1;
            switch (kind) {
                case U'\\':
                case U'\'':
                case U'"':
                    value = kind;
                    break;
                case U'n':
                    value = U'\n';
                    break;
                case U't':
                    value = U'\t';
                    break;
                case U'r':
                    value = U'\r';
                    break;
                case U'x':
                    value = hex_escape(2);
                    break;
                case U'u':
                    value = hex_escape(4);
                    // A lone surrogate half is no character.
                    if (value >= 0xD800 && value <= 0xDFFF) value = -1;
                    break;
                default:
                    break;
            }
            // The error points at the backslash.
            if (value < 0) return error_at(escape_at, "invalid escape sequence");
            token.text.push_back(static_cast<char32_t>(value));
        }
    }

    std::u32string_view q_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize_function(std::u32string_view query) { return Lexer(query).run(); }

}  // namespace velmora
