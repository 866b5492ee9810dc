/*
 * Transforms the rows of one file, or of one REPL line, held in ctx.content, and prints them.
 * edit_content first runs a fixed skeleton: strings or line-end markers, formats, numbering,
 * truncation and peek. It then runs the line actions that pro_content_actions holds for each
 * active option, in the order of ctx.u_args. Last come the prefix decorations, optional base64
 * encoding, printing, paging and clipboard collection. Actions that drop or reorder rows use the
 * buffer's select, filter, sort or reverse rather than editing the line list alone.
 * edit_raw_content is the byte-level counterpart for raw input.
 */
#include "processor/transformations.hpp"

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "const/argconstants.hpp"
#include "processor/printing/line_squeezer.hpp"
#include "processor/printing/output.hpp"
#include "processor/printing/prefixes.hpp"
#include "service/query/ansi_line.hpp"
#include "service/format/base64.hpp"
#include "service/number/converter.hpp"
#include "service/bytes/display_chars.hpp"
#include "service/format/formatter.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/status/logger.hpp"
#include "service/io/output.hpp"
#include "service/more.hpp"
#include "service/query/query_engine.hpp"
#include "service/bytes/strings_extractor.hpp"

namespace velmora {

// Pure ASCII only maps A–Z to a–z, which skips the ICU round trip. Anything else goes through ICU
// full case folding, where "Straße" folds to "strasse".
std::string case_folded(std::string_view line) {
    bool ascii = true;
    for (char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(line);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())))
        .foldCase()
        .toUTF8String(out);
    return out;
}

namespace {

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é", for example, is C3
    // A9 and counts once.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A character counts as white space if it is a space separator (Zs) or if its bidirectional class
// is white space, paragraph separator or segment separator. The last two take in tab and line
// ends.
bool is_white_space(UChar32 c) {
    if (u_charType(c) == U_SPACE_SEPARATOR) return true;
    UCharDirection d = u_charDirection(c);
    return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

bool only_white_space(const std::string& line) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(line);
    // Steps through the UTF-16 text by whole code points. An empty line counts as only white
    // space.
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        if (!is_white_space(c)) return false;
        i += U16_LENGTH(c);
    }
    return true;
}

/// Modification time within half a second of now (either way): the sign of `vlx f > f`.
bool modified_just_now(const std::string& path) {
    struct stat st {};
    // A file that cannot be stat'ed is never flagged.
    if (::stat(path.c_str(), &st) != 0) return false;
    double mtime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return std::fabs(now - mtime) < 0.5;
}

void add_eol_suffixes(AppContext& ctx) {
    ContentBuffer& c = ctx.content;
    const std::string& chars = ctx.color_dic[CKW::CHARS];
    const std::string& reset = ctx.color_dic[CKW::RESET_ALL];
    for (std::size_t i = 0; i < c.size(); ++i) {
        std::string& line = c.lines[i];
        std::string_view marker = "<EOF-noeol>";
        // CRLF is tested first, so a line ending in "\r\n" is not taken for LF. A line with no
        // line end, normally the last one, gets <EOF-noeol>.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            marker = "<CRLF>";
        } else if (!line.empty() && line.back() == '\n') {
            marker = "<LF>";
        } else if (!line.empty() && line.back() == '\r') {
            marker = "<CR>";
        }
        c.suffixes[i] = chars + std::string(marker) + reset;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    }
}

void number_lines(AppContext& ctx, long long file_index, long long line_offset) {
    ContentBuffer& c = ctx.content;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Line numbers are 1-based and shifted by line_offset, so row 0 with offset 3 is numbered
        // 4. The file number is file_index + 1, so the REPL's -1 becomes 0.
        c.prefixes[i] =
            get_line_prefix(ctx, static_cast<long long>(i) + 1 + line_offset, file_index + 1);
    }
}

long long apply_peek(AppContext& ctx) {
    ContentBuffer& c = ctx.content;
    long long peek = ctx.const_dic.integer(DKW::PEEK_SIZE);
    long long rows = static_cast<long long>(c.size());
    // Only rows between the two ends are dropped. With PEEK_SIZE 3, 10 rows keep rows 0–2 and 7–9,
    // and 4 is returned as the count left out; 6 or fewer rows stay as they are.
    if (rows <= 2 * peek) return 0;
    std::vector<std::size_t> keep;
    for (long long i = 0; i < peek; ++i) keep.push_back(static_cast<std::size_t>(i));
    for (long long i = rows - peek; i < rows; ++i) keep.push_back(static_cast<std::size_t>(i));
    c.select(keep);
    return rows - 2 * peek;
}

void run_line_actions(AppContext& ctx) {
    // Actions run in the order ctx.u_args holds them. Sorting and then reversing therefore gives
    // descending order, while the other order gives ascending.
    for (const ArgPair& p : ctx.u_args) {
        if (const ProContentAction* action = pro_content_actions().find(p.id))
            action->fn(ctx, p.param);
    }
}

// Joins each row's prefix, line and suffix, separating rows with "\n" and putting no line end
// after the last one.
std::string joined_rows(const ContentBuffer& c) {
    std::string text;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i) text += '\n';
        text += c.prefixes[i];
        text += c.lines[i];
        text += c.suffixes[i];
    }
    return text;
}

// ---- line actions ----

void action_cut(AppContext& ctx, const ArgParam& param) {
    // The parameter of this option is expected to be a Slice; std::get throws
    // std::bad_variant_access otherwise.
    const Slice& slice = std::get<Slice>(param);
    const std::string& reset = ctx.color_dic[CKW::RESET_ALL];
    for (std::string& line : ctx.content.lines) line = cut_line(line, slice, reset);
}

void action_ends(AppContext& ctx, const ArgParam&) {
    // The marker goes after whatever suffix the row already has, such as a line-end marker added
    // earlier in edit_content.
    std::string marker = ctx.color_dic[CKW::ENDS] + ctx.const_dic.text(DKW::END_MARKER_SYMBOL) +
                         ctx.color_dic[CKW::RESET_ALL];
    for (std::string& suffix : ctx.content.suffixes) suffix += marker;
}

void action_squeeze(AppContext& ctx, const ArgParam&) {
    ContentBuffer& c = ctx.content;
    bool counters = ctx.const_dic.boolean(DKW::SQUEEZE_COLLAPSE_SUFFIXES);
    std::vector<std::size_t> keep;
    std::vector<long long> runs;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Only adjacent rows with equal text collapse, compared without prefixes or suffixes, and
        // the first row of each run is kept. For example, a, a, a, b, a keeps rows 0, 3 and 4 with
        // run lengths 3, 1 and 1.
        if (!keep.empty() && c.lines[i] == c.lines[keep.back()]) {
            ++runs.back();
            continue;
        }
        keep.push_back(i);
        runs.push_back(1);
    }
    // With SQUEEZE_COLLAPSE_SUFFIXES set, a kept row whose run had two or more rows gets a counter
    // in its suffix. This happens before select drops the rest of the run.
    if (counters) {
        for (std::size_t k = 0; k < keep.size(); ++k) {
            if (runs[k] < 2) continue;
            c.suffixes[keep[k]] +=
                squeeze_counter(runs[k], ctx.color_dic[CKW::SQUEEZE], ctx.color_dic[CKW::RESET_ALL]);
        }
    }
    c.select(keep);
}

void action_reverse(AppContext& ctx, const ArgParam&) { ctx.content.reverse(); }

void action_sort(AppContext& ctx, const ArgParam&) {
    std::vector<std::string> keys;
    keys.reserve(ctx.content.size());
    // Keys are folded once per row and looked up by the row's index, so folding is not repeated
    // for every comparison.
    for (const std::string& line : ctx.content.lines) keys.push_back(case_folded(line));
    ctx.content.sort([&](std::size_t i) -> const std::string& { return keys[i]; });
}

void action_sort_length(AppContext& ctx, const ArgParam&) {
    std::vector<std::size_t> lengths;
    lengths.reserve(ctx.content.size());
    // Length is counted in code points, not bytes.
    for (const std::string& line : ctx.content.lines) lengths.push_back(code_point_count(line));
    ctx.content.sort([&](std::size_t i) { return lengths[i]; });
}

void action_blank(AppContext& ctx, const ArgParam&) {
    bool ws_lines = ctx.const_dic.boolean(DKW::BLANK_REMOVE_WS_LINES);
    ctx.content.filter([&](const std::string& line, const std::string&, const std::string&) {
        // Empty lines are always removed. Lines of only white space are removed too when
        // BLANK_REMOVE_WS_LINES is set.
        if (line.empty()) return false;
        return !(ws_lines && only_white_space(line));
    });
}

void action_chr(AppContext& ctx, const ArgParam&) {
    const std::string& color = ctx.color_dic[CKW::CHARS];
    const std::string& reset = ctx.color_dic[CKW::RESET_ALL];
    // For each showable entry in SPECIAL_CHARS, every byte equal to its code becomes a colored
    // ^name. Lines without that byte are left untouched.
    for (const SpecialChar& special : SPECIAL_CHARS) {
        if (!special.showable) continue;
        const char c = static_cast<char>(special.code);
        const std::string marker = color + "^" + std::string(special.name) + reset;
        for (std::string& line : ctx.content.lines) {
            if (line.find(c) == std::string::npos) continue;
            std::string marked;
            for (char ch : line) {
                if (ch == c) {
                    marked += marker;
                } else {
                    marked += ch;
                }
            }
            line = std::move(marked);
        }
    }
}

// Handed to the converter as the function that strips ANSI codes from a line.
std::string without_ansi(const std::string& line) { return remove_ansi_codes_from_line(line); }

void action_eval(AppContext& ctx, const ArgParam& param) {
    // The parameter is the expression text. The buffer the converter returns replaces ctx.content.
    ctx.content = Converter::comp_eval(ctx.content, std::get<std::string>(param), without_ansi);
}

void action_convert(AppContext& ctx, const ArgParam& param) {
    // One action serves all four base options. Its string parameter is passed on to the converter,
    // whose result replaces ctx.content.
    ctx.content = Converter::comp_conv(ctx.content, std::get<std::string>(param), without_ansi);
}

void action_replace(AppContext& ctx, const ArgParam& param) {
    const ReplaceParam& r = std::get<ReplaceParam>(param);
    // A single query is built from the pair's first part and replaced by its second. Only the
    // rewritten line from the result is kept.
    std::vector<Query> queries{Query{r.first, false}};
    std::vector<std::string> replacements{r.second};
    for (std::string& line : ctx.content.lines) {
        line = replace_queries_in_line(line, queries, replacements, ctx.color_dic).first;
    }
}

}  // namespace

void register_line_actions(Registry<ProContentAction>& r) {
    r.add({ARGS_CUT}, {"cut", action_cut});
    r.add({ARGS_ENDS}, {"ends", action_ends});
    r.add({ARGS_SQUEEZE}, {"squeeze", action_squeeze});
    r.add({ARGS_REVERSE}, {"reverse", action_reverse});
    r.add({ARGS_SORT}, {"sort", action_sort});
    r.add({ARGS_SSORT}, {"sort_length", action_sort_length});
    r.add({ARGS_BLANK}, {"blank", action_blank});
    r.add({ARGS_REPLACE}, {"replace", action_replace});
    r.add({ARGS_CHR}, {"chr", action_chr});
    r.add({ARGS_EVAL}, {"eval", action_eval});
    // The four base options share the convert action.
    r.add({ARGS_HEX, ARGS_DEC, ARGS_OCT, ARGS_BIN}, {"convert", action_convert});
}

void edit_content(AppContext& ctx, long long file_index, long long line_offset) {
    // An empty real file, with output going to a non-terminal, may be the target of its own
    // redirection. Whether or not the warning fires, nothing is printed for it. Temporary files
    // and the REPL (negative index) skip this check.
    if (ctx.content.empty() && !out().is_terminal() && file_index >= 0 &&
        !ctx.u_files.is_temp_file(static_cast<std::size_t>(file_index))) {
        if (modified_just_now(ctx.u_files[static_cast<std::size_t>(file_index)].path)) {
            logger.warning("Warning: It looks like you are trying to pipe a file into itself.");
            logger.warning("In this case you might have lost all data.");
        }
        return;
    }
    const Arguments& a = ctx.u_args;
    // --strings takes precedence over --eol, so only one of them shapes the rows.
    if (a[ARGS_STRINGS]) {
        ctx.content = get_strings(
            ctx.content,
            static_cast<std::size_t>(ctx.const_dic.integer(DKW::STRINGS_MIN_SEQUENCE_LENGTH)),
            ctx.const_dic.text(DKW::STRINGS_DELIMETER));
    } else if (a[ARGS_EOL]) {
        add_eol_suffixes(ctx);
    }
    if (a[ARGS_SPECIFIC_FORMATS]) Formatter::format(ctx.content);
    // Numbering comes before truncation and peek, so a row keeps the number of its original
    // position after rows around it are cut away.
    if (a[ARGS_NUMBER]) number_lines(ctx, file_index, line_offset);
    const Slice& range = ctx.arg_parser->file_truncate;
    // When all three bounds are unset, the rows are left as they are.
    if (range[0] || range[1] || range[2]) ctx.content = ctx.content.slice(range);
    // The count of rows that peek left out is handed to print_file.
    long long excluded = a[ARGS_PEEK] ? apply_peek(ctx) : 0;
    run_line_actions(ctx);
    ContentBuffer& c = ctx.content;
    // Length prefixes are added after the line actions, so they measure the transformed line, and
    // they wrap any line-number prefix.
    if (a[ARGS_LLENGTH]) {
        for (std::size_t i = 0; i < c.size(); ++i)
            c.prefixes[i] = get_line_length_prefix(ctx, c.prefixes[i], c.lines[i]);
    }
    if (a[ARGS_FILE_PREFIX] || a[ARGS_FFILE_PREFIX]) {
        // ARGS_FILE_PREFIX wins when both are given. The hyperlink form is used only when
        // ARGS_FFILE_PREFIX alone is active.
        bool hyperlink = !a[ARGS_FILE_PREFIX];
        for (std::string& prefix : c.prefixes)
            prefix = get_file_prefix(ctx, prefix, file_index, hyperlink);
    }
    if (a[ARGS_B64E]) {
        // All rows, with their prefixes and suffixes, are encoded as one text, and the buffer
        // becomes a single row holding it.
        std::string encoded = encode_base64_text(joined_rows(c), ctx.arg_parser->file_encoding);
        ctx.content = ContentBuffer::from_lines({std::move(encoded)});
    }
    std::vector<std::string> more_lines;
    // With ARGS_MORE the printed lines are collected into more_lines for the pager. The returned
    // flag is stored on the file as whether a query matched in it.
    bool found = print_file(ctx, a[ARGS_MORE] ? &more_lines : nullptr, excluded);
    if (file_index >= 0)
        ctx.u_files[static_cast<std::size_t>(file_index)].set_contains_queried(found);
    if (a[ARGS_MORE]) More(std::move(more_lines)).step_through();
    // The clipboard receives the rows after all transformations, appended to whatever earlier
    // files added.
    if (a[ARGS_CLIP]) Clipboard::clipboard += joined_rows(ctx.content);
}

void edit_raw_content(AppContext& ctx, const std::string& raw_bytes, long long file_index) {
    // With --strings, the whole byte string becomes a single row run through edit_content, where
    // the strings extraction splits it.
    if (ctx.u_args[ARGS_STRINGS]) {
        ctx.content = ContentBuffer::from_lines({raw_bytes});
        edit_content(ctx, file_index, 0);
        return;
    }
    if (ctx.u_args[ARGS_B64E]) {
        // Base64 here works on the raw bytes, not on decoded text, and the output ends with a line
        // end.
        std::string encoded = encode_base64(raw_bytes);
        if (ctx.u_args[ARGS_CLIP]) Clipboard::clipboard += encoded;
        out().write(encoded);
        out().put('\n');
        return;
    }
    // Otherwise the bytes pass through unchanged, with no line end added.
    out().write(raw_bytes);
}

const Registry<ProContentAction>& pro_content_actions() {
    // Built once from register_line_actions on first use.
    static const Registry<ProContentAction> registry = filled_registry(register_line_actions);
    return registry;
}

}  // namespace velmora
