/*
 * Prints the summary blocks of the report: file and directory listings with sizes, line-count
 * sums, and word and character frequencies, all wrapped in the process-wide summary color. Each
 * block first picks the entries to list through listed_indices, which drops repeated keys only
 * when the unique setting is on. The word and character counts share show_counts. It reads each
 * listed file, feeds the text to a counting function that fills a byte-ordered map, and prints the
 * entries in the order ordered_counts gives. Tokens are found through next_char, which decodes
 * UTF-8 and turns an invalid byte into U+FFFD.
 */
#include "service/report/summary.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_set>

#include "service/report/file_stats.hpp"
#include "service/text/char_class.hpp"
#include "service/text/encoding.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// Both colors start empty, so until set_colors runs the text comes out uncolored.
std::string colored(std::string_view text) {
    return Summary::COLOR + std::string(text) + Summary::COLOR_RESET;
}

void print_line(std::string_view text) {
    out().write(text);
    out().put('\n');
}

// Indices of the elements to list: all of them, or the first occurrence of each when the
// reports are set to unique elements.
template <typename T, typename Key>
std::vector<std::size_t> listed_indices(const std::vector<T>& items, Key key) {
    std::vector<std::size_t> indices;
    // Holds the keys already listed. With unique set and paths a, b, a, the result is indices 0
    // and 1; with unique off it is 0, 1 and 2.
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // insert reports false in .second when the key is already present, so only the first
        // occurrence of each key survives.
        if (Summary::unique && !seen.insert(key(items[i])).second) continue;
        indices.push_back(i);
    }
    return indices;
}

// White space as the word count treats it: the ASCII controls tab to carriage return, the
// separators U+001C..U+001F, U+0085 and the Unicode space, line and paragraph separators.
bool is_white_space(UChar32 c) {
    // 0x09..0x0D covers tab, line feed, vertical tab, form feed and carriage return, and
    // 0x1C..0x20 also takes in the ordinary space.
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85) return true;
    // No other code point below U+00A0 qualifies, so the ICU category lookup is skipped for them.
    // U+00A0 itself is a space separator and passes the check below.
    if (c < 0xA0) return false;
    auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Word characters: letters, digits and other numeric characters, and the underscore.
bool is_word_char(UChar32 c) {
    // ASCII fast path: every other ASCII character, punctuation included, is not a word character.
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    return charclass::is_alnum(static_cast<char32_t>(c));
}

// Decodes the next character; an invalid byte counts as one replacement character.
UChar32 next_char(std::string_view text, std::size_t& pos) {
    // U8_NEXT works on int32_t offsets, so the position is converted in and back out.
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c;
    // Advances i past the decoded sequence. On an ill-formed sequence it still moves forward and
    // sets c negative, so the loops that call this always progress.
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    pos = static_cast<std::size_t>(i);
    return c < 0 ? 0xFFFD : c;
}

// Calls `sink` with each token: a maximal run of word characters, or a single character that is
// neither a word character nor white space.
template <typename Sink>
void for_each_token(std::string_view text, Sink sink) {
    std::size_t pos = 0;
    // npos means the scan is not inside a word.
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        // The offset before decoding, so a token slice covers every byte of a multi-byte
        // character.
        const std::size_t start = pos;
        const UChar32 c = next_char(text, pos);
        if (is_word_char(c)) {
            if (word_start == std::string_view::npos) word_start = start;
            continue;
        }
        // A non-word character closes any open run, and the run is emitted before the character
        // itself. For "ab, c" the tokens are "ab", ",", "c", and the space yields nothing.
        if (word_start != std::string_view::npos) {
            sink(text.substr(word_start, start - word_start));
            word_start = std::string_view::npos;
        }
        // The single-character token is the raw bytes of the sequence, so an invalid byte is
        // emitted as itself, not as U+FFFD.
        if (!is_white_space(c)) sink(text.substr(start, pos - start));
    }
    // Emits a word that runs to the end of the text.
    if (word_start != std::string_view::npos) sink(text.substr(word_start));
}

using CountFn = void (*)(std::string_view text, Summary::CountMap& counts);

void count_words(std::string_view text, Summary::CountMap& counts) {
    for_each_token(text, [&](std::string_view token) {
        // CountMap compares with std::less<>, so the lookup takes the string_view directly, and a
        // std::string is built only for a token not yet counted.
        auto it = counts.find(token);
        if (it == counts.end()) {
            counts.emplace(std::string(token), 1);
        } else {
            ++it->second;
        }
    });
}

// Each character is keyed by its raw bytes, so an invalid byte is counted under its own byte
// value.
void count_chars(std::string_view text, Summary::CountMap& counts) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        next_char(text, pos);
        std::string_view ch = text.substr(start, pos - start);
        auto it = counts.find(ch);
        if (it == counts.end()) {
            counts.emplace(std::string(ch), 1);
        } else {
            ++it->second;
        }
    }
}

// The shared frame of the word and the character count.
void show_counts(const std::vector<File>& files, std::string_view encoding, std::string_view what,
                 CountFn count, bool quote_white_space) {
    Summary::CountMap counts;
    std::vector<std::string> included;
    for (std::size_t i : listed_indices(files, [](const File& f) { return f.path; })) {
        std::string text;
        try {
            text = IoHelper::read_file(files[i].path, false, encoding, ErrorMode::REPLACE);
        } catch (const std::exception&) {
            continue;  // unreadable files are left out of the count
        }
        count(text, counts);
        // Names are collected only for files that were actually read, so the list matches what was
        // counted.
        included.push_back(visible_form(files[i].displayname));
    }
    // Reached when there were no files or none could be read.
    if (included.empty()) {
        print_line(colored("The " + std::string(what) + " count could not be calculated."));
        return;
    }
    print_line(colored("The " + std::string(what) + " count includes the following files:"));
    for (const auto& name : included) print_line(std::string(1, '\t').append(colored(name)));
    out().put('\n');
    for (const auto& [token, n] : Summary::ordered_counts(counts)) {
        std::string shown = token;
        if (quote_white_space) {
            std::size_t pos = 0;
            // Only the first character is tested. Character-count tokens are single characters, so
            // a tab or newline prints in its quoted form instead of raw.
            if (is_white_space(next_char(token, pos))) shown = quoted_form(token);
        }
        print_line(colored(shown) + ": " + colored(std::to_string(n)));
    }
}

}  // namespace

void Summary::set_flags(bool unique_elements) { unique = unique_elements; }

void Summary::set_colors(const ColorDic& colors) {
    COLOR = colors[CKW::SUMMARY];
    COLOR_RESET = colors[CKW::RESET_ALL];
}

// The vector is non-const because sizes measured here are stored back into the records.
void Summary::show_files(std::vector<File>& files, bool detailed) {
    if (files.empty()) {
        print_line(colored("No files have been found!"));
        return;
    }
    auto indices = listed_indices(files, [](const File& f) { return f.path; });
    print_line(colored(std::string(detailed ? "found" : "applied") + " FILE(s):"));
    long long total = 0;
    for (std::size_t i : indices) {
        File& file = files[i];
        // -1 marks a size not yet measured. It is measured once and cached in the record, so later
        // listings reuse it.
        if (file.file_size == -1) file.set_file_size(get_file_size(file.path));
        // Only listed entries are summed, so with unique on a repeated path adds its size once.
        total += file.file_size;
        // Row layout: the size right-justified to 10 columns, then '-' for a file that is not
        // plaintext or a space, then '*' when contains_queried is set, then the name. A plaintext
        // file with a match shows as size, " *", name.
        std::string row = utf8::rjust(_convert_size(file.file_size), 10);
        row += file.plaintext ? ' ' : '-';
        row += file.contains_queried ? '*' : ' ';
        row += visible_form(file.displayname);
        print_line("     " + colored(row));
    }
    print_line(colored("Sum: " + utf8::rjust(_convert_size(total), 10)));
    // The count of listed entries, after any removal of duplicates.
    print_line(colored("Amount:\t" + std::to_string(indices.size())));
}

void Summary::show_dirs(const std::vector<std::string>& directories) {
    if (directories.empty()) {
        print_line(colored("No directores have been found!"));
        return;
    }
    auto indices = listed_indices(directories, [](const std::string& d) { return d; });
    print_line(colored("found DIR(s):"));
    long long total = 0;
    for (std::size_t i : indices) {
        // Directory sizes are measured on every call, not cached.
        long long size = get_dir_size(directories[i]);
        total += size;
        print_line("     " +
                   colored(utf8::rjust(_convert_size(size), 10) + "  " + visible_form(directories[i])));
    }
    print_line(colored("Sum: " + utf8::rjust(_convert_size(total), 10)));
    print_line(colored("Amount:\t" + std::to_string(indices.size())));
}

void Summary::show_sum(const std::vector<File>& files, bool detailed,
                       const std::map<std::string, long long>& all_files_lines,
                       int all_line_number_place_holder) {
    auto indices = listed_indices(files, [](const File& f) { return f.path; });
    // A path missing from the map counts as 0 lines.
    auto lines_of = [&](const std::string& path) {
        auto it = all_files_lines.find(path);
        return it == all_files_lines.end() ? 0LL : it->second;
    };
    if (!indices.empty() && detailed) {
        std::size_t longest = 0;
        // The width is taken from every path in the map, not only the listed files. If the longest
        // visible path is 12 characters, the File column is 13 wide.
        for (const auto& [path, count] : all_files_lines)
            longest = std::max(longest, utf8::char_count(visible_form(path)));
        const std::size_t width = longest + 1;
        print_line(colored(utf8::ljust("File", width)) + colored("LineCount"));
        for (std::size_t i : indices) {
            const std::string& path = files[i].path;
            print_line(colored(
                utf8::ljust(visible_form(path), width) +
                utf8::rjust(std::to_string(lines_of(path)),
                      static_cast<std::size_t>(std::max(0, all_line_number_place_holder)))));
        }
        out().put('\n');
    }
    long long sum = 0;
    // The sum is printed even without detailed output, and is 0 when there are no files.
    for (std::size_t i : indices) sum += lines_of(files[i].path);
    print_line(colored("Lines (Sum): " + std::to_string(sum)));
}

void Summary::show_wordcount(const std::vector<File>& files, std::string_view file_encoding) {
    show_counts(files, file_encoding, "word", count_words, false);
}

void Summary::show_charcount(const std::vector<File>& files, std::string_view file_encoding) {
    show_counts(files, file_encoding, "char", count_chars, true);
}

std::vector<std::string> Summary::word_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    for_each_token(text, [&](std::string_view token) { tokens.emplace_back(token); });
    return tokens;
}

std::vector<std::pair<std::string, long long>> Summary::ordered_counts(const CountMap& counts) {
    // The map is already in byte order, which for UTF-8 is code-point order; a stable sort by
    // count keeps it within equal counts.
    std::vector<std::pair<std::string, long long>> entries(counts.begin(), counts.end());
    // Descending by count: {"a":2, "b":3, "c":2} gives b:3, a:2, c:2, with a before c kept from
    // the map order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return entries;
}

}  // namespace velmora
