/*
 * Locates the control sequences of a line once and maps between the plain line and the display
 * line. color_sequence_length recognizes one sequence at a byte offset. AnsiLine::assign walks the
 * ESC bytes with it, builds the plain text and records each sequence as a segment with its display
 * and plain offsets, which display_offset searches. StyleMap turns those segments into the styles
 * in force before each plain character. cut_line, map_display_pos and the highlighting code
 * combine both. Removing sequences from a single line is memoized in an LRU cache.
 */
#include "service/query/ansi_line.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "domain/content_buffer.hpp"
#include "service/lru_cache.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

constexpr char ESC = '\x1b';
constexpr char MARK_START = '\x01';
constexpr char MARK_END = '\x02';

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The parameter bytes of a sequence: digits and semicolons. Returns the byte length of the
// parameter at `pos`, or 0.
std::size_t parameter_length(std::string_view text, std::size_t pos, SequenceDigits digits) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == ';' || (c >= '0' && c <= '9')) return 1;
    // Non-ASCII bytes count only under SequenceDigits::ANY, and only when the decoded code point
    // is a Unicode digit. The whole UTF-8 length of that digit is consumed.
    if (c < 0x80 || digits == SequenceDigits::ASCII) return 0;
    std::size_t length = 0;
    char32_t cp = utf8::decode_at(text, pos, length);
    return u_isdigit(static_cast<UChar32>(cp)) ? length : 0;
}

// Whether the character that starts at `pos` is cut by the end of the text: its lead byte
// announces more bytes than are left.
bool cut_by_end(std::string_view text, std::size_t pos) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    // ASCII and continuation bytes count as one byte, so only a lead byte can be cut by the end.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return pos + length > text.size();
}

const char* find_esc(std::string_view text, std::size_t from) {
    if (from >= text.size()) return nullptr;
    return static_cast<const char*>(std::memchr(text.data() + from, ESC, text.size() - from));
}

// Lines above this size are not memoized: the cache would hold them twice (key and value) and
// hashing them costs as much as removing the sequences again.
constexpr std::size_t MAX_CACHED_LINE = 1 << 16;

// A static cache of 256 entries. The lambda below registers its info callback with CacheRegistry
// once, during static initialization.
LruCache<std::string, std::string> remove_ansi_cache("remove_ansi_codes_from_line", 256);
[[maybe_unused]] const bool remove_ansi_cache_registered = [] {
    CacheRegistry::instance().add([] { return remove_ansi_cache.info(); });
    return true;
}();

std::string strip_sequences(std::string_view line) {
    // AnsiLine accepts parameter digits of any script, unlike strip_ansi_text, which takes 0-9
    // only.
    AnsiLine analyzed(line);
    return std::string(analyzed.plain());
}

}  // namespace

std::size_t color_sequence_length(std::string_view text, std::size_t i, bool& open,
                                  SequenceDigits digits) {
    const std::size_t n = text.size();
    std::size_t j = i;
    open = false;
    // A leading U+0001 is consumed here, so the returned length counts it.
    if (text[j] == MARK_START) ++j;
    // Fewer than two bytes remain. The result is open when nothing follows the marker, or when the
    // one byte left is ESC. Both text ending in "\x01" and text ending in a lone ESC stay open.
    if (j + 1 >= n) {
        open = j >= n || text[j] == ESC;
        return 0;
    }
    if (text[j] != ESC || text[j + 1] != '[') return 0;
    j += 2;
    // Parameters may be empty, so "\x1b[m" is a sequence.
    while (j < n) {
        std::size_t length = parameter_length(text, j, digits);
        if (length == 0) break;
        j += length;
    }
    // The text ended inside the parameters, so a letter could still follow.
    if (j >= n) {
        open = true;
        return 0;
    }
    if (!is_ascii_letter(text[j])) {
        // A non-letter ends the attempt. Under ANY, a lead byte cut by the end might still have
        // become a digit.
        open = digits == SequenceDigits::ANY && cut_by_end(text, j);  // maybe a digit
        return 0;
    }
    ++j;
    // For example, "\x1b[31m" at the very end of the text has length 5 and is open.
    open = j >= n;  // a U+0002 may still follow
    if (j < n && text[j] == MARK_END) ++j;
    return j - i;
}

std::string strip_ansi_text(std::string_view text) {
    // every sequence holds an ESC; the optional U+0001 marker before it is found from there
    const char* esc = find_esc(text, 0);
    // Without any ESC, no sequence can exist; the text is returned unchanged.
    if (esc == nullptr) return std::string(text);
    std::size_t first = static_cast<std::size_t>(esc - text.data());
    // Everything before the first sequence, including its U+0001 marker if present, is copied in
    // one piece.
    if (first > 0 && text[first - 1] == MARK_START) --first;
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size();) {
        char c = text[i];
        // Only ESC or U+0001 can start a sequence. A lone marker, or an ESC that starts no
        // sequence, is copied as text.
        if (c == ESC || c == MARK_START) {
            bool open = false;  // the text ends here: what is there is all there is
            std::size_t length = color_sequence_length(text, i, open, SequenceDigits::ASCII);
            if (length > 0) {
                i += length;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

void AnsiLine::assign(std::string_view display) {
    display_ = display;
    segments_.clear();
    plain_.clear();
    const char* hit = find_esc(display, 0);
    // With no ESC, segments_ and plain_ stay empty and plain() is the display line itself.
    if (hit == nullptr) return;

    std::size_t prev_end = 0;  // display offset after the last sequence
    std::size_t plain_byte = 0;
    std::size_t plain_char = 0;
    while (hit != nullptr) {
        std::size_t i = static_cast<std::size_t>(hit - display.data());
        bool open = false;  // the line is whole
        std::size_t length = color_sequence_length(display, i, open, SequenceDigits::ANY);
        if (length == 0) {
            // A failed ESC stays as plain text, and the search resumes one byte after it.
            hit = find_esc(display, i + 1);
            continue;
        }
        // A U+0001 just before the ESC joins the segment only when it lies after the previous
        // sequence. That way no byte belongs to two segments, and offset 0 never reads byte -1.
        std::size_t start = (i > prev_end && display[i - 1] == MARK_START) ? i - 1 : i;
        std::size_t end = i + length;
        std::string_view chunk = display.substr(prev_end, start - prev_end);
        plain_.append(chunk);
        plain_byte += chunk.size();
        plain_char += utf8::char_count(chunk);
        // Each segment records the plain offsets of the character it precedes. For
        // "\x1b[31mab\x1b[0m", the segments are {0,5,0,0} and {7,4,2,2}, and plain is "ab".
        segments_.push_back({start, end - start, plain_byte, plain_char});
        prev_end = end;
        hit = find_esc(display, end);
    }
    // Every ESC failed, so plain_ stays empty and plain() falls back to the display line.
    if (segments_.empty()) return;
    plain_.append(display.substr(prev_end));
}

std::size_t AnsiLine::display_offset(std::size_t plain_byte) const {
    std::string_view p = plain();
    // At or past the plain end the result is the display end, so trailing sequences come before
    // anything inserted there.
    if (plain_byte >= p.size()) return display_.size();
    if (segments_.empty()) return plain_byte;
    // The last segment standing at or before the character.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), plain_byte,
                               [](std::size_t pb, const AnsiSegment& s) { return pb < s.plain; });
    // Before the first segment, the display and plain offsets coincide.
    if (it == segments_.begin()) return plain_byte;
    const AnsiSegment& s = *(it - 1);
    // upper_bound steps past every segment at the same plain offset, so the result lands after all
    // of them. With the example above, plain byte 0 maps to 5 and plain byte 1 maps to 5 + 1 = 6.
    return s.display + s.length + (plain_byte - s.plain);
}

StyleMap::StyleMap(const AnsiLine& line, std::string_view reset_all) {
    plain_chars_ = utf8::char_count(line.plain());
    std::size_t begin = 0;  // where the sequences since the last reset start in the buffer
    for (const AnsiSegment& s : line.segments()) {
        std::string_view sequence = line.display().substr(s.display, s.length);
        // A reset is not stored in the buffer. It moves `begin` to the buffer end, so later
        // entries view only sequences after it, while earlier entries keep their ranges because
        // the buffer only grows.
        if (sequence == reset_all) {
            begin = buffer_.size();
        } else {
            buffer_.append(sequence);
        }
        // Several segments before one character merge into a single entry holding the latest
        // state, which keeps entries strictly ascending for the binary searches.
        // "\x1b[1ma\x1b[31mb\x1b[0mc" gives [0,4) at 0, [0,9) at 1 and [9,9) at 2, so "c" has no
        // style.
        if (!entries_.empty() && entries_.back().plain_byte == s.plain) {
            entries_.back().begin = begin;
            entries_.back().end = buffer_.size();
        } else {
            entries_.push_back({s.plain, s.plain_char, begin, buffer_.size()});
        }
    }
}

std::string_view StyleMap::style_of(std::ptrdiff_t entry) const {
    // -1 stands for the text before the first entry, which has no style.
    if (entry < 0) return {};
    const Entry& e = entries_[static_cast<std::size_t>(entry)];
    return std::string_view(buffer_).substr(e.begin, e.end - e.begin);
}

std::ptrdiff_t StyleMap::entry_at(std::size_t p) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), p,
                               [](std::size_t v, const Entry& e) { return v < e.plain_char; });
    // The last entry whose plain_char is ≤ p. When p precedes every entry, upper_bound returns
    // begin and the result is -1.
    return (it - entries_.begin()) - 1;
}

std::string_view StyleMap::at(std::size_t p) const { return style_of(entry_at(p)); }

std::string_view StyleMap::at_byte(std::size_t plain_byte) const {
    auto it = std::upper_bound(entries_.begin(), entries_.end(), plain_byte,
                               [](std::size_t v, const Entry& e) { return v < e.plain_byte; });
    return style_of((it - entries_.begin()) - 1);
}

std::vector<std::size_t> StyleMap::change_positions() const {
    std::vector<std::size_t> out;
    for (const Entry& e : entries_) {
        // Entries at the plain length, made by sequences after the last character, change no
        // character and are left out.
        if (e.plain_char < plain_chars_) out.push_back(e.plain_char);
    }
    return out;
}

std::string remove_ansi_codes_from_line(std::string_view line) {
    if (find_esc(line, 0) == nullptr) return std::string(line);
    // Large lines bypass the cache and are stripped directly.
    if (line.size() > MAX_CACHED_LINE) return strip_sequences(line);
    // The cache is keyed by std::string, so the view is copied.
    std::string key(line);
    return remove_ansi_cache.get_or_compute(key, [&] { return strip_sequences(line); });
}

std::size_t map_display_pos(std::string_view display, std::size_t plain_pos) {
    AnsiLine line(display);
    utf8::PositionCursor plain_cursor(line.plain());
    // Characters become plain bytes, plain bytes become display bytes, and the display prefix is
    // counted back in characters.
    std::size_t plain_byte = plain_cursor.to_byte(plain_pos);
    std::size_t display_byte = line.display_offset(plain_byte);
    return utf8::char_count(display.substr(0, display_byte));
}

StyleMap build_ansi_restore(std::string_view reset_all, std::string_view display) {
    AnsiLine line(display);
    return StyleMap(line, reset_all);
}

std::string cut_line(std::string_view line, const Slice& slice, std::string_view reset_all) {
    AnsiLine analyzed(line);
    std::string_view plain = analyzed.plain();
    const bool ascii = utf8::is_ascii(plain);
    // Byte offsets of every character (one more entry for the end), unless byte = character.
    std::vector<std::size_t> starts;
    // starts gets one entry per UTF-8 lead byte, plus plain.size() as a sentinel so that starts[p
    // + 1] - starts[p] is each character's length.
    if (!ascii) {
        starts.reserve(plain.size() + 1);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (!utf8::is_continuation(static_cast<unsigned char>(plain[i]))) starts.push_back(i);
        }
        starts.push_back(plain.size());
    }
    const std::size_t length = ascii ? plain.size() : starts.size() - 1;
    std::vector<std::size_t> positions = slice_indices(length, slice);
    if (positions.empty()) return {};

    std::string out;
    out.reserve(line.size() + reset_all.size());
    // Without sequences, the selected characters are copied as they are.
    if (!analyzed.has_sequences()) {
        for (std::size_t p : positions) {
            if (ascii) {
                out.push_back(plain[p]);
            } else {
                out.append(plain.substr(starts[p], starts[p + 1] - starts[p]));
            }
        }
        return out;
    }
    StyleMap styles(analyzed, reset_all);
    std::ptrdiff_t remembered_entry = -1;
    std::string_view remembered;  // none at first
    for (std::size_t p : positions) {
        std::ptrdiff_t entry = styles.entry_at(p);
        // Comparing entry indices avoids fetching the style for every character. Styles are then
        // compared by content, since different entries can hold equal text, such as two empty ones
        // after resets.
        if (entry != remembered_entry) {
            std::string_view style = styles.at(p);
            if (style != remembered) {
                // A non-empty style is written whole, since it is every sequence since the last
                // reset. Moving to no style writes reset_all instead.
                if (!style.empty()) {
                    out.append(style);
                } else if (!remembered.empty()) {
                    out.append(reset_all);
                }
                remembered = style;
            }
            remembered_entry = entry;
        }
        if (ascii) {
            out.push_back(plain[p]);
        } else {
            out.append(plain.substr(starts[p], starts[p + 1] - starts[p]));
        }
    }
    // The last character still had a style, so it is closed.
    if (!remembered.empty()) out.append(reset_all);
    return out;
}

}  // namespace velmora
