/*
 * Converts numbers between bases and evaluates arithmetic found in text lines, coloring results
 * with the static colors from set_colors. base_number maps a base word to its radix, and
 * conversion_text reads the text in that base and lists it in the other bases. evaluate walks a
 * line with find_expression and evaluates each match. On a syntax failure it retries with
 * unbalanced edge parentheses trimmed off. comp_conv and comp_eval apply these to each row of a
 * ContentBuffer and carry each kept row's prefix and suffix over.
 */
#include "service/number/converter.hpp"

#include <unicode/utf8.h>

#include "service/number/eval_search.hpp"
#include "service/number/evaluator.hpp"
#include "service/text/text_escapes.hpp"
#include "service/number/number_base.hpp"

namespace velmora {

// Process-wide state shared by every call; the color strings stay empty until set_colors runs, so
// output is uncolored before that.
bool Converter::debug_mode = false;
std::string Converter::COLOR_EVALUATION;
std::string Converter::COLOR_CONVERSION;
std::string Converter::COLOR_RESET;

namespace {

// Any other word gives 0: is_number_in_base rejects it, and in conversion_text no field equals 0,
// so all four bases are listed.
int base_number(std::string_view base) {
    if (base == "hex") return 16;
    if (base == "dec") return 10;
    if (base == "oct") return 8;
    if (base == "bin") return 2;
    return 0;
}

// The source base is skipped, so a decimal input lists Bin, Oct and Hex in this fixed order; a
// text that read_number cannot read yields "?" in every field.
std::string conversion_text(std::string_view text, int from, bool leading) {
    static constexpr std::pair<int, const char*> FIELDS[] = {
        {2, "Bin"}, {8, "Oct"}, {10, "Dec"}, {16, "Hex"}};
    std::optional<mpz_class> value = read_number(text, from);
    std::string out = Converter::COLOR_CONVERSION + "[";
    bool first = true;
    for (const auto& [base, name] : FIELDS) {
        if (base == from) continue;
        if (!first) out += ", ";
        first = false;
        out += name;
        out += ": ";
        out += value ? number_in_base(*value, base, leading) : "?";
    }
    out += "]" + Converter::COLOR_RESET;
    return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so the two-byte "é" counts
// once; this sizes the "?" placeholder so an integrated line keeps its visible width.
std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A cheap precheck: every expression the search pattern matches contains a digit, so a rest
// without one ends the loop before the regex runs.
bool has_ascii_digit(std::string_view text) {
    for (char c : text) {
        if (c >= '0' && c <= '9') return true;
    }
    return false;
}

// Strips leading dashes and lowercases ASCII letters, so "--HEX" becomes "hex"; an option of
// dashes only gives the empty word, which base_number maps to 0.
std::string base_word(std::string_view option) {
    std::size_t start = option.find_first_not_of('-');
    std::string base(start == std::string_view::npos ? "" : option.substr(start));
    for (char& c : base) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return base;
}

std::string colored(const std::string& text) {
    return Converter::COLOR_EVALUATION + text + Converter::COLOR_RESET;
}

std::string failure_marker(const EvalResult& result, std::string_view match) {
    std::string text = "???";
    if (Converter::debug_mode) {
        text += "(" + result.kind + ": " + result.message + " in " + quoted_form(match) + ")";
    }
    return colored(text);
}

}  // namespace

void Converter::set_flags(bool debug) { debug_mode = debug; }

void Converter::set_colors(const ColorDic& colors) {
    COLOR_EVALUATION = colors[CKW::EVALUATION];
    COLOR_CONVERSION = colors[CKW::CONVERSION];
    COLOR_RESET = colors[CKW::RESET_ALL];
}

bool Converter::is_hex(std::string_view text) { return is_hex_number(text); }
bool Converter::is_dec(std::string_view text) { return is_dec_number(text); }
bool Converter::is_oct(std::string_view text) { return is_oct_number(text); }
bool Converter::is_bin(std::string_view text) { return is_bin_number(text); }

bool Converter::is_number_in_base(std::string_view text, std::string_view base) {
    switch (base_number(base)) {
        case 16:
            return is_hex(text);
        case 10:
            return is_dec(text);
        case 8:
            return is_oct(text);
        case 2:
            return is_bin(text);
        default:
            return false;
    }
}

std::string Converter::c_from_hex(std::string_view text, bool leading) {
    return conversion_text(text, 16, leading);
}
std::string Converter::c_from_dec(std::string_view text, bool leading) {
    return conversion_text(text, 10, leading);
}
std::string Converter::c_from_oct(std::string_view text, bool leading) {
    return conversion_text(text, 8, leading);
}
std::string Converter::c_from_bin(std::string_view text, bool leading) {
    return conversion_text(text, 2, leading);
}

std::string Converter::convert_number(std::string_view text, std::string_view base, bool leading) {
    return conversion_text(text, base_number(base), leading);
}

std::optional<std::string> Converter::evaluate(std::string_view line, bool integrated) {
    std::string joined;                // integrated: the line being rebuilt
    std::vector<std::string> results;  // otherwise: the colored results
    std::size_t rest = 0;
    Regex::Match match;
    // rest is the offset just after the previous match; match offsets are positions in the whole
    // line, not in the remainder.
    while (has_ascii_digit(line.substr(rest)) && find_expression(line, rest, match)) {
        const std::size_t start = match.start(), end = match.end();
        std::string_view text = line.substr(start, end - start);
        // The text between the previous match and this one is copied unchanged.
        if (integrated) joined.append(line.substr(rest, start - rest));
        std::size_t next = end;
        std::string token;
        EvalResult result = evaluate_expression(text);
        if (result.status == EvalResult::OK) {
            token = colored(result.text);
        } else if (result.status == EvalResult::ARITHMETIC_FAILURE) {
            token = failure_marker(result, text);
        } else {
            // Unbalanced parentheses at the edges usually belong to the surrounding text:
            // evaluate without them and leave them outside the result.
            long open = 0, close = 0;
            for (char c : text) {
                if (c == '(') ++open;
                if (c == ')') ++close;
            }
            // Example: "(1+2" has open 1, close 0, so d = 1 and k = 1; "1+2" is evaluated and,
            // when integrated, "(" is kept before the result. For "1+2)" d = -1, so "1+2" is
            // evaluated and the ")" stays in the line.
            const long d = open - close;
            const auto k = static_cast<std::size_t>(d > 0 ? d : -d);
            EvalResult second;
            second.status = EvalResult::SYNTAX_FAILURE;
            bool trimmed = false;
            // Trimming is tried only when the surplus parentheses all sit at that edge; otherwise
            // second stays SYNTAX_FAILURE and the match becomes "?".
            if (d > 0 && text.size() >= k &&
                text.substr(0, k).find_first_not_of('(') == std::string_view::npos) {
                second = evaluate_expression(text.substr(k));
                trimmed = true;
                if (second.status == EvalResult::OK) {
                    token =
                        (integrated ? std::string(k, '(') : std::string()) + colored(second.text);
                }
            } else if (d < 0 && text.size() >= k &&
                       text.substr(text.size() - k).find_first_not_of(')') ==
                           std::string_view::npos) {
                second = evaluate_expression(text.substr(0, text.size() - k));
                trimmed = true;
                if (second.status == EvalResult::OK) {
                    token = colored(second.text);
                    next = end - k;  // the parentheses go back to the rest of the line
                }
            }
            // An arithmetic failure after trimming still marks the whole untrimmed match,
            // parentheses included.
            if (trimmed && second.status == EvalResult::ARITHMETIC_FAILURE) {
                token = failure_marker(second, text);
            } else if (second.status == EvalResult::SYNTAX_FAILURE) {
                // Integrated mode writes one "?" per code point of the match, so the line keeps
                // its length; list mode uses a single "?".
                token = colored(integrated ? std::string(count_chars(text), '?') : "?");
            }
        }
        if (integrated) {
            joined += token;
        } else {
            results.push_back(std::move(token));
        }
        rest = next;
    }
    if (integrated) {
        joined.append(line.substr(rest));
        return joined;
    }
    // Only list mode reports "no expression"; integrated mode always returns the line, changed or
    // not, so comp_eval drops rows only for the upper-case option.
    if (results.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0) out += ',';
        out += results[i];
    }
    return out;
}

// "hex" counts as lower case, while "HEX" and "Hex" do not; a word without letters, such as "--",
// does not count either.
bool Converter::is_lower_case(std::string_view option) {
    bool has_lower = false;
    for (char c : option) {
        if (c >= 'A' && c <= 'Z') return false;
        if (c >= 'a' && c <= 'z') has_lower = true;
    }
    return has_lower;
}

ContentBuffer Converter::comp_conv(const ContentBuffer& content, std::string_view option,
                                   const Cleaner& cleaner) {
    const std::string base = base_word(option);
    const int from = base_number(base);
    const bool leading = is_lower_case(option);
    ContentBuffer out;
    for (std::size_t i = 0; i < content.size(); ++i) {
        std::string clean = cleaner(content.lines[i]);
        // The test and the conversion use the cleaned text, but the row keeps its original line
        // with its escape sequences; empty or non-matching rows are dropped.
        if (clean.empty() || !is_number_in_base(clean, base)) continue;
        out.append(content.lines[i], content.prefixes[i],
                   content.suffixes[i] + " " + conversion_text(clean, from, leading));
    }
    return out;
}

ContentBuffer Converter::comp_eval(const ContentBuffer& content, std::string_view option,
                                   const Cleaner& cleaner) {
    const bool integrated = is_lower_case(option);
    ContentBuffer out;
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Evaluation works on the cleaned line, so the resulting line no longer has the original's
        // escape sequences.
        std::optional<std::string> result = evaluate(cleaner(content.lines[i]), integrated);
        if (!result) continue;
        out.append(std::move(*result), content.prefixes[i], content.suffixes[i]);
    }
    return out;
}

}  // namespace velmora
