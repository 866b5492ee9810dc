/*
 * Implements the text methods and the len, str and int functions that parsed function queries
 * call. METHODS lists each name with its argument range and the routine that runs it; find_method
 * hands out a pointer into that table while a query is parsed, and call_method later finds the
 * routine by that same pointer. Each routine checks its argument types, computes a Value, and
 * charges the length of any new text to the evaluation's budget before building it, so that
 * results too long for the budget fail early. TextFinder gives count, find, replace and
 * text_contains a search that stays linear for long needles.
 */
#include "service/function_language/function_methods.hpp"

#include <unicode/uchar.h>

#include <climits>
#include <cstdint>

#include "service/function_language/text_methods.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

using Args = std::vector<Value>;
using Impl = Value (*)(const MethodSignature&, const Value&, const Args&, Evaluation&);

// --- searching --------------------------------------------------------------------------------

/// Finds a needle from a start position. Long needles go through Knuth-Morris-Pratt, so that
/// `x.count(x[1:])` on a long line stays linear instead of comparing every pair of positions.
class TextFinder {
  public:
    // The finder keeps only a view of the needle, so the needle's storage must outlive it. For
    // needles of at most SHORT_NEEDLE characters no table is built, and an empty failure_ later
    // tells find to use the library search.
    explicit TextFinder(std::u32string_view needle) : needle_(needle) {
        if (needle.size() <= SHORT_NEEDLE) return;
        // failure_[i] becomes the length of the longest proper prefix of needle[0..i] that is also
        // a suffix of it. For "abab" the table is 0, 0, 1, 2.
        failure_.assign(needle.size(), 0);
        std::uint32_t k = 0;
        for (std::size_t i = 1; i < needle.size(); ++i) {
            while (k > 0 && needle[i] != needle[k]) k = failure_[k - 1];
            if (needle[i] == needle[k]) ++k;
            failure_[i] = k;
        }
    }

    /// The first position at or after `from` where the needle starts, or npos.
    std::size_t find(std::u32string_view text, std::size_t from) const {
        // An empty table means a short needle; an empty needle also takes this path and is found
        // at `from`.
        if (failure_.empty()) return text.find(needle_, from);
        // k counts the needle characters matched so far. It starts at 0 on every call, so a search
        // never carries over a partial match from before `from`.
        std::uint32_t k = 0;
        for (std::size_t i = from; i < text.size(); ++i) {
            while (k > 0 && text[i] != needle_[k]) k = failure_[k - 1];
            if (text[i] == needle_[k]) ++k;
            // The match ends at i, so it starts needle_.size() - 1 characters earlier.
            if (k == needle_.size()) return i + 1 - needle_.size();
        }
        return std::u32string_view::npos;
    }

  private:
    static constexpr std::size_t SHORT_NEEDLE = 16;
    std::u32string_view needle_;
    std::vector<std::uint32_t> failure_;
};

/// Non-overlapping occurrences, from the left; an empty needle occurs between all characters.
std::size_t count_occurrences(std::u32string_view text, std::u32string_view needle) {
    // "ab" has three positions for an empty needle: before a, between a and b, and after b.
    if (needle.empty()) return text.size() + 1;
    TextFinder finder(needle);
    std::size_t count = 0;
    for (std::size_t at = finder.find(text, 0); at != std::u32string_view::npos;
         at = finder.find(text, at + needle.size())) {
        ++count;
    }
    return count;
}

// --- argument checks ---------------------------------------------------------------------------

std::string call_name(const MethodSignature& signature) { return to_utf8(signature.name) + "()"; }

// Raises the operand error of this call when argument i is not a text. Callers rely on the parser
// having already checked that the argument count is allowed.
const Value& text_arg(const MethodSignature& signature, const Value& self, const Args& args,
                      std::size_t i) {
    if (args[i].type != Value::Type::TEXT)
        fail_operands(call_name(signature), self.type, args[i].type);
    return args[i];
}

long long integer_arg(const MethodSignature& signature, const Value& self, const Args& args,
                      std::size_t i) {
    if (args[i].type != Value::Type::INTEGER) {
        fail_operands(call_name(signature), self.type, args[i].type);
    }
    return args[i].integer;
}

/// The fill character of center, ljust and rjust (a blank when not given).
char32_t fill_arg(const MethodSignature& signature, const Value& self, const Args& args) {
    // The fill is the second argument; the first is the width.
    if (args.size() < 2) return U' ';
    const Value& fill = text_arg(signature, self, args, 1);
    if (fill.text.size() != 1) {
        throw FunctionError("the fill character must be exactly one character long");
    }
    return fill.text[0];
}

Value produce(Evaluation& ev, std::u32string text) {
    // Charges the new text's length to the evaluation's budget before wrapping it as a value.
    ev.budget.reserve(text.size());
    return Value::of_text(std::move(text));
}

// --- methods -----------------------------------------------------------------------------------

Value run_test(const MethodSignature& signature, const Value& self, const Args&, Evaluation&) {
    // Looks up the character test registered under the method's name and applies it to the whole
    // text.
    return Value::of_truth((*find_text_test(signature.name))(self.text));
}

Value run_transform(const MethodSignature& signature, const Value& self, const Args&,
                    Evaluation& ev) {
    std::u32string out;
    // The transform is given the space left in the budget and returns false when its output would
    // exceed it.
    std::size_t limit = ev.budget.available();
    if (!(*find_text_transform(signature.name))(ev.mapper, self.text, out, limit)) {
        fail_result_too_long();
    }
    return produce(ev, std::move(out));
}

Value run_strip(const MethodSignature& signature, const Value& self, const Args& args,
                Evaluation&) {
    // The name picks the sides: strip trims both, lstrip only the leading end and rstrip only the
    // trailing end. Without an argument, strip_text decides what counts as a blank; with one, its
    // characters are the set to remove.
    bool leading = signature.name != U"rstrip";
    bool trailing = signature.name != U"lstrip";
    if (args.empty()) return self.part(strip_text(self.text, leading, trailing));
    const Value& chars = text_arg(signature, self, args, 0);
    return self.part(strip_chars(self.text, chars.text, leading, trailing));
}

Value run_replace(const MethodSignature& signature, const Value& self, const Args& args,
                  Evaluation& ev) {
    std::u32string_view old_text = text_arg(signature, self, args, 0).text;
    std::u32string_view new_text = text_arg(signature, self, args, 1).text;
    std::u32string_view text = self.text;
    // The result's length is known before it is built: the kept characters plus count copies of
    // new_text.
    std::size_t count = count_occurrences(text, old_text);
    // Checked before building: count * len(new) can overflow for long texts.
    std::size_t limit = ev.budget.available();
    std::size_t kept = text.size() - (old_text.empty() ? 0 : count * old_text.size());
    // This dividing form stays within range where count * size could wrap. With limit 100, kept 90
    // and new_text of 3 characters, 10 / 3 = 3 replacements fit (99 characters) and a fourth
    // fails. When kept exceeds the limit, the room is 0, so any replacement fails.
    if (!new_text.empty() && count > (limit - std::min(limit, kept)) / new_text.size()) {
        fail_result_too_long();
    }
    ev.budget.reserve(kept + count * new_text.size());
    std::u32string out;
    out.reserve(kept + count * new_text.size());
    // With an empty old_text, new_text goes before every character and once at the end, so
    // "ab".replace("", "-") gives "-a-b-".
    if (old_text.empty()) {
        for (char32_t c : text) {
            out += new_text;
            out.push_back(c);
        }
        out += new_text;
        return Value::of_text(std::move(out));
    }
    TextFinder finder(old_text);
    std::size_t from = 0;
    for (std::size_t at = finder.find(text, 0); at != std::u32string_view::npos;
         at = finder.find(text, from)) {
        // Copies the characters between the previous match and this one.
        out.append(text.substr(from, at - from));
        out += new_text;
        from = at + old_text.size();
    }
    out.append(text.substr(from));
    return Value::of_text(std::move(out));
}

Value run_affix(const MethodSignature& signature, const Value& self, const Args& args,
                Evaluation&) {
    std::u32string_view affix = text_arg(signature, self, args, 0).text;
    std::u32string_view text = self.text;
    if (affix.size() > text.size()) return Value::of_truth(false);
    // startswith compares the first characters; endswith compares the last affix.size()
    // characters.
    std::size_t at = signature.name == U"startswith" ? 0 : text.size() - affix.size();
    return Value::of_truth(text.substr(at, affix.size()) == affix);
}

Value run_count(const MethodSignature& signature, const Value& self, const Args& args,
                Evaluation&) {
    std::u32string_view needle = text_arg(signature, self, args, 0).text;
    return Value::of_integer(static_cast<long long>(count_occurrences(self.text, needle)));
}

Value run_find(const MethodSignature& signature, const Value& self, const Args& args, Evaluation&) {
    std::u32string_view needle = text_arg(signature, self, args, 0).text;
    std::size_t at = TextFinder(needle).find(self.text, 0);
    // Returns -1 when the needle is absent. An empty needle is found at 0.
    return Value::of_integer(at == std::u32string_view::npos ? -1 : static_cast<long long>(at));
}

/// Pads to `width` characters: `left` fill characters before the text, the rest after it.
Value pad(const Value& self, long long width, long long left, char32_t fill, Evaluation& ev) {
    long long length = static_cast<long long>(self.text.size());
    // A width no larger than the text returns the text unchanged, with nothing charged to the
    // budget.
    if (width <= length) return self;
    // The cast is exact here because width > length >= 0.
    if (static_cast<unsigned long long>(width) > ev.budget.available()) fail_result_too_long();
    ev.budget.reserve(static_cast<std::size_t>(width));
    std::u32string out(static_cast<std::size_t>(left), fill);
    out += self.text;
    // Whatever width is not taken by the text or the left fill goes after the text.
    out.append(static_cast<std::size_t>(width - length - left), fill);
    return Value::of_text(std::move(out));
}

Value run_justify(const MethodSignature& signature, const Value& self, const Args& args,
                  Evaluation& ev) {
    long long width = integer_arg(signature, self, args, 0);
    char32_t fill = fill_arg(signature, self, args);
    // A zero or negative width makes margin <= 0, so the text is returned as is.
    long long margin = width - static_cast<long long>(self.text.size());
    if (margin <= 0) return self;
    long long left = 0;
    // ljust keeps left at 0, so all fill goes after the text.
    if (signature.name == U"rjust") {
        left = margin;
    } else if (signature.name == U"center") {
        // An odd margin puts the extra character on the left when the width is odd, as
        // Python's str.center does.
        left = margin / 2 + (margin & width & 1);
    }
    // Example: "ab".center(5) has margin 3 and an odd width, so left = 1 + 1 = 2 and the result is
    // "  ab ". "abc".center(6) has an even width, so left = 1 and the result is " abc  ".
    return pad(self, width, left, fill, ev);
}

Value run_zfill(const MethodSignature& signature, const Value& self, const Args& args,
                Evaluation& ev) {
    long long width = integer_arg(signature, self, args, 0);
    long long margin = width - static_cast<long long>(self.text.size());
    if (margin <= 0) return self;
    if (static_cast<unsigned long long>(width) > ev.budget.available()) fail_result_too_long();
    ev.budget.reserve(static_cast<std::size_t>(width));
    std::u32string_view text = self.text;
    std::u32string out;
    out.reserve(static_cast<std::size_t>(width));
    // The zeros go after a leading sign.
    if (!text.empty() && (text[0] == U'+' || text[0] == U'-')) {
        out.push_back(text[0]);
        text.remove_prefix(1);
    }
    out.append(static_cast<std::size_t>(margin), U'0');
    out += text;
    return Value::of_text(std::move(out));
}

// --- functions ---------------------------------------------------------------------------------

Value run_len(const MethodSignature& signature, const Value&, const Args& args, Evaluation&) {
    // Functions ignore self, so the checked operand is the argument.
    if (args[0].type != Value::Type::TEXT) fail_operand(call_name(signature), args[0].type);
    return Value::of_integer(static_cast<long long>(args[0].text.size()));
}

Value run_str(const MethodSignature&, const Value&, const Args& args, Evaluation& ev) {
    const Value& v = args[0];
    if (v.type == Value::Type::TEXT) return v;
    std::string digits =
        v.type == Value::Type::INTEGER ? std::to_string(v.integer) : (v.truth ? "true" : "false");
    return produce(ev, to_u32(digits));
}

[[noreturn]] void fail_int_literal(std::u32string_view text) {
    constexpr std::size_t SHOWN = 40;
    // Only the first 40 characters are quoted, with "..." added when more follow, so a huge
    // argument cannot produce a huge message.
    std::string shown = quoted_form(to_utf8(text.substr(0, SHOWN)));
    if (text.size() > SHOWN) shown += "...";
    throw FunctionError("invalid literal for int(): " + shown);
}

/// Reads a decimal integer as Python's int() does: blanks around it, a sign, decimal digits of
/// any script, single underscores between digits.
long long parse_integer(std::u32string_view original) {
    std::u32string_view text = strip_text(original, true, true);
    bool negative = false;
    if (!text.empty() && (text[0] == U'+' || text[0] == U'-')) {
        negative = text[0] == U'-';
        text.remove_prefix(1);
    }
    // A lone sign, or blanks only, is not a number.
    if (text.empty()) fail_int_literal(original);
    // Accumulated as a negative number: the most negative value has no positive counterpart.
    long long value = 0;
    bool previous_digit = false;
    for (char32_t c : text) {
        // An underscore counts only right after a digit and clears previous_digit, which rejects
        // "_1", "1__0" and a trailing "1_".
        if (c == U'_' && previous_digit) {
            previous_digit = false;
            continue;
        }
        // Values above 0x10FFFF are not code points and must not reach ICU; every other character
        // counts only if it is a decimal digit (category Nd) in any script.
        int digit = c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER
                        ? u_charDigitValue(static_cast<UChar32>(c))
                        : -1;
        if (digit < 0) fail_int_literal(original);
        // value = value * 10 - digit, failing on overflow. "-9223372036854775808" ends exactly at
        // LLONG_MIN and is returned as is.
        if (__builtin_mul_overflow(value, 10LL, &value) ||
            __builtin_sub_overflow(value, static_cast<long long>(digit), &value)) {
            fail_integer_range();
        }
        previous_digit = true;
    }
    if (!previous_digit) fail_int_literal(original);
    if (negative) return value;
    // LLONG_MIN has no positive counterpart, so "9223372036854775808" fails here rather than at
    // negation.
    if (value == LLONG_MIN) fail_integer_range();
    return -value;
}

Value run_int(const MethodSignature&, const Value&, const Args& args, Evaluation&) {
    const Value& v = args[0];
    if (v.type == Value::Type::INTEGER) return v;
    if (v.type == Value::Type::TRUTH) return Value::of_integer(v.truth ? 1 : 0);
    // Integers pass through unchanged and truths become 1 or 0; any other value is read as the
    // text form of a decimal number.
    return Value::of_integer(parse_integer(v.text));
}

// call_method finds the routine by the signature's address, so each signature lives here and
// nowhere else.
struct MethodEntry {
    MethodSignature signature;
    Impl impl;
};

constexpr MethodEntry test_method(std::u32string_view name) { return {{name, 0, 0}, run_test}; }
constexpr MethodEntry transform_method(std::u32string_view name) {
    return {{name, 0, 0}, run_transform};
}

// Each signature reads name, fewest arguments, most arguments and, for the three last, the
// function flag. Methods and functions share one table and are told apart by that flag.
const MethodEntry METHODS[] = {
    test_method(U"isalnum"),
    test_method(U"isalpha"),
    test_method(U"isascii"),
    test_method(U"isdecimal"),
    test_method(U"isdigit"),
    test_method(U"isidentifier"),
    test_method(U"islower"),
    test_method(U"isnumeric"),
    test_method(U"isprintable"),
    test_method(U"isspace"),
    test_method(U"istitle"),
    test_method(U"isupper"),
    transform_method(U"capitalize"),
    transform_method(U"casefold"),
    transform_method(U"lower"),
    transform_method(U"swapcase"),
    transform_method(U"title"),
    transform_method(U"upper"),
    {{U"strip", 0, 1}, run_strip},
    {{U"lstrip", 0, 1}, run_strip},
    {{U"rstrip", 0, 1}, run_strip},
    {{U"replace", 2, 2}, run_replace},
    {{U"startswith", 1, 1}, run_affix},
    {{U"endswith", 1, 1}, run_affix},
    {{U"count", 1, 1}, run_count},
    {{U"find", 1, 1}, run_find},
    {{U"zfill", 1, 1}, run_zfill},
    {{U"center", 1, 2}, run_justify},
    {{U"ljust", 1, 2}, run_justify},
    {{U"rjust", 1, 2}, run_justify},
    {{U"len", 1, 1, true}, run_len},
    {{U"str", 1, 1, true}, run_str},
    {{U"int", 1, 1, true}, run_int},
};

}  // namespace

const MethodSignature* find_method(std::u32string_view name, bool function) {
    for (const MethodEntry& entry : METHODS) {
        // Matches on the function flag as well, so a method named like a function is not found as
        // one.
        if (entry.signature.name == name && entry.signature.function == function)
            return &entry.signature;
    }
    return nullptr;
}

std::string arity_message(const MethodSignature& signature) {
    std::string count = std::to_string(signature.min_args);
    if (signature.max_args != signature.min_args)
        count += " or " + std::to_string(signature.max_args);
    // For example, "center() takes 1 or 2 arguments".
    return call_name(signature) + " takes " + count + " arguments";
}

Value call_method(const MethodSignature& signature, const Value& self,
                  const std::vector<Value>& args, Evaluation& evaluation) {
    // A method's receiver must be a text; functions skip this check because they ignore self.
    if (!signature.function && self.type != Value::Type::TEXT)
        fail_operand(call_name(signature), self.type);
    for (const MethodEntry& entry : METHODS) {
        // Only a pointer obtained from find_method matches here; a copied signature finds no entry
        // and ends in the unknown-method error.
        if (&entry.signature == &signature) return entry.impl(signature, self, args, evaluation);
    }
    throw FunctionError("unknown method '" + to_utf8(signature.name) + "'");
}

bool text_contains(std::u32string_view text, std::u32string_view needle) {
    return TextFinder(needle).find(text, 0) != std::u32string_view::npos;
}

}  // namespace velmora
