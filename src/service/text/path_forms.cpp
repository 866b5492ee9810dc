/*
 * Builds the forms under which a command-line word is looked up. normalized_path resolves the word
 * to an absolute path. literal_path takes that result's parent and adds the last component as
 * typed. path_name and path_stem cut out the last component. The stat-based tests turn every
 * failure into mode 0, and expand_home swaps a leading "~" for the home directory unless a
 * working-directory entry named "~" takes precedence.
 */
#include "service/text/path_forms.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "const/environment.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

/// The components of a typed path, without empty and "." components.
std::vector<std::string> components(std::string_view word) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    // The `<=` gives a word ending in '/' one last empty part, which is dropped like the others:
    // "a//./b/" yields {"a", "b"}.
    while (i <= word.size()) {
        std::size_t j = word.find('/', i);
        if (j == std::string_view::npos) j = word.size();
        std::string_view part = word.substr(i, j - i);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        i = j + 1;
    }
    return parts;
}

std::string strip_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string parent_of(const std::string& path) {
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    // A cut at index 0 means the parent is the root: "/a" gives "/", not "".
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

std::string home_directory() {
    if (const char* home = std::getenv(HOME_ENV.data()); home != nullptr) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    // With neither HOME nor a passwd entry, "~" is returned, so expand_home rebuilds the word
    // exactly as typed.
    return "~";
}

}  // namespace

std::string normalized_path(std::string_view word) {
    // realpath and stat read C strings, where an embedded NUL would cut the path short, so such a
    // word comes back unchanged.
    if (has_nul(word)) return std::string(word);
    std::string typed(word);
    // Fast path for paths that exist: one realpath call.
    if (char* resolved = ::realpath(typed.c_str(), nullptr); resolved != nullptr) {
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(typed), ec);
    // Returning the typed word on failure keeps the no-throw promise.
    if (ec) return typed;
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    // weakly_canonical resolves the existing prefix; on error, lexical normalization still folds
    // "." and ".." but resolves no links.
    if (ec) resolved = absolute.lexically_normal();
    return strip_trailing_slashes(resolved.string());
}

std::string path_name(std::string_view path) {
    std::string p = strip_trailing_slashes(std::string(path));
    if (p == "/") return "";
    std::size_t cut = p.rfind('/');
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string path_stem(std::string_view path) {
    std::string name = path_name(path);
    std::size_t dot = name.rfind('.');
    // ".bashrc" and "notes." stay whole; "a.tar.gz" gives "a.tar".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return name;
    return name.substr(0, dot);
}

std::string literal_path(std::string_view word, const std::string& normalized) {
    std::vector<std::string> parts = components(word);
    // ".." is no name of its own: spelled after the parent it would name the wrong directory.
    std::string name = parts.empty() || parts.back() == ".." ? path_stem(normalized) : parts.back();
    std::string parent = parent_of(normalized);
    std::string literal(win_prefix_lit);
    literal += parent;
    // A parent of "/" already ends in a slash, so this avoids "//name".
    if (literal.empty() || literal.back() != '/') literal += '/';
    return literal + name;
}

unsigned path_mode(const std::string& path) {
    struct stat st;
    if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

bool is_file_path(const std::string& path) { return S_ISREG(path_mode(path)); }
bool is_dir_path(const std::string& path) { return S_ISDIR(path_mode(path)); }
bool path_exists(const std::string& path) { return path_mode(path) != 0; }

std::string expand_home(const std::string& word) {
    if (word != "~" && word.compare(0, 2, "~/") != 0) return word;
    struct stat st;
    // The relative "~" tests an entry in the working directory. "~" and "~/" both have one
    // component, so a non-directory entry keeps only those two unexpanded.
    if (::stat("~", &st) == 0) {
        if (S_ISDIR(st.st_mode)) return word;
        if (components(word).size() <= 1) return word;
    }
    std::string home = home_directory();
    while (!home.empty() && home.back() == '/') home.pop_back();
    std::string expanded = home + word.substr(1);
    return expanded.empty() ? "/" : expanded;
}

}  // namespace velmora
