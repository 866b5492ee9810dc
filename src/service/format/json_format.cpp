#include "service/format/json_format.hpp"

#include <unicode/utf8.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "service/number/number_text.hpp"

namespace velmora {

namespace {

// Bounds the recursion of the reader and of write_value. The root is read by value(0), so the
// outermost container runs at depth 1, and a container met at depth 1000 throws; 1000 nested
// levels are allowed.
constexpr int MAX_DEPTH = 1000;

struct NotJson {};

struct JsonMember;

// Only the fields that belong to `kind` are filled; the others stay empty.
struct JsonValue {
    enum Kind { NUL, TRUE, FALSE, INT, FLOAT, STRING, ARRAY, OBJECT } kind = NUL;
    std::string integer;  // INT: the decimal digits as written ("-0" becomes "0")
    double number = 0.0;  // FLOAT
    std::u16string str;   // STRING: UTF-16 code units, lone surrogates included
    std::vector<JsonValue> items;
    // A struct of its own rather than a pair: a vector may hold a type that is still
    // incomplete here, a pair of one may not (clang's instantiation of it fails).
    std::vector<JsonMember> members;
};

struct JsonMember {
    std::u16string key;
    JsonValue value;
};

// Hashes a key through std::hash of its u16string_view; object() uses it for its key index.
struct U16Hash {
    std::size_t operator()(const std::u16string& s) const {
        return std::hash<std::u16string_view>()(s);
    }
};

// Recursive descent over s_ with the cursor i_. Each method starts at its token and leaves i_ just
// after it.
class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Allows JSON white space before and after the value. Anything else after it, or an empty
    // text, throws.
    JsonValue document() {
        skip_ws();
        JsonValue v = value(0);
        skip_ws();
        if (i_ != s_.size()) throw NotJson{};
        return v;
    }

  private:
    void skip_ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    // The words are tried before number(), so "-Infinity" is taken as a word before number() would
    // reject a "-" followed by a letter.
    JsonValue value(int depth) {
        if (i_ >= s_.size()) throw NotJson{};
        JsonValue v;
        char c = s_[i_];
        if (c == '{' || c == '[') {
            if (depth >= MAX_DEPTH) throw NotJson{};
            return c == '{' ? object(depth + 1) : array(depth + 1);
        }
        if (c == '"') {
            v.kind = JsonValue::STRING;
            v.str = string();
        } else if (literal("null")) {
            v.kind = JsonValue::NUL;
        } else if (literal("true")) {
            v.kind = JsonValue::TRUE;
        } else if (literal("false")) {
            v.kind = JsonValue::FALSE;
        } else if (literal("NaN")) {
            v.kind = JsonValue::FLOAT;
            v.number = std::nan("");
        } else if (literal("Infinity")) {
            v.kind = JsonValue::FLOAT;
            v.number = HUGE_VAL;
        } else if (literal("-Infinity")) {
            v.kind = JsonValue::FLOAT;
            v.number = -HUGE_VAL;
        } else {
            number(v);
        }
        return v;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Reads the longest number prefix and leaves the rest to the caller. "01" yields INT "0" and
    // leaves "1"; "1." leaves the dot; "1e" leaves the "e"; the caller then throws on the stray
    // character. A fraction or a complete exponent makes the value FLOAT. An integer keeps its
    // exact digits, so values wider than any machine integer come out unchanged.
    void number(JsonValue& v) {
        std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !digit(s_[i_])) throw NotJson{};
        if (s_[i_] == '0') {
            ++i_;
        } else {
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        bool is_float = false;
        if (i_ + 1 < s_.size() && s_[i_] == '.' && digit(s_[i_ + 1])) {
            is_float = true;
            i_ += 2;
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            std::size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && digit(s_[j])) {
                is_float = true;
                i_ = j;
                while (i_ < s_.size() && digit(s_[i_])) ++i_;
            }
        }
        std::string_view literal = s_.substr(start, i_ - start);
        if (is_float) {
            v.kind = JsonValue::FLOAT;
            v.number = parse_decimal_float(literal);
        } else {
            v.kind = JsonValue::INT;
            v.integer = literal == "-0" ? "0" : std::string(literal);
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool unicode_escape(std::size_t at, char16_t& unit) const {
        if (at + 6 > s_.size() || s_[at] != '\\' || s_[at + 1] != 'u') return false;
        int v = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            int h = hex(s_[k]);
            if (h < 0) return false;
            v = v * 16 + h;
        }
        unit = static_cast<char16_t>(v);
        return true;
    }

    // Returns UTF-16 code units: each escape gives one unit, and raw UTF-8 is decoded and split
    // into surrogate pairs where needed.
    std::u16string string() {
        ++i_;  // opening quote
        std::u16string out;
        while (true) {
            if (i_ >= s_.size()) throw NotJson{};
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c < 0x20) throw NotJson{};  // control characters must be escaped
            if (c == '\\') {
                if (i_ + 1 >= s_.size()) throw NotJson{};
                char e = s_[i_ + 1];
                switch (e) {
                    case '"':
                        out += u'"';
                        break;
                    case '\\':
                        out += u'\\';
                        break;
                    case '/':
                        out += u'/';
                        break;
                    case 'b':
                        out += u'\b';
                        break;
                    case 'f':
                        out += u'\f';
                        break;
                    case 'n':
                        out += u'\n';
                        break;
                    case 'r':
                        out += u'\r';
                        break;
                    case 't':
                        out += u'\t';
                        break;
                    case 'u': {
                        char16_t unit;
                        if (!unicode_escape(i_, unit)) throw NotJson{};
                        out += unit;
                        i_ += 6;
                        continue;
                    }
                    default:
                        throw NotJson{};
                }
                i_ += 2;
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char16_t>(c);
                ++i_;
                continue;
            }
            // U8_NEXT advances index past the sequence and sets cp negative when it is malformed;
            // such bytes become U+FFFD. Example: U+1F600 gives 0xF600 after subtracting 0x10000,
            // so the units are D83D and DE00.
            UChar32 cp;
            auto index = static_cast<std::int32_t>(i_);
            U8_NEXT(reinterpret_cast<const std::uint8_t*>(s_.data()), index,
                    static_cast<std::int32_t>(s_.size()), cp);
            if (cp < 0) cp = 0xFFFD;
            i_ = static_cast<std::size_t>(index);
            if (cp > 0xFFFF) {
                out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                out += static_cast<char16_t>(cp);
            }
        }
    }

    JsonValue array(int depth) {
        JsonValue v;
        v.kind = JsonValue::ARRAY;
        ++i_;
        skip_ws();
        // An empty array may hold only white space. A trailing comma, as in [1,], makes value()
        // throw at "]".
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return v;
        }
        while (true) {
            skip_ws();
            v.items.push_back(value(depth));
            skip_ws();
            if (i_ >= s_.size()) throw NotJson{};
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == ']') {
                ++i_;
                return v;
            }
            throw NotJson{};
        }
    }

    JsonValue object(int depth) {
        JsonValue v;
        v.kind = JsonValue::OBJECT;
        // Maps each key to its position in members; it is local to this object.
        std::unordered_map<std::u16string, std::size_t, U16Hash> index;
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return v;
        }
        while (true) {
            skip_ws();
            if (i_ >= s_.size() || s_[i_] != '"') throw NotJson{};
            std::u16string key = string();
            skip_ws();
            if (i_ >= s_.size() || s_[i_] != ':') throw NotJson{};
            ++i_;
            skip_ws();
            JsonValue member = value(depth);
            // A repeated key keeps its first position and takes the last value.
            auto [it, inserted] = index.emplace(key, v.members.size());
            if (inserted) {
                v.members.push_back(JsonMember{std::move(key), std::move(member)});
            } else {
                v.members[it->second].value = std::move(member);
            }
            skip_ws();
            if (i_ >= s_.size()) throw NotJson{};
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] == '}') {
                ++i_;
                return v;
            }
            throw NotJson{};
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

void write_string(const std::u16string& s, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (char16_t u : s) {
        switch (u) {
            case u'"':
                out += "\\\"";
                continue;
            case u'\\':
                out += "\\\\";
                continue;
            case u'\n':
                out += "\\n";
                continue;
            case u'\r':
                out += "\\r";
                continue;
            case u'\t':
                out += "\\t";
                continue;
            case u'\b':
                out += "\\b";
                continue;
            case u'\f':
                out += "\\f";
                continue;
            default:
                break;
        }
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            out += "\\u";
            out += HEX[(u >> 12) & 15];
            out += HEX[(u >> 8) & 15];
            out += HEX[(u >> 4) & 15];
            out += HEX[u & 15];
        }
    }
    out += '"';
}

// Writes v starting at column `indent`. Each item or member goes on its own line two spaces
// deeper, and the closing bracket goes back at `indent`, with no trailing line feed. For example,
// {"a":[1]} becomes "{", "  "a": [", "    1", "  ]", "}". Empty containers stay [] and {}.
void write_value(const JsonValue& v, std::size_t indent, std::string& out) {
    switch (v.kind) {
        case JsonValue::NUL:
            out += "null";
            return;
        case JsonValue::TRUE:
            out += "true";
            return;
        case JsonValue::FALSE:
            out += "false";
            return;
        case JsonValue::INT:
            out += v.integer;
            return;
        case JsonValue::FLOAT:
            // NaN and the infinities are written as the words the reader accepts, so the output
            // can be read again.
            if (std::isnan(v.number)) {
                out += "NaN";
            } else if (std::isinf(v.number)) {
                out += v.number < 0 ? "-Infinity" : "Infinity";
            } else {
                out += float_repr(v.number);
            }
            return;
        case JsonValue::STRING:
            write_string(v.str, out);
            return;
        case JsonValue::ARRAY:
            if (v.items.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (std::size_t k = 0; k < v.items.size(); ++k) {
                out += k == 0 ? "\n" : ",\n";
                out.append(indent + 2, ' ');
                write_value(v.items[k], indent + 2, out);
            }
            out += '\n';
            out.append(indent, ' ');
            out += ']';
            return;
        case JsonValue::OBJECT:
            if (v.members.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            for (std::size_t k = 0; k < v.members.size(); ++k) {
                out += k == 0 ? "\n" : ",\n";
                out.append(indent + 2, ' ');
                write_string(v.members[k].key, out);
                out += ": ";
                write_value(v.members[k].value, indent + 2, out);
            }
            out += '\n';
            out.append(indent, ' ');
            out += '}';
            return;
    }
}

}  // namespace

// Any NotJson from the reader leaves the text unformatted, and the partly built tree is dropped.
std::optional<std::string> format_json_text(std::string_view text) {
    JsonValue root;
    try {
        root = Reader(text).document();
    } catch (const NotJson&) {
        return std::nullopt;
    }
    std::string out;
    write_value(root, 0, out);
    return out;
}

}  // namespace velmora
