#include "service/syntax/syntax_highlighter.hpp"

#include <unicode/unistr.h>

#include <algorithm>

#include "domain/errors.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

std::vector<std::string>& type_names() {
    static std::vector<std::string> names = {"keyword", "string", "number", "comment", "builtin"};
    return names;
}

std::string case_folded_text(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase();
    std::string out;
    s.toUTF8String(out);
    return out;
}

/// The words longest first (ties in code-point order) joined by "|", so that a word never loses
/// to a shorter word it starts with.
std::string word_alternation(std::vector<std::string> words) {
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        std::size_t la = utf8::char_count(a), lb = utf8::char_count(b);
        return la != lb ? la > lb : a < b;
    });
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += '|';
        out += word;
    }
    return out;
}

}  // namespace

TokenType token_type(std::string_view name) {
    std::vector<std::string>& names = type_names();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<TokenType>(it - names.begin());
    names.emplace_back(name);
    return static_cast<TokenType>(names.size() - 1);
}

const std::string& token_type_name(TokenType type) { return type_names().at(type); }

// ---------------------------------------------------------------------------------------------
// Building a highlighter

struct SyntaxHighlighter::Region {
    std::shared_ptr<const Regex> start;
    std::shared_ptr<const Regex> end;  ///< null when the end is built from the start match
    std::function<std::string(const std::vector<std::string>&)> build;
    TokenType type = TOKEN_STRING;
};

struct SyntaxHighlighter::OpenRegion {
    std::size_t region = 0;
    std::shared_ptr<const Regex> end;
    /// The text the end pattern matches, when it matches only that one text.
    std::optional<std::string> end_literal;
};

namespace {

/// The one text a pattern matches when it is a plain literal (escaped punctuation allowed);
/// nullopt for any pattern with a class, an alternative, a group, a repeat or a flag.
std::optional<std::string> literal_of(std::string_view pattern) {
    static constexpr std::string_view META = "\\^$.|?*+()[]{}";
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const auto next = static_cast<unsigned char>(pattern[++i]);
            // \d, \s, \b, \x41 and the like are not literals; escaped punctuation is.
            const bool word =
                (next >= '0' && next <= '9') || ((next | 0x20) >= 'a' && (next | 0x20) <= 'z');
            if (next >= 0x80 || word) return std::nullopt;
            text.push_back(static_cast<char>(next));
        } else if (META.find(c) != std::string_view::npos) {
            return std::nullopt;
        } else {
            text.push_back(c);
        }
    }
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

SyntaxHighlighter::SyntaxHighlighter(const LanguageDefinition& def)
    : line_comments_(def.line_comment_prefixes),
      regions_case_insensitive_(def.multiline_delimiters_case_insensitive),
      escape_(def.delimiter_escape_char) {
    // The plain pattern: keyword, built-in, number and extra parts; at a position the first part
    // that matches wins, not the longest.
    std::vector<std::pair<std::string, std::string>> group_map = {
        {"keyword", "keyword"}, {"builtin", "builtin"}, {"number", "number"}};
    std::vector<std::string> parts;
    if (!def.keywords.empty()) {
        parts.push_back("(?P<keyword>\\b(?" +
                        std::string(def.keywords_case_insensitive ? "i" : "") + ":" +
                        word_alternation(def.keywords) + ")\\b)");
    }
    if (!def.builtins.empty()) {
        parts.push_back("(?P<builtin>\\b(?" +
                        std::string(def.builtins_case_insensitive ? "i" : "") + ":" +
                        word_alternation(def.builtins) + ")\\b(?=\\s*\\())");
    }
    if (!def.number_pattern.empty()) parts.push_back("(?P<number>(?x:" + def.number_pattern + "))");
    for (const std::string& extra : def.extra_plain_patterns) {
        if (!extra.empty()) parts.push_back(extra);
    }
    for (const auto& [group, type] : def.extra_group_to_token) {
        const std::string& name = group;  // a lambda cannot capture a structured binding everywhere
        auto it = std::find_if(group_map.begin(), group_map.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (it != group_map.end()) {
            it->second = type;
        } else {
            group_map.emplace_back(group, type);
        }
    }
    if (!parts.empty()) {
        std::string joined;
        for (const std::string& part : parts) {
            if (!joined.empty()) joined += '|';
            joined += part;
        }
        plain_ = std::make_unique<Regex>(joined);
        for (const auto& [group, type] : group_map) {
            int index = plain_->group_index(group);
            if (index > 0) plain_groups_.emplace_back(index, token_type(type));
        }
        std::sort(plain_groups_.begin(), plain_groups_.end());
    }

    // Multi-line regions, in registration order.
    std::vector<std::string> starts = def.multiline_delimiters;
    if (starts.empty()) {
        for (const auto& [start, end] : def.multiline_end_delimiters) starts.push_back(start);
    }
    auto wrapped = [&](const std::string& pattern) {
        return regions_case_insensitive_ ? "(?i:" + pattern + ")" : pattern;
    };
    for (const std::string& start : starts) {
        Region region;
        region.start = std::make_shared<Regex>(wrapped(start));
        auto end =
            std::find_if(def.multiline_end_delimiters.begin(), def.multiline_end_delimiters.end(),
                         [&](const auto& entry) { return entry.first == start; });
        if (end != def.multiline_end_delimiters.end() && end->second.build) {
            region.build = end->second.build;
        } else {
            const std::string& text =
                end != def.multiline_end_delimiters.end() ? end->second.pattern : start;
            region.end = std::make_shared<Regex>(wrapped(text));
        }
        region.type = TOKEN_STRING;
        for (const auto& [key, type] : def.state_token_map) {
            if (key == start) region.type = token_type(type);
        }
        regions_.push_back(std::move(region));
    }
    // When every region starts with a fixed text (and case matters), a line without any of those
    // texts cannot open one.
    for (const std::string& start : starts) {
        std::optional<std::string> literal = literal_of(start);
        if (!literal || regions_case_insensitive_) {
            start_literals_.clear();
            starts_are_literal_ = false;
            break;
        }
        start_literals_.push_back(std::move(*literal));
    }
    // Fixed regions get their state numbers now, so that they do not depend on the lines seen.
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        if (regions_[i].end) state_of(i, regions_[i].end);
    }

    if (!def.simple_string_pattern.empty()) {
        simple_string_ = std::make_unique<Regex>(def.simple_string_pattern);
    }
    for (const auto& [type, color] : def.token_color_map)
        colors_.emplace_back(token_type(type), color);
}

SyntaxHighlighter::~SyntaxHighlighter() = default;

const std::string& SyntaxHighlighter::plain_pattern_text() const {
    static const std::string none;
    return plain_ ? plain_->pattern() : none;
}

SyntaxState SyntaxHighlighter::state_of(std::size_t region,
                                        std::shared_ptr<const Regex> end) const {
    // Two states are the same when their start and end patterns are.
    std::string key = regions_[region].start->pattern();
    key += '\0';
    key += end->pattern();
    auto it = state_numbers_.find(key);
    if (it != state_numbers_.end()) return it->second;
    std::optional<std::string> end_literal = literal_of(end->pattern());
    open_regions_.push_back(OpenRegion{region, std::move(end), std::move(end_literal)});
    auto number = static_cast<SyntaxState>(open_regions_.size());
    state_numbers_.emplace(std::move(key), number);
    return number;
}

std::shared_ptr<const Regex> SyntaxHighlighter::end_of(std::size_t index, const Regex::Match& start,
                                                       std::string_view line) const {
    const Region& region = regions_[index];
    if (region.end) return region.end;
    std::vector<std::string> groups;
    for (const auto& [from, to] : start.groups) {
        groups.push_back(from < 0 ? std::string()
                                  : std::string(line.substr(static_cast<std::size_t>(from),
                                                            static_cast<std::size_t>(to - from))));
    }
    std::string pattern = region.build(groups);
    if (regions_case_insensitive_) pattern = "(?i:" + pattern + ")";
    auto it = built_ends_.find(pattern);
    if (it == built_ends_.end()) {
        it = built_ends_.emplace(pattern, std::make_shared<Regex>(pattern)).first;
    }
    return it->second;
}

bool SyntaxHighlighter::escaped(std::string_view line, std::size_t pos) const {
    if (escape_.empty() || pos == 0) return false;
    std::size_t before = pos - 1;
    while (before > 0 && utf8::is_continuation(static_cast<unsigned char>(line[before]))) --before;
    return line.substr(before, pos - before) == escape_;
}

// ---------------------------------------------------------------------------------------------
// Tokenizing

namespace {

/// A search that needs more backtracking than a pattern may spend on one line counts as no
/// match from there on: the rest of such a line is drawn without that kind of token, and the
/// editor goes on. The state-only pass makes the same searches for regions and strings, so both
/// passes still end a line in the same state.
bool search_within_limits(const Regex& re, std::string_view line, std::size_t pos,
                          Regex::Match& match, bool not_empty_here) {
    try {
        return re.search(line, pos, match, not_empty_here);
    } catch (const RegexError&) {
        return false;
    }
}

}  // namespace

/// The next occurrence of each special thing (region start, comment prefix, one-line string)
/// from the current position. A line is searched left to right, so an occurrence found earlier
/// stays the next one until the position passes its start: each is searched about once per line
/// instead of once per step.
class SyntaxHighlighter::Candidates {
  public:
    struct Search {
        bool searched = false;
        bool found = false;
        Regex::Match match;
    };

    Candidates(std::size_t regions, std::size_t comments)
        : regions_(regions),
          comments_(comments, std::string_view::npos),
          comment_searched_(comments) {}

    /// The first match of `re` from `idx` that is not empty and, with `escaped` given, not
    /// escaped; null when there is none. (An empty match would let the line never end.)
    template <typename Escaped>
    static const Regex::Match* find(Search& s, const Regex& re, std::string_view line,
                                    std::size_t idx, const Escaped& escaped) {
        if (s.searched && (!s.found || s.match.start() >= idx)) return s.found ? &s.match : nullptr;
        s.searched = true;
        std::size_t pos = idx;
        bool not_empty_here = false;
        while ((s.found = search_within_limits(re, line, pos, s.match, not_empty_here))) {
            if (s.match.end() == s.match.start()) {
                pos = s.match.start();
                not_empty_here = true;
            } else if (escaped(s.match.start())) {
                pos = s.match.start() + utf8::char_length_at(line, s.match.start());
                not_empty_here = false;
            } else {
                break;
            }
        }
        return s.found ? &s.match : nullptr;
    }
    template <typename Escaped>
    const Regex::Match* region(std::size_t i, const Regex& re, std::string_view line,
                               std::size_t idx, const Escaped& escaped) {
        return find(regions_[i], re, line, idx, escaped);
    }
    const Regex::Match* string(const Regex& re, std::string_view line, std::size_t idx) {
        return find(string_, re, line, idx, [](std::size_t) { return false; });
    }
    std::size_t comment(std::size_t i, std::string_view prefix, std::string_view line,
                        std::size_t idx) {
        if (!comment_searched_[i] ||
            (comments_[i] != std::string_view::npos && comments_[i] < idx)) {
            comment_searched_[i] = true;
            comments_[i] = line.find(prefix, idx);
        }
        return comments_[i];
    }

  private:
    std::vector<Search> regions_;
    std::vector<std::size_t> comments_;
    std::vector<bool> comment_searched_;
    Search string_;
};

template <typename Add>
void SyntaxHighlighter::tokenize_plain(std::string_view segment, std::size_t offset,
                                       Add& add) const {
    // The segment is matched as a text of its own: look-behind and look-ahead stop at its ends.
    Regex::Match m;
    std::size_t pos = 0;
    bool after_empty = false;
    while (pos <= segment.size() && search_within_limits(*plain_, segment, pos, m, after_empty)) {
        std::size_t start = m.start(), end = m.end();
        if (end > start) {
            // The first group that took part is the outermost one of the alternative that matched.
            for (const auto& [group, type] : plain_groups_) {
                if (m.groups[static_cast<std::size_t>(group)].first >= 0) {
                    add(offset + start, offset + end, type);
                    break;
                }
            }
        }
        after_empty = end == start;
        pos = end;
    }
}

TokenizedLine SyntaxHighlighter::tokenize_line(std::u32string_view line, SyntaxState state) const {
    return tokenize(std::string_view(to_utf8(line)), state, true);
}

TokenizedLine SyntaxHighlighter::tokenize_line(std::string_view line, SyntaxState state) const {
    return tokenize(line, state, true);
}

SyntaxState SyntaxHighlighter::end_state(std::u32string_view line, SyntaxState state) const {
    return tokenize(std::string_view(to_utf8(line)), state, false).state;
}

SyntaxState SyntaxHighlighter::end_state(std::string_view line, SyntaxState state) const {
    // Most lines neither open nor close a region. Where the delimiters are fixed texts, a line
    // that holds none of them keeps the state, found by a plain search instead of the patterns.
    if (state == NO_SYNTAX_STATE) {
        if (starts_are_literal_ &&
            std::none_of(start_literals_.begin(), start_literals_.end(),
                         [&](const std::string& text) { return line.find(text) != line.npos; })) {
            return state;
        }
    } else if (const std::optional<std::string>& end = open_regions_[state - 1].end_literal;
               end && line.find(*end) == line.npos) {
        return state;
    }
    return tokenize(line, state, false).state;
}

TokenizedLine SyntaxHighlighter::tokenize(std::string_view line, SyntaxState state,
                                          bool with_tokens) const {
    TokenizedLine out;
    if (line.empty()) {
        out.state = state;
        return out;
    }
    utf8::PositionCursor columns(line);
    auto add = [&](std::size_t from, std::size_t to, TokenType type) {
        if (!with_tokens || to <= from) return;
        auto start = static_cast<std::uint32_t>(columns.to_char(from));
        auto end = static_cast<std::uint32_t>(columns.to_char(to));
        out.tokens.push_back(SyntaxToken{start, end, type});
    };
    Candidates next(regions_.size(), line_comments_.size());
    Regex::Match end_match;
    std::size_t idx = 0;
    const std::size_t size = line.size();
    while (idx < size) {
        if (state != NO_SYNTAX_STATE) {
            const OpenRegion& open = open_regions_[state - 1];
            TokenType type = regions_[open.region].type;
            if (!open.end->search(line, idx, end_match)) {
                add(idx, size, type);
                out.state = state;
                return out;
            }
            add(idx, end_match.end(), type);
            idx = end_match.end();
            state = NO_SYNTAX_STATE;
            continue;
        }

        // The nearest special position; ties go to regions, then comments, then strings.
        enum class Kind { NONE, REGION, COMMENT, STRING } kind = Kind::NONE;
        std::size_t nearest = size;
        std::size_t which = 0;
        const Regex::Match* found = nullptr;
        // A start directly after the escape character does not count; a later one still does.
        auto is_escaped = [&](std::size_t pos) { return escaped(line, pos); };
        for (std::size_t i = 0; i < regions_.size(); ++i) {
            const Regex::Match* m = next.region(i, *regions_[i].start, line, idx, is_escaped);
            if (m == nullptr || m->start() >= nearest) continue;
            nearest = m->start();
            kind = Kind::REGION;
            which = i;
            found = m;
        }
        for (std::size_t i = 0; i < line_comments_.size(); ++i) {
            std::size_t at = next.comment(i, line_comments_[i], line, idx);
            if (at != std::string_view::npos && at < nearest) {
                nearest = at;
                kind = Kind::COMMENT;
            }
        }
        if (simple_string_) {
            const Regex::Match* m = next.string(*simple_string_, line, idx);
            if (m != nullptr && m->start() < nearest) {
                nearest = m->start();
                kind = Kind::STRING;
                found = m;
            }
        }

        if (with_tokens && plain_ && nearest > idx) {
            tokenize_plain(line.substr(idx, nearest - idx), idx, add);
        }
        idx = nearest;
        switch (kind) {
            case Kind::NONE:
                break;
            case Kind::COMMENT:
                add(idx, size, TOKEN_COMMENT);
                return out;
            case Kind::STRING:
                add(found->start(), found->end(), TOKEN_STRING);
                idx = found->end();
                break;
            case Kind::REGION: {
                Regex::Match start = *found;
                std::shared_ptr<const Regex> end = end_of(which, start, line);
                TokenType type = regions_[which].type;
                if (!end->search(line, start.end(), end_match)) {
                    add(start.start(), size, type);
                    out.state = state_of(which, std::move(end));
                    return out;
                }
                add(start.start(), end_match.end(), type);
                idx = end_match.end();
                break;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Colors, suffixes and the registry

std::optional<int> syntax_color_number(std::string_view name) {
    static constexpr std::string_view BASE[] = {"black", "red",     "green", "yellow",
                                                "blue",  "magenta", "cyan",  "white"};
    std::string folded = case_folded_text(name);
    std::string_view rest = folded;
    int light = 0;
    if (rest.substr(0, 5) == "light") {
        light = 8;
        rest.remove_prefix(5);
    }
    for (int i = 0; i < 8; ++i) {
        if (rest == BASE[i]) return i + light;
    }
    return std::nullopt;
}

std::string file_suffix(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return "";
    return std::string(name.substr(dot));
}

std::shared_ptr<const SyntaxHighlighter> SyntaxRegistry::register_language(
    const LanguageDefinition& language) {
    if (language.name.empty()) throw VelmoraError("ValueError", "register requires 'name'");
    if (language.extensions.empty()) {
        throw VelmoraError("ValueError", "register requires 'extensions'");
    }
    auto highlighter = std::make_shared<const SyntaxHighlighter>(language);
    std::string name = case_folded_text(language.name);
    by_name_[name] = highlighter;
    extensions_by_name_[name] = language.extensions;
    for (const std::string& extension : language.extensions) {
        by_extension_[case_folded_text(extension)] = highlighter;
    }
    return highlighter;
}

std::shared_ptr<const SyntaxHighlighter> SyntaxRegistry::get_plugin(std::string_view key) const {
    if (key.empty()) return nullptr;
    std::string folded = case_folded_text(key);
    if (auto it = by_extension_.find(folded); it != by_extension_.end()) return it->second;
    if (auto it = by_name_.find(folded); it != by_name_.end()) return it->second;
    return nullptr;
}

std::vector<SyntaxRegistry::Entry> SyntaxRegistry::available() const {
    std::vector<Entry> out;
    for (const auto& [name, highlighter] : by_name_) {
        auto extensions = extensions_by_name_.find(name);
        out.push_back(Entry{name, highlighter,
                            extensions == extensions_by_name_.end() ? std::vector<std::string>()
                                                                    : extensions->second});
    }
    return out;
}

SyntaxRegistry& SyntaxRegistry::builtin() {
    static SyntaxRegistry registry = [] {
        SyntaxRegistry r;
        register_builtin_languages(r);
        return r;
    }();
    return registry;
}

}  // namespace velmora
