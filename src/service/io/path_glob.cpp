/*
 * Matches names against shell-style wildcards and expands path patterns into existing paths.
 * compile_component turns one pattern component into tokens, with parse_set handling bracket
 * expressions, and match_tokens runs them over the name's code points. Globber splits a path at
 * its last slash and expands a directory part that has wildcards first, asking for directories
 * only. It then matches the last component in each directory found; a component of exactly "**"
 * yields every entry below. Names starting with a dot are skipped unless hidden names are asked
 * for or the component itself starts with a dot.
 */
#include "service/io/path_glob.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

#include "service/text/utf8_codec.hpp"

namespace velmora {

namespace {

// ---------------------------------------------------------------------------------------------
// One pattern component, compiled. Names and patterns are read as code points; a byte that is no
// valid UTF-8 stands for itself (mapped into a range that no real character uses).

struct Token {
    // CHAR takes one given code point, ANY takes any one, and SET takes one from a bracket
    // expression; NEVER accepts nothing, and STAR is never asked here because match_tokens handles
    // it before calling accepts.
    enum Kind { CHAR, ANY, STAR, SET, NEVER } kind;
    char32_t c = 0;

    explicit Token(Kind k, char32_t ch = 0) : kind(k), c(ch) {}

    bool negated = false;
    std::vector<char32_t> members;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool accepts(char32_t x) const {
        switch (kind) {
            case CHAR:
                return x == c;
            case ANY:
                return true;
            case SET: {
                bool in = false;
                for (char32_t m : members) in = in || m == x;
                // Membership is checked first and then flipped by negated, so "[!a-c]" accepts 'd'
                // and rejects 'b'.
                for (const auto& [lo, hi] : ranges) in = in || (lo <= x && x <= hi);
                return in != negated;
            }
            default:
                return false;
        }
    }
};

using Chunk = std::vector<char32_t>;

/// A bracket expression from just after "[" to its closing "]" (exclusive), split into chunks at
/// the range hyphens: the last character of one chunk and the first of the next bound a range;
/// every other character is a member. Ranges running backwards are dropped.
Token parse_set(const std::u32string& p, std::size_t i, std::size_t j) {
    std::vector<Chunk> chunks;
    bool has_hyphen = false;
    // Without a hyphen the whole body is one chunk, so every character, including "!", is a member
    // until the check below.
    for (std::size_t k = i; k < j; ++k) has_hyphen = has_hyphen || p[k] == '-';
    if (!has_hyphen) {
        chunks.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(i),
                            p.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
        std::size_t start = i;
        // The hyphen search starts after the first character (after "!x" when negated), so a
        // leading "-" is a member rather than a range mark.
        std::size_t k = p[i] == '!' ? i + 2 : i + 1;
        for (;;) {
            while (k < j && p[k] != '-') ++k;
            if (k >= j) break;
            chunks.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(start),
                                p.begin() + static_cast<std::ptrdiff_t>(k));
            start = k + 1;
            // The search resumes three places past the hyphen, so the range end and one more
            // character are not searched. In "a-c-e" the second hyphen is therefore not a range
            // mark: the result is the range a..c plus the members c, "-" and e.
            k += 3;
        }
        if (start < j) {
            chunks.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(start),
                                p.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
            // A hyphen that ends the body marks no range and joins the last chunk as a member.
            chunks.back().push_back('-');
        }
        // Walking backwards, a backwards range such as "z-a" merges its two chunks without both
        // bound characters, so neither becomes a member either.
        for (std::size_t k2 = chunks.size() - 1; k2 > 0; --k2) {
            Chunk& before = chunks[k2 - 1];
            const Chunk& after = chunks[k2];
            if (before.empty() || after.empty() || before.back() <= after.front()) continue;
            before.pop_back();
            before.insert(before.end(), after.begin() + 1, after.end());
            chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k2));
        }
    }
    Token t(Token::SET);
    std::size_t total = 0;
    for (const Chunk& c : chunks) total += c.size();
    total += chunks.empty() ? 0 : chunks.size() - 1;  // the range hyphens
    // Example: "[z-a]" merges into a single empty chunk, total 0, so it matches nothing.
    if (total == 0) return Token(Token::NEVER);
    // Example: "[!z-a]" leaves the lone chunk "!", which matches any one character.
    if (total == 1 && chunks[0].size() == 1 && chunks[0][0] == '!') return Token(Token::ANY);
    if (!chunks[0].empty() && chunks[0][0] == '!') {
        t.negated = true;
        chunks[0].erase(chunks[0].begin());
    }
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        t.members.insert(t.members.end(), chunks[k].begin(), chunks[k].end());
        // Each pair of neighbouring chunks adds a range from the last character of one to the
        // first of the next; the bounds are also members, which the range covers anyway.
        if (k > 0 && !chunks[k - 1].empty() && !chunks[k].empty()) {
            t.ranges.emplace_back(chunks[k - 1].back(), chunks[k].front());
        }
    }
    return t;
}

std::vector<Token> compile_component(std::string_view pattern) {
    std::u32string p = utf8::escaped_code_points(pattern);
    std::vector<Token> tokens;
    std::size_t i = 0, n = p.size();
    while (i < n) {
        char32_t c = p[i++];
        if (c == '*') {
            // Consecutive stars collapse into one, since they match the same names.
            if (tokens.empty() || tokens.back().kind != Token::STAR)
                tokens.emplace_back(Token::STAR);
        } else if (c == '?') {
            tokens.emplace_back(Token::ANY);
        } else if (c == '[') {
            std::size_t j = i;
            if (j < n && p[j] == '!') ++j;
            // A "]" right after "[" or "[!" is a member rather than the closing bracket, so "[]a]"
            // matches "]" or "a".
            if (j < n && p[j] == ']') ++j;
            while (j < n && p[j] != ']') ++j;
            if (j >= n) {
                // Only the "[" becomes literal; scanning goes on at the next character, so later
                // wildcards still count.
                tokens.emplace_back(Token::CHAR, U'[');  // no closing bracket: a literal "["
            } else {
                tokens.push_back(parse_set(p, i, j));
                i = j + 1;
            }
        } else {
            tokens.emplace_back(Token::CHAR, c);
        }
    }
    return tokens;
}

/// Wildcard match with single backtracking point (enough, as every other token takes exactly
/// one character).
bool match_tokens(const std::vector<Token>& tokens, const std::u32string& name) {
    std::size_t t = 0, s = 0;
    std::size_t star_t = std::string::npos, star_s = 0;
    while (s < name.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::STAR) {
            // Only the latest star is remembered; each retry lets it take one more character.
            // Example: "*b" against "abb" fails at 'a', then matches "b" at s=1 but leaves s short
            // of the end, and finally succeeds with the star taking "ab".
            star_t = t++;
            star_s = s;
        } else if (t < tokens.size() && tokens[t].accepts(name[s])) {
            ++t;
            ++s;
        } else if (star_t != std::string::npos) {
            t = star_t + 1;
            s = ++star_s;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::STAR) ++t;
    return t == tokens.size();
}

// ---------------------------------------------------------------------------------------------
// Path pieces, spelled like the pattern.

bool is_hidden(std::string_view name) { return !name.empty() && name[0] == '.'; }

/// (directory part without trailing slashes unless it is all slashes, last component)
std::pair<std::string, std::string> split_path(const std::string& path) {
    std::size_t cut = path.rfind('/');
    cut = cut == std::string::npos ? 0 : cut + 1;
    std::string head = path.substr(0, cut), tail = path.substr(cut);
    // A head made only of slashes is kept as it is (for example "//"); otherwise trailing slashes
    // go, so "a//b" splits into "a" and "b".
    if (!head.empty() && head.find_first_not_of('/') != std::string::npos) {
        head.erase(head.find_last_not_of('/') + 1);
    }
    return {head, tail};
}

std::string join_path(const std::string& a, const std::string& b) {
    // An absolute second part replaces the first, and an empty first part leaves the second
    // unchanged.
    if (a.empty() || (!b.empty() && b[0] == '/')) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

bool path_exists_no_follow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using DirIds = std::set<std::pair<dev_t, ino_t>>;

class Globber {
  public:
    explicit Globber(bool include_hidden) : hidden_(include_hidden) {}

    void glob(const std::string& pathname, bool dir_only, std::vector<std::string>& out) {
        auto [dirname, basename] = split_path(pathname);
        // Without wildcards only existence is checked. lstat lets a dangling symbolic link count,
        // and a path ending in "/" (empty basename) must name a directory.
        if (!has_pattern_chars(pathname)) {
            if (!basename.empty()) {
                if (path_exists_no_follow(pathname)) out.push_back(pathname);
            } else if (is_dir(dirname)) {
                out.push_back(pathname);
            }
            return;
        }
        if (dirname.empty()) {
            in_directory("", basename, dir_only, out);
            return;
        }
        std::vector<std::string> dirs;
        if (dirname != pathname && has_pattern_chars(dirname)) {
            // dir_only keeps only directories in the expansion of the directory part, because only
            // those can hold the last component.
            glob(dirname, true, dirs);
        } else {
            dirs.push_back(dirname);
        }
        for (const std::string& dir : dirs) {
            std::vector<std::string> names;
            in_directory(dir, basename, dir_only, names);
            // Each hit is spelled with the directory exactly as it came from the pattern or its
            // expansion.
            for (const std::string& name : names) out.push_back(join_path(dir, name));
        }
    }

  private:
    void in_directory(const std::string& dir, const std::string& pattern, bool dir_only,
                      std::vector<std::string>& out) {
        if (!has_pattern_chars(pattern)) {
            // A literal component: the name itself when it exists ("" stands for the directory).
            if (pattern.empty() ? is_dir(dir) : path_exists_no_follow(join_path(dir, pattern))) {
                // An empty pattern (the path ended in "/") yields "", which join_path turns into
                // the directory itself with its slash.
                out.push_back(pattern);
            }
        } else if (pattern == "**") {
            // "**" yields "" first for the directory itself and then every entry below it.
            if (dir.empty() || is_dir(dir)) out.push_back("");
            DirIds ancestors;
            recurse(dir, dir_only, ancestors, "", out);
        } else {
            std::vector<Token> tokens = compile_component(pattern);
            // Example: ".*" finds ".git" even without include_hidden, but "*" does not.
            bool skip_hidden = !hidden_ && !is_hidden(pattern);
            for (const std::string& name : list_directory(dir, dir_only)) {
                if (skip_hidden && is_hidden(name)) continue;
                if (match_tokens(tokens, utf8::escaped_code_points(name))) out.push_back(name);
            }
        }
    }

    /// Every entry below `dir` (pre-order), spelled relative to it.
    void recurse(const std::string& dir, bool dir_only, DirIds& ancestors,
                 const std::string& prefix, std::vector<std::string>& out) {
        struct stat st;
        // stat follows symbolic links, so linked directories are descended into as well.
        if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        auto id = std::make_pair(st.st_dev, st.st_ino);
        // ancestors holds only the chain of directories currently being listed, since each id is
        // erased again on return. A cycle therefore stops, but a directory reached through two
        // different links is listed twice.
        if (!ancestors.insert(id).second) return;  // a link back up: already being listed
        for (const std::string& name : list_directory(dir, dir_only)) {
            if (!hidden_ && is_hidden(name)) continue;
            std::string relative = join_path(prefix, name);
            out.push_back(relative);
            recurse(join_path(dir, name), dir_only, ancestors, relative, out);
        }
        ancestors.erase(id);
    }

    bool hidden_;
};

}  // namespace

bool has_pattern_chars(std::string_view text) {
    // A "]" alone is no pattern character, since it only closes a bracket that was opened.
    return text.find_first_of("*?[") != std::string_view::npos;
}

bool match_name(std::string_view name, std::string_view pattern) {
    return match_tokens(compile_component(pattern), utf8::escaped_code_points(name));
}

std::vector<std::string> list_directory(const std::string& directory, bool directories_only) {
    std::vector<std::string> names;
    std::string dir = directory.empty() ? "." : directory;
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
    // A missing or unreadable directory simply yields no names.
    if (!handle) return names;
    while (dirent* entry = ::readdir(handle.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // is_dir uses stat, so a symbolic link to a directory counts as a directory.
        if (directories_only && !is_dir(join_path(dir, name))) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> expand_pattern(const std::string& pattern, bool include_hidden) {
    std::vector<std::string> hits;
    // A path cannot contain NUL, so such a pattern yields nothing, as an empty one does.
    if (pattern.empty() || pattern.find('\0') != std::string::npos) return hits;
    Globber(include_hidden).glob(pattern, false, hits);
    // A leading "**" also yields the starting directory itself as an empty name; drop it.
    if (pattern.compare(0, 2, "**") == 0 && !hits.empty() && hits.front().empty()) {
        hits.erase(hits.begin());
    }
    return hits;
}

}  // namespace velmora
