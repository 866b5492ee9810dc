/*
 * Parses a replacement template once into a list of parts and expands that list for each match.
 * The template is decoded to UTF-32 and split by Tokenizer into single characters or backslash
 * pairs, which the constructor turns into literal runs (buffered as UTF-8) or group numbers. Each
 * group reference first flushes the pending literal run, so parts_ keeps the template's order.
 * Fault positions count characters of the decoded template. expand then walks parts_, appending
 * literal text or the byte range of a group from the subject.
 */
#include "service/query/replace_template.hpp"

#include <unicode/uchar.h>

#include <optional>

#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// These predicates accept ASCII only, so other Unicode digits never count as group numbers or
// octal digits.
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_octal(char32_t c) { return c >= '0' && c <= '7'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first character must be '_' or have XID_Start, each later one XID_Continue; an empty name is
// rejected.
bool is_identifier(std::u32string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        UChar32 c = static_cast<UChar32>(name[i]);
        bool ok = i == 0 ? (c == '_' || u_hasBinaryProperty(c, UCHAR_XID_START))
                         : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
        if (!ok) return false;
    }
    return true;
}

// Decimal digits without leading zeros, for a group number of any size.
std::string number_text(std::u32string_view digits) {
    // The loop stops before the last digit, so an all-zero number keeps one zero: "000" gives "0",
    // "007" gives "7".
    std::size_t i = 0;
    while (i + 1 < digits.size() && digits[i] == '0') ++i;
    return to_utf8(digits.substr(i));
}

// Reads the template token by token: one character, or a backslash with the character after it.
// Faults are reported with the position (in characters) where they were found.
class Tokenizer {
  public:
    // Advancing here loads the first token into next_, so a template that is just a backslash
    // throws already at construction; `source` is held by reference and must outlive the
    // tokenizer.
    explicit Tokenizer(const std::u32string& source) : s_(source) { advance(); }

    // Returns the pending token and loads the next one; an empty optional means the template is
    // used up.
    std::optional<std::u32string> get() {
        std::optional<std::u32string> token = next_;
        advance();
        return token;
    }
    const std::optional<std::u32string>& peek() const { return next_; }
    // Only single-character tokens are tested, so an escape pair never satisfies the predicate.
    bool next_is(bool (*predicate)(char32_t)) const {
        return next_ && next_->size() == 1 && predicate((*next_)[0]);
    }
    bool match(char32_t c) {
        if (next_ && next_->size() == 1 && (*next_)[0] == c) {
            advance();
            return true;
        }
        return false;
    }
    // index_ already points past the pending token, so its length is taken off to give the token's
    // start; for "ab" after one get(), index_ is 2 and next_ is "b", giving 1.
    std::size_t tell() const { return index_ - (next_ ? next_->size() : 0); }

    /// The text up to the terminator (consumed).
    std::u32string get_until(char32_t terminator, const std::string& what) {
        std::u32string result;
        while (true) {
            std::optional<std::u32string> c = next_;
            advance();
            if (!c) {
                // Text ran out before any name character was read.
                if (result.empty()) throw error("missing " + what);
                // The offset moves the reported position back to where the name began.
                throw error(
                    std::string("missing ") + static_cast<char>(terminator) + ", unterminated name",
                    result.size());
            }
            if (c->size() == 1 && (*c)[0] == terminator) {
                // Offset 1 moves the position back onto the terminator itself, as the terminator
                // was consumed.
                if (result.empty()) throw error("missing " + what, 1);
                break;
            }
            result += *c;
        }
        return result;
    }

    // `offset` counts characters back from the start of the pending token.
    VelmoraError error(const std::string& message, std::size_t offset = 0) const {
        return error_at(message, tell() - offset);
    }
    VelmoraError error_at(const std::string& message, std::size_t pos) const {
        std::string text = message + " at position " + std::to_string(pos);
        if (s_.find(U'\n') != std::u32string::npos) {
            std::size_t line = 1;
            std::size_t last_newline = std::u32string::npos;
            for (std::size_t i = 0; i < pos && i < s_.size(); ++i) {
                if (s_[i] == U'\n') {
                    ++line;
                    last_newline = i;
                }
            }
            std::size_t column =
                last_newline == std::u32string::npos ? pos + 1 : pos - last_newline;
            text += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
        }
        return VelmoraError("re.error", text);
    }

  private:
    void advance() {
        if (index_ >= s_.size()) {
            next_.reset();
            return;
        }
        char32_t c = s_[index_];
        // A backslash always takes the next character with it; a lone trailing backslash is
        // reported at its own index.
        if (c == '\\') {
            if (index_ + 1 >= s_.size())
                throw error_at("bad escape (end of pattern)", s_.size() - 1);
            next_ = s_.substr(index_, 2);
            index_ += 2;
            return;
        }
        next_ = std::u32string(1, c);
        index_ += 1;
    }

    const std::u32string& s_;
    std::size_t index_ = 0;
    std::optional<std::u32string> next_;
};

// Zero means "not a control escape"; none of the listed escapes maps to zero.
char32_t control_escape(char32_t c) {
    switch (c) {
        case 'a':
            return 0x07;
        case 'b':
            return 0x08;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        case 'v':
            return 0x0B;
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

}  // namespace

ReplaceTemplate::ReplaceTemplate(std::string_view replacement, const Regex& pattern) {
    const std::u32string source = to_u32(replacement);
    // The group count bounds every numeric reference.
    const int groups = pattern.group_count();
    std::string literal;
    // The moved-from string is cleared so the next run starts empty.
    auto flush_literal = [&] {
        if (!literal.empty()) parts_.push_back({std::move(literal), -1});
        literal.clear();
    };

    Tokenizer s(source);
    // A group reference; `digits` is the number as typed, `pos` how far back it starts.
    auto add_group = [&](std::u32string_view digits, std::size_t pos) {
        // Compare as text, so that any number of digits is handled without overflow.
        std::string number = number_text(digits);
        std::string limit = std::to_string(groups);
        // Lengths are compared first because number_text has no leading zeros; with 12 groups,
        // "13" fails by value and "100" by length. std::stoi then only sees values up to the group
        // count.
        bool too_large =
            number.size() > limit.size() || (number.size() == limit.size() && number > limit);
        if (too_large) throw s.error("invalid group reference " + number, pos);
        flush_literal();
        parts_.push_back({"", std::stoi(number)});
    };

    while (true) {
        std::optional<std::u32string> token = s.get();
        if (!token) break;
        if ((*token)[0] != '\\') {
            utf8::append(literal, (*token)[0]);
            continue;
        }
        char32_t c = (*token)[1];
        // An empty name is already rejected by get_until, so an all-digit name has at least one
        // digit; the offset name.size() + 1 steps back over '>' to the name's first character.
        if (c == 'g') {
            if (!s.match('<')) throw s.error("missing <");
            std::u32string name = s.get_until('>', "group name");
            bool numeric = true;
            for (char32_t ch : name) numeric = numeric && is_digit(ch);
            if (numeric) {
                add_group(name, name.size() + 1);
                continue;
            }
            if (!is_identifier(name)) {
                throw s.error("bad character in group name " + quoted_form(to_utf8(name)),
                              name.size() + 1);
            }
            int index = pattern.group_index(to_utf8(name));
            // This error carries no position and uses its own kind.
            if (index < 0)
                throw VelmoraError("IndexError",
                                   "unknown group name " + quoted_form(to_utf8(name)));
            flush_literal();
            parts_.push_back({"", index});
        } else if (c == '0') {
            std::u32string digits;
            if (s.next_is(is_octal)) {
                digits += (*s.get())[0];
                if (s.next_is(is_octal)) digits += (*s.get())[0];
            }
            char32_t code = 0;
            for (char32_t d : digits) code = code * 8 + (d - '0');
            utf8::append(literal, code);
        } else if (is_digit(c)) {
            std::u32string digits(1, c);
            bool octal = false;
            if (s.next_is(is_digit)) {
                digits += (*s.get())[0];
                if (is_octal(c) && is_octal(digits[1]) && s.next_is(is_octal)) {
                    digits += (*s.get())[0];
                    octal = true;
                    char32_t code = 0;
                    for (char32_t d : digits) code = code * 8 + (d - '0');
                    utf8::append(literal, code);
                }
            }
            if (!octal) add_group(digits, digits.size());
        } else if (char32_t control = control_escape(c); control != 0) {
            utf8::append(literal, control);
        } else if (is_ascii_letter(c)) {
            throw s.error("bad escape " + to_utf8(*token), token->size());
        } else {
            literal += to_utf8(*token);
        }
    }
    // Literal text after the last group reference is stored here.
    flush_literal();
}

void ReplaceTemplate::expand(const Regex::Match& match, std::string_view subject,
                             std::string& out) const {
    for (const Part& part : parts_) {
        if (part.group < 0) {
            out.append(part.literal);
            continue;
        }
        // References past the match's group list insert nothing, just as a group that took no part
        // (start -1) does.
        if (static_cast<std::size_t>(part.group) >= match.groups.size()) continue;
        auto [start, end] = match.groups[static_cast<std::size_t>(part.group)];
        if (start < 0) continue;
        out.append(
            subject.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
}

}  // namespace velmora
