/*
 * Builds the prefixes printed in front of lines: the line number (with the file number when
 * several files are printed), the line length, and the file name. LinePrefixWriter picks a layout
 * once, from the options and the file count, and takes the text around the numbers from a memoized
 * template. Its append writes the head, the numbers padded to the run's widths, and the tail.
 * CountingPrefix keeps one built prefix and counts it up in place, so it rebuilds the text only
 * when the number gains a digit or is not positive. Both template caches are shared by the whole
 * run, registered for cache reports and emptied by clear_prefix_caches.
 */
#include "processor/printing/prefixes.hpp"

#include <charconv>

#include "const/argconstants.hpp"
#include "service/query/ansi_line.hpp"
#include "service/lru_cache.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// FILE_PREFIX is chosen by the file-prefix option; SEVERAL_FILES writes the file number, a dot and
// the line number; ONE_FILE writes the line number alone.
enum class LineMode : int { FILE_PREFIX, SEVERAL_FILES, ONE_FILE };

// A template is built only from its key (widths, layout and colors), so that it can be memoized.
struct TemplateKey {
    int mode;
    int line_width;
    int file_width;
    std::string color;
    std::string reset;
    bool operator==(const TemplateKey&) const = default;
};

// Mixes the hashes of both strings with the three ints, so keys that differ in any field
// operator== compares usually hash apart.
struct TemplateKeyHash {
    std::size_t operator()(const TemplateKey& k) const {
        std::size_t h = std::hash<std::string>()(k.color);
        h ^= std::hash<std::string>()(k.reset) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::size_t>(k.mode) * 0x100000001b3ULL +
             static_cast<std::size_t>(k.line_width) * 131 + static_cast<std::size_t>(k.file_width);
        return h;
    }
};

// What stands around the numbers: head, [file number, middle], line number, tail.
}  // namespace

// head holds the number color; tail is the reset plus a blank for FILE_PREFIX, or ")" then the
// reset plus a blank for the other layouts.
struct PrefixTemplate {
    LineMode mode;
    int line_width;
    int file_width;
    std::string head;
    std::string tail;
};

namespace {

using TemplateCache = LruCache<TemplateKey, PrefixTemplate, TemplateKeyHash>;

// Each cache holds at most 128 templates; the key carries every input of a template, so a hit
// gives the same text a fresh build would.
TemplateCache line_prefix_cache("_calculate_line_prefix_spacing", 128);
TemplateCache line_length_prefix_cache("_calculate_line_length_prefix_spacing", 128);
// Runs during static initialization, so the registry can report both caches from the start.
[[maybe_unused]] const bool caches_registered = [] {
    CacheRegistry::instance().add([] { return line_prefix_cache.info(); });
    CacheRegistry::instance().add([] { return line_length_prefix_cache.info(); });
    return true;
}();

const PrefixTemplate& calculate_line_prefix_spacing(LineMode mode, int line_width, int file_width,
                                                    const std::string& color,
                                                    const std::string& reset) {
    TemplateKey key{static_cast<int>(mode), line_width, file_width, color, reset};
    return line_prefix_cache.get_or_compute(key, [&] {
        PrefixTemplate t{mode, line_width, file_width, color, reset};
        t.tail = mode == LineMode::FILE_PREFIX ? reset + " " : ")" + reset + " ";
        return t;
    });
}

const PrefixTemplate& calculate_line_length_prefix_spacing(int width, const std::string& color,
                                                           const std::string& reset) {
    // The mode slot and the file width are 0, since this prefix has one number. Example: width 3
    // and length 7 give color, "[", "  7", "]", reset and a blank.
    TemplateKey key{0, width, 0, color, reset};
    return line_length_prefix_cache.get_or_compute(key, [&] {
        return PrefixTemplate{LineMode::ONE_FILE, width, 0, color + "[", "]" + reset + " "};
    });
}

// Adds nothing when the width is zero, negative or not wider than the digits; a wider number
// simply pushes past the column.
void append_blanks(std::string& out, int width, std::size_t digits) {
    if (width > 0 && static_cast<std::size_t>(width) > digits) {
        out.append(static_cast<std::size_t>(width) - digits, ' ');
    }
}

// The number right-aligned in `width` (no blanks when it is wider).
/// Appends the number right-aligned; returns the offset just after its digits.
std::size_t append_right(std::string& out, long long value, int width) {
    // 24 chars fit any long long with its sign, so to_chars always has room here.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::size_t digits = static_cast<std::size_t>(end - buffer);
    append_blanks(out, width, digits);
    out.append(buffer, digits);
    return out.size();
}

/// Appends the number left-aligned; returns the offset just after its digits.
std::size_t append_left(std::string& out, long long value, int width) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::size_t digits = static_cast<std::size_t>(end - buffer);
    out.append(buffer, digits);
    // The offset is taken before the padding, so callers can find the last digit even though
    // blanks follow it.
    const std::size_t digits_end = out.size();
    append_blanks(out, width, digits);
    return digits_end;
}

}  // namespace

LinePrefixWriter::LinePrefixWriter(const AppContext& ctx, long long file_number)
    : file_number_(file_number) {
    // The file-prefix option wins; otherwise the number of files decides whether the file number
    // is shown.
    LineMode mode = ctx.u_args[ARGS_FILE_PREFIX] ? LineMode::FILE_PREFIX
                    : ctx.u_files.size() > 1     ? LineMode::SEVERAL_FILES
                                                 : LineMode::ONE_FILE;
    template_ = &calculate_line_prefix_spacing(
        mode, ctx.u_files.all_line_number_place_holder, ctx.u_files.file_number_place_holder,
        ctx.color_dic[CKW::NUMBER], ctx.color_dic[CKW::RESET_ALL]);
}

std::size_t LinePrefixWriter::append(std::string& out, long long line_number) const {
    const PrefixTemplate& t = *template_;
    out.append(t.head);
    std::size_t digits_end = 0;
    switch (t.mode) {
        case LineMode::FILE_PREFIX:
            digits_end = append_left(out, line_number, t.line_width);
            break;
        case LineMode::SEVERAL_FILES:
            append_right(out, file_number_, t.file_width);
            out.push_back('.');
            digits_end = append_right(out, line_number, t.line_width);
            break;
        case LineMode::ONE_FILE:
            digits_end = append_right(out, line_number, t.line_width);
            break;
    }
    out.append(t.tail);
    return digits_end;
}

CountingPrefix::CountingPrefix(const LinePrefixWriter& writer, long long first_number)
    : writer_(writer), number_(first_number) {
    rebuild();
}

void CountingPrefix::rebuild() {
    text_.clear();
    digits_end_ = writer_.append(text_, number_);
    // Counts the digits of number_ to find where they start. Example: 1234 has 4 digits, so
    // digits_begin_ is digits_end_ minus 4.
    std::size_t digits = 1;
    for (long long n = number_; n >= 10; n /= 10) ++digits;
    digits_begin_ = digits_end_ - digits;
}

void CountingPrefix::advance() {
    ++number_;
    // A number that is still zero or negative after the step is written fresh rather than counted
    // digit by digit.
    if (number_ <= 0) {  // negative numbers are not counted in place
        rebuild();
        return;
    }
    // Carries from the last digit leftward. Example: 129 becomes 130 by turning '9' into '0' and
    // '2' into '3'. For 999 every digit becomes '0' and the loop ends, so the prefix is rebuilt
    // below.
    for (std::size_t i = digits_end_; i > digits_begin_; --i) {
        char& digit = text_[i - 1];
        if (digit != '9') {
            ++digit;
            return;
        }
        digit = '0';
    }
    // 1000 needs one more digit, so right-aligned padding loses a blank; the whole prefix is built
    // again.
    rebuild();  // one digit more: the padding changes
}

// Builds a writer for each call; when consecutive lines are printed, CountingPrefix avoids this.
std::string get_line_prefix(const AppContext& ctx, long long line_number, long long file_number) {
    std::string out;
    LinePrefixWriter(ctx, file_number).append(out, line_number);
    return out;
}

std::string get_line_length_prefix(const AppContext& ctx, const std::string& prev_prefix,
                                   const std::string& line) {
    std::size_t length;
    // The length counts characters, not bytes; color codes are removed first only when colors are
    // on and an ESC occurs, so they do not add to it.
    if (ctx.colors_off() || line.find('\x1b') == std::string::npos) {
        length = utf8::char_count(line);
    } else {
        length = utf8::char_count(remove_ansi_codes_from_line(line));
    }
    const PrefixTemplate& t = calculate_line_length_prefix_spacing(
        ctx.u_files.file_line_length_place_holder, ctx.color_dic[CKW::LINE_LENGTH],
        ctx.color_dic[CKW::RESET_ALL]);
    std::string out;
    out.reserve(prev_prefix.size() + t.head.size() + t.tail.size() + 24);
    out.append(prev_prefix);
    out.append(t.head);
    append_right(out, static_cast<long long>(length), t.line_width);
    out.append(t.tail);
    return out;
}

std::string get_file_prefix(const AppContext& ctx, const std::string& prev_prefix,
                            long long file_index, bool hyperlink) {
    // An index outside the file list leaves the prefix as it was.
    if (file_index < 0 || static_cast<std::size_t>(file_index) >= ctx.u_files.size())
        return prev_prefix;
    const std::string& name = ctx.u_files[static_cast<std::size_t>(file_index)].displayname;
    std::string text;
    // As a link, backslashes in the name become slashes after the URI prefix, and the name is not
    // escaped.
    if (hyperlink) {
        text.reserve(FILE_URI_PREFIX.size() + name.size());
        text.append(FILE_URI_PREFIX);
        for (char c : name) text.push_back(c == '\\' ? '/' : c);
    }
    // A name with control characters would act on the terminal: it is shown escaped.
    std::string escaped;
    if (!hyperlink && has_control_characters(name)) escaped = visible_form(name);
    const std::string& file_text = hyperlink ? text : (escaped.empty() ? name : escaped);
    const std::string& color = ctx.color_dic[CKW::FILE_PREFIX];
    const std::string& reset = ctx.color_dic[CKW::RESET_ALL];
    std::string out;
    out.reserve(prev_prefix.size() + color.size() + file_text.size() + reset.size() + 2);
    // With line numbers and no link, the name comes first, joined by ':' to the number prefix;
    // otherwise it follows the previous prefix and ends with a blank.
    if (!ctx.u_args[ARGS_NUMBER] || hyperlink) {
        out.append(prev_prefix);
        out.append(color);
        out.append(file_text);
        out.append(reset);
        out.push_back(' ');
    } else {
        out.append(color);
        out.append(file_text);
        out.append(reset);
        out.push_back(':');
        out.append(prev_prefix);
    }
    return out;
}

// Later lookups build their templates again.
void clear_prefix_caches() {
    line_prefix_cache.clear();
    line_length_prefix_cache.clear();
}

}  // namespace velmora
