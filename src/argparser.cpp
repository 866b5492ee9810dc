#include "argparser.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "const/argconstants.hpp"
#include "service/number/bound_expression.hpp"
#include "service/text/encoding.hpp"
#include "service/text/path_forms.hpp"
#include "service/io/path_glob.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/utf8_codec.hpp"
#include "web/url_validation.hpp"

namespace velmora {

namespace {

constexpr std::string_view BOUND_CHARS = "0123456789()+-*/";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether the word starts with the keyword (any letter case) followed by "=" or ":".
bool has_prefix(std::string_view word, std::string_view keyword) {
    if (word.size() <= keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (ascii_lower(word[i]) != keyword[i]) return false;
    }
    char sep = word[keyword.size()];
    return sep == '=' || sep == ':';
}

/// The length of the word's prefix (keyword and separator) for the long or the short keyword;
/// 0 when it has neither.
std::size_t prefix_length(std::string_view word, std::string_view long_kw,
                          std::string_view short_kw) {
    if (has_prefix(word, long_kw)) return long_kw.size() + 1;
    if (has_prefix(word, short_kw)) return short_kw.size() + 1;
    return 0;
}

/// The upper-case rule for ignoring case: the prefix has a letter and all its letters are upper
/// case (FIND= or F:, not Find=).
bool upper_case_prefix(std::string_view prefix) {
    bool letter = false;
    for (char c : prefix) {
        if (c >= 'a' && c <= 'z') return false;
        letter = letter || (c >= 'A' && c <= 'Z');
    }
    return letter;
}

bool has_line_feed(std::string_view s) { return s.find('\n') != std::string_view::npos; }

/// One or two colons and otherwise only digits, parentheses and the four operator characters.
bool is_range_body(std::string_view body) {
    std::size_t colons = 0;
    for (char c : body) {
        if (c == ':') {
            ++colons;
        } else if (BOUND_CHARS.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return colons == 1 || colons == 2;
}

std::vector<std::string> split_colons(std::string_view body) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = body.find(':', start);
        if (colon == std::string_view::npos) break;
        parts.emplace_back(body.substr(start, colon - start));
        start = colon + 1;
    }
    parts.emplace_back(body.substr(start));
    return parts;
}

/// The number of backslashes right before position `end`, not looking before `begin`.
std::size_t backslashes_before(std::string_view s, std::size_t begin, std::size_t end) {
    std::size_t n = 0;
    while (end > begin + n && s[end - n - 1] == '\\') ++n;
    return n;
}

/// A comma escaped by an odd number of backslashes loses one of them.
std::string unescape_commas(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ',' && backslashes_before(s, 0, i) % 2 == 1) out.pop_back();
        out += s[i];
    }
    return out;
}

/// The characters of a word (UTF-8 sequences; a byte that is no valid UTF-8 stands alone).
std::vector<std::string> characters(std::string_view word) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t len = utf8::escaped_char_length(word, i);
        chars.emplace_back(word.substr(i, len));
        i += len;
    }
    return chars;
}

std::string decoded_or_raw(const std::string& text, bool decode) {
    if (!decode) return text;
    std::optional<std::string> decoded = try_decode_unicode_escapes(text);
    return decoded ? *decoded : text;
}

std::string join_path(const std::string& dir, const std::string& name) {
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

ArgParser::ArgParser(std::string default_file_encoding, bool unicode_escaped_echo,
                     bool unicode_escaped_find, bool unicode_escaped_replace,
                     CustomCommands custom_commands)
    : file_encoding(default_file_encoding),
      default_file_encoding_(std::move(default_file_encoding)),
      unicode_escaped_echo_(unicode_escaped_echo),
      unicode_escaped_find_(unicode_escaped_find),
      unicode_escaped_replace_(unicode_escaped_replace),
      custom_commands_(std::move(custom_commands)) {}

void ArgParser::clear_values() {
    args_.clear();
    unknown_args_.clear();
    known_files_.clear();
    unknown_files_.clear();
    echo_args_.clear();
    path_structs_.clear();
    dirs_.clear();
    active_commands_.clear();
}

void ArgParser::reset_values() {
    file_encoding = default_file_encoding_;
    file_queries.clear();
    file_queries_replacement.clear();
    file_truncate = {};
}

void ArgParser::gen_arguments(const std::vector<std::string>& argv, bool delete_mode) {
    clear_values();
    bool echo = false;
    bool names_only = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (echo) {
            echo_args_.push_back(argv[i]);
        } else if (names_only) {
            add_file_name(argv[i]);
        } else if (argv[i] == END_OF_OPTIONS) {
            // As with cat, grep and xxd: every later word names a file, also "-n" or "a=b".
            names_only = true;
        } else {
            echo = add_argument(argv[i], delete_mode);
        }
    }
}

void ArgParser::add_file_name(const std::string& word) {
    if (word.empty()) {
        unknown_files_.push_back(word);
        return;
    }
    std::string w = expand_home(word);
    if (!add_path_struct(w, true)) unknown_files_.push_back(w);
}

std::tuple<ArgList, std::vector<std::string>, std::string> ArgParser::get_arguments(
    const std::vector<std::string>& argv, bool delete_mode) {
    gen_arguments(argv, delete_mode);
    std::string echo;
    for (std::size_t i = 0; i < echo_args_.size(); ++i) {
        if (i > 0) echo += ' ';
        echo += echo_args_[i];
    }
    if (unicode_escaped_echo_ && !echo_args_.empty()) {
        // An unknown encoding is a failure of the run; undecodable escapes stay as typed.
        if (!is_known_encoding(file_encoding)) throw LookupError(file_encoding);
        try {
            echo = decode_unicode_escapes(echo, file_encoding);
        } catch (const LookupError&) {
            throw;
        } catch (const VelmoraError&) {
        }
    }
    return {args_, unknown_args_, echo};
}

bool ArgParser::add_argument(const std::string& word, bool delete_mode) {
    // 1. Encoding: the name is taken as typed and tested at its first use.
    if (has_prefix(word, "enc") && word.size() > 4 && !has_line_feed(word)) {
        file_encoding = word.substr(4);
        return false;
    }
    // 2.-4. Match and find queries, replacements.
    if (add_query_word(word, delete_mode)) return false;
    if (add_replace_word(word, delete_mode)) return false;
    // 5.-7. Line range, cut, bracket replacement.
    if (add_range_word(word)) return false;
    if (add_bracket_word(word)) return false;
    // 8. Custom commands come before the built-in options.
    if (std::optional<bool> echo = add_custom_command(word, delete_mode)) return *echo;
    // 9. Options.
    for (const ArgConstant& row : all_args()) {
        if (row.arg_id < 0) continue;
        if ((!row.short_form.empty() && row.short_form == word) ||
            (!row.long_form.empty() && row.long_form == word)) {
            args_.push_back({row.arg_id, word});
            return row.arg_id == ARGS_ECHO;
        }
    }
    // An empty word names no path; it stays a (missing) file name for the caller to report.
    if (word.empty()) {
        unknown_files_.push_back(word);
        return false;
    }
    // 10. Home directory, 11. existing paths and patterns.
    std::string w = expand_home(word);
    if (add_path_struct(w)) return false;
    // 12. Combined short options.
    if (w[0] == '-' && w.size() > 1 && w[1] != '-' && characters(w).size() > 2) {
        return add_combined_options(w, delete_mode);
    }
    // 13. Missing file, 14. unrecognised option.
    if (w[0] != '-') {
        unknown_files_.push_back(w);
    } else {
        unknown_args_.push_back(w);
    }
    return false;
}

bool ArgParser::add_query_word(const std::string& word, bool delete_mode) {
    if (has_line_feed(word)) return false;
    if (std::size_t n = prefix_length(word, "match", "m"); n != 0) {
        if (word.size() == n) return false;  // a pattern needs at least one character
        bool ignore_case = upper_case_prefix(std::string_view(word).substr(0, n));
        std::uint32_t flags = Regex::DOTALL | (ignore_case ? Regex::IGNORECASE : Regex::NONE);
        auto pattern = std::make_shared<const Regex>(std::string_view(word).substr(n), flags);
        add_query(Query{pattern, ignore_case}, delete_mode);
        return true;
    }
    if (std::size_t n = prefix_length(word, "find", "f"); n != 0) {
        bool ignore_case = upper_case_prefix(std::string_view(word).substr(0, n));
        add_query(Query{decoded_or_raw(word.substr(n), unicode_escaped_find_), ignore_case},
                  delete_mode);
        return true;
    }
    return false;
}

bool ArgParser::add_replace_word(const std::string& word, bool delete_mode) {
    if (has_line_feed(word)) return false;
    std::size_t n = prefix_length(word, "replace", "r");
    if (n == 0) return false;
    add_replacement(decoded_or_raw(word.substr(n), unicode_escaped_replace_), delete_mode);
    return true;
}

bool ArgParser::add_range_word(const std::string& word) {
    if (std::size_t n = prefix_length(word, "trunc", "t"); n != 0) {
        std::string_view body = std::string_view(word).substr(n);
        if (!is_range_body(body)) return false;
        std::vector<std::string> parts = split_colons(body);
        // Parts the word does not have leave their entries as they are.
        for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
            file_truncate[i] = evaluate_bound(parts[i]);
        }
        return true;
    }
    if (word.size() >= 2 && word.front() == '[' && word.back() == ']') {
        std::string_view body = std::string_view(word).substr(1, word.size() - 2);
        if (!is_range_body(body)) return false;
        std::vector<std::string> parts = split_colons(body);
        Slice cut{};
        for (std::size_t i = 0; i < parts.size() && i < 3; ++i) cut[i] = evaluate_bound(parts[i]);
        args_.push_back({ARGS_CUT, cut});
        return true;
    }
    return false;
}

bool ArgParser::add_bracket_word(const std::string& word) {
    if (word.size() < 3 || word.front() != '[' || word.back() != ']' || has_line_feed(word)) {
        return false;
    }
    // The first comma preceded by an even number (maybe zero) of backslashes separates the text
    // to replace from the replacement; the backslashes belong to the text.
    std::size_t last = word.size() - 1;
    std::size_t comma = std::string::npos;
    for (std::size_t i = 1; i < last; ++i) {
        if (word[i] == ',' && backslashes_before(word, 1, i) % 2 == 0) {
            comma = i;
            break;
        }
    }
    if (comma == std::string::npos) return false;
    std::string text = unescape_commas(std::string_view(word).substr(1, comma - 1));
    std::string replacement =
        unescape_commas(std::string_view(word).substr(comma + 1, last - comma - 1));
    if (unicode_escaped_replace_) {
        // Once a group fails to decode, it and the ones after it stay as typed.
        if (std::optional<std::string> t = try_decode_unicode_escapes(text)) {
            text = *t;
            if (std::optional<std::string> r = try_decode_unicode_escapes(replacement)) {
                replacement = *r;
            }
        }
    }
    args_.push_back({ARGS_REPLACE, ReplaceParam{text, replacement}});
    return true;
}

std::optional<bool> ArgParser::add_custom_command(const std::string& word, bool delete_mode) {
    auto command = std::find_if(custom_commands_.begin(), custom_commands_.end(),
                                [&](const auto& c) { return c.first == word; });
    if (command == custom_commands_.end()) return std::nullopt;
    if (std::find(active_commands_.begin(), active_commands_.end(), word) !=
        active_commands_.end()) {
        // The command contains itself (maybe through others): stop here instead of looping.
        unknown_args_.push_back(word);
        return false;
    }
    active_commands_.push_back(word);
    bool echo = false;
    for (const std::string& w : command->second) {
        if (echo) {
            echo_args_.push_back(w);
        } else {
            echo = add_argument(w, delete_mode);
        }
    }
    active_commands_.pop_back();
    return echo;
}

bool ArgParser::add_combined_options(const std::string& word, bool delete_mode) {
    std::vector<std::string> chars = characters(word);
    for (std::size_t i = 1; i < chars.size(); ++i) {
        if (!add_argument("-" + chars[i], delete_mode)) continue;
        std::string rest;
        for (std::size_t k = i + 1; k < chars.size(); ++k) rest += chars[k];
        if (!rest.empty()) echo_args_.push_back(rest);
        return true;
    }
    return false;
}

bool ArgParser::add_path_struct(const std::string& word, bool after_end_of_options) {
    if (word.find('\0') != std::string::npos) return false;
    std::string normalized = normalized_path(word);
    std::string literal = literal_path(word, normalized);
    unsigned normalized_mode = path_mode(normalized);
    unsigned literal_mode = literal == normalized ? normalized_mode : path_mode(literal);
    bool same_stem = path_stem(normalized) == path_stem(literal);
    bool recorded = false;
    auto check = [&](bool (*is_kind)(unsigned), PathKind kind) {
        bool n = is_kind(normalized_mode), l = is_kind(literal_mode);
        if (n && (!l || same_stem)) {
            path_structs_.emplace_back(kind, normalized);
            recorded = true;
        } else if (l) {
            path_structs_.emplace_back(kind, literal);
            recorded = true;
        }
    };
    // Anything that exists and is no directory is a file to read: a FIFO, a device or
    // /dev/stdin taken for a missing file would have standard input written into it.
    check([](unsigned m) { return m != 0 && !S_ISDIR(m); }, IS_FILE);
    check([](unsigned m) { return S_ISDIR(m); }, IS_DIR);
    // A web address with its scheme is no file-name pattern, even when its query holds a "?".
    bool url = word.find("://") != std::string::npos && is_valid_uri(word);
    if ((after_end_of_options || word[0] != '-') && has_pattern_chars(word) && !url) {
        path_structs_.emplace_back(IS_PATTERN, word);
        recorded = true;
    }
    return recorded;
}

void ArgParser::add_query(Query query, bool delete_mode) {
    if (!delete_mode) {
        file_queries.push_back(std::move(query));
        return;
    }
    for (std::size_t i = file_queries.size(); i-- > 0;) {
        if (file_queries[i] == query) {
            file_queries.erase(file_queries.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < file_queries_replacement.size()) {
                file_queries_replacement.erase(file_queries_replacement.begin() +
                                               static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
}

void ArgParser::add_replacement(const std::string& text, bool delete_mode) {
    std::vector<std::string>& r = file_queries_replacement;
    if (!delete_mode) {
        // The replacement applies to every earlier query that has none yet.
        while (r.size() < file_queries.size()) r.push_back(text);
        return;
    }
    auto first = std::find(r.begin(), r.end(), text);
    if (first == r.end()) return;
    std::size_t s = static_cast<std::size_t>(first - r.begin());
    std::size_t e =
        r.size() - 1 - static_cast<std::size_t>(std::find(r.rbegin(), r.rend(), text) - r.rbegin());
    if (e + 1 == r.size()) {
        r.resize(s);
    } else {
        std::string next = r[e + 1];
        for (std::size_t k = s; k <= e; ++k) r[k] = next;
    }
}

void ArgParser::examine_hit(const std::string& hit, bool dot_files) {
    std::string normalized = normalized_path(hit);
    std::string literal = literal_path(hit, normalized);
    unsigned normalized_mode = path_mode(normalized);
    unsigned literal_mode = literal == normalized ? normalized_mode : path_mode(literal);
    bool literal_differs = literal_mode != 0 && path_stem(literal) != path_stem(normalized);
    bool take_normalized = normalized_mode != 0 && !literal_differs;
    const std::string& chosen = take_normalized ? normalized : literal;
    unsigned mode = take_normalized ? normalized_mode : literal_mode;
    bool hidden = !dot_files && path_name(chosen).compare(0, 1, ".") == 0;
    if (hidden) return;
    if (S_ISREG(mode)) {
        known_files_.push_back(chosen);
    } else if (S_ISDIR(mode)) {
        dirs_.push_back(chosen);
    }
}

std::vector<std::string> ArgParser::get_files(bool dot_files) {
    known_files_.clear();
    dirs_.clear();
    for (const auto& [kind, value] : path_structs_) {
        switch (kind) {
            case IS_FILE:
                known_files_.push_back(value);
                break;
            case IS_DIR:
                dirs_.push_back(value);
                for (const std::string& name : list_directory(value)) {
                    examine_hit(join_path(value, name), dot_files);
                }
                break;
            case IS_PATTERN:
                for (const std::string& hit : expand_pattern(value, dot_files)) {
                    examine_hit(hit, dot_files);
                }
                break;
        }
    }
    return known_files_;
}

std::pair<std::vector<std::string>, std::vector<std::string>> ArgParser::filter_urls(
    bool do_filter) const {
    if (!do_filter) return {unknown_files_, {}};
    return sep_valid_urls(unknown_files_);
}

}  // namespace velmora
