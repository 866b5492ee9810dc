/*
 * Reads and writes the settings INI text with a strict line-by-line parser: parse strips a leading
 * BOM, splits at any line end, validates each line as UTF-8 and builds sections of ordered
 * key/value entries with keys folded through fold_ini_key. Multi-line values are gathered by
 * PendingValue, which points at the entry being filled until a line that is not deeper indented
 * ends it. serialize writes the matching form, and the accessors keep one section per name and one
 * entry per folded key, in insertion order.
 */
#include "persistence/ini_file.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace velmora {

namespace {

// ASCII white space plus the four separator controls 0x1C to 0x1F, all trimmed from both ends of a
// line.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           (c >= '\x1c' && c <= '\x1f');
}

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t indentation(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    return i;
}

}  // namespace

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // Second-byte bounds, narrowed per lead byte: E0 needs A0..BF (no overlong three-byte
        // forms), ED allows only 80..9F (no surrogates D800..DFFF), F0 needs 90..BF (no overlong
        // four-byte forms) and F4 allows only 80..8F (nothing above U+10FFFF).
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n) return false;
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (std::size_t k = 2; k < len; ++k) {
            auto ck = static_cast<unsigned char>(s[i + k]);
            if (ck < 0x80 || ck > 0xBF) return false;
        }
        i += len;
    }
    return true;
}

namespace {

// Splits at LF, CR LF and CR, the line ends a text file may have on any platform.
std::vector<std::string_view> split_file_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a",
    // "" and "b".
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Collects the pieces of one (possibly continued) value. Empty lines inside a value are kept
// only when a continuation line follows them, so that a written value reads back unchanged.
struct PendingValue {
    // Points into the entries of the last section; parse calls finish before it appends any
    // section or entry, so that vector does not grow while this is set.
    std::string* target = nullptr;
    std::vector<std::string> pieces;

    void finish() {
        if (target == nullptr) return;
        while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += pieces[i];
        }
        *target = std::move(joined);
        target = nullptr;
        pieces.clear();
    }
};

}  // namespace

std::string fold_ini_key(std::string_view key) {
    bool ascii = std::all_of(key.begin(), key.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Pure ASCII folds only A..Z; any other byte sends the key through ICU's root-locale
    // lower-casing, converting UTF-8 to UTF-16 and back, so "Ä" becomes "ä".
    if (ascii) {
        std::string out(key);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(key.data(), static_cast<int32_t>(key.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::variant<IniDocument, IniParseError> IniDocument::parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    IniDocument doc;
    PendingValue pending;
    std::size_t indent_level = 0;
    std::size_t line_number = 0;
    for (std::string_view line : split_file_lines(text)) {
        ++line_number;
        if (!is_valid_utf8(line)) return IniParseError{line_number, "the text is not valid UTF-8"};
        std::string_view value = strip(line);
        if (value.empty()) {
            // Inside a value an empty line becomes an empty piece, kept only if a continuation
            // line follows; outside one it is skipped.
            if (pending.target != nullptr) pending.pieces.emplace_back();
            continue;
        }
        // Checked before indentation, so an indented line starting with '#' or ';' is a comment
        // even inside a continued value.
        if (value.front() == '#' || value.front() == ';') continue;

        std::size_t indent = indentation(line);
        // A continuation needs more leading white space than the line that started the entry; with
        // indent_level 0, a line starting with a tab continues the value.
        if (pending.target != nullptr && indent > indent_level) {
            pending.pieces.emplace_back(value);
            continue;
        }
        // Any other line closes the pending value first, then its own indentation becomes the
        // reference for its continuations.
        pending.finish();
        indent_level = indent;

        // The size check makes "[]" no header; it then fails below as text before a section or as
        // an entry without a delimiter. Names keep their case and inner spaces.
        if (value.size() > 2 && value.front() == '[' && value.back() == ']') {
            std::string name(value.substr(1, value.size() - 2));
            if (doc.has_section(name)) {
                return IniParseError{line_number, "the section [" + name + "] occurs twice"};
            }
            doc.sections_.push_back(Section{std::move(name), {}});
            continue;
        }
        if (doc.sections_.empty()) {
            return IniParseError{line_number, "text before the first section header"};
        }
        // The first '=' or ':' splits the line, so "a:b=c" has key "a" and value "b=c".
        std::size_t delimiter = value.find_first_of("=:");
        if (delimiter == std::string_view::npos) {
            return IniParseError{line_number, "an entry needs '=' or ':' between key and value"};
        }
        std::string key = fold_ini_key(strip(value.substr(0, delimiter)));
        if (key.empty()) return IniParseError{line_number, "an entry needs a key"};
        Section& section = doc.sections_.back();
        for (const Entry& e : section.entries) {
            if (e.first == key) {
                return IniParseError{
                    line_number, "the key '" + key + "' occurs twice in [" + section.name + "]"};
            }
        }
        section.entries.emplace_back(key, std::string());
        pending.target = &section.entries.back().second;
        pending.pieces.emplace_back(strip(value.substr(delimiter + 1)));
    }
    pending.finish();
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    for (const Section& section : sections_) {
        out += '[';
        out += section.name;
        out += "]\n";
        for (const auto& [key, value] : section.entries) {
            out += key;
            out += " = ";
            for (std::size_t i = 0; i < value.size(); ++i) {
                char c = value[i];
                // A CR LF pair becomes one break: its CR is skipped here and the LF writes the
                // break.
                if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
                // Every line break (CR too, which the reader also takes as one) continues the
                // value on an indented line.
                if (c == '\n' || c == '\r') {
                    // The tab puts each further part one level deeper than the unindented key
                    // line, which parse reads as a continuation; an empty part becomes a line
                    // holding just the tab, read back as an empty piece.
                    out += "\n\t";
                } else {
                    out += c;
                }
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

const IniDocument::Section* IniDocument::find_section(std::string_view name) const {
    for (const Section& s : sections_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

IniDocument::Section* IniDocument::find_section(std::string_view name) {
    for (Section& s : sections_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

void IniDocument::add_section(std::string_view name) {
    if (!has_section(name)) sections_.push_back(Section{std::string(name), {}});
}

void IniDocument::remove_section(std::string_view name) {
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return s.name == name; }),
                    sections_.end());
}

const std::vector<IniDocument::Entry>& IniDocument::entries(std::string_view section) const {
    // A static empty vector, so the returned reference stays valid for a missing section.
    static const std::vector<Entry> none;
    const Section* s = find_section(section);
    return s != nullptr ? s->entries : none;
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const Section* s = find_section(section);
    if (s == nullptr) return std::nullopt;
    std::string folded = fold_ini_key(key);
    for (const Entry& e : s->entries) {
        if (e.first == folded) return e.second;
    }
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    add_section(section);
    Section* s = find_section(section);
    std::string folded = fold_ini_key(key);
    for (Entry& e : s->entries) {
        if (e.first == folded) {
            e.second = value;
            return;
        }
    }
    s->entries.emplace_back(std::move(folded), std::string(value));
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    Section* s = find_section(section);
    if (s == nullptr) return false;
    std::string folded = fold_ini_key(key);
    auto it = std::find_if(s->entries.begin(), s->entries.end(),
                           [&](const Entry& e) { return e.first == folded; });
    if (it == s->entries.end()) return false;
    s->entries.erase(it);
    return true;
}

}  // namespace velmora
