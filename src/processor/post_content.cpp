/*
 * Runs the summary actions that follow a file's output, builds the cache report for debug output,
 * and finalizes a run. Actions are registered per option id into a registry built on first use;
 * run_post_content_actions walks the given options in order and runs each action once even when
 * several options map to it. finalize_context flushes output, logs the debug banner and cache
 * report, deletes generated temporary files and closes the logger.
 */
#include "processor/post_content.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "const/argconstants.hpp"
#include "processor/debug_banner.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/io/output.hpp"
#include "service/lru_cache.hpp"
#include "service/query/ansi_line.hpp"
#include "service/report/file_stats.hpp"
#include "service/report/summary.hpp"
#include "service/status/logger.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

struct KnownCache {
    const char* name;
    std::size_t capacity;
};

// The memoized functions the report lists, in its order.
constexpr KnownCache REPORTED_CACHES[] = {
    {"remove_ansi_codes_from_line", 256},
    {"_calculate_line_prefix_spacing", 128},
    {"_calculate_line_length_prefix_spacing", 128},
    {"_get_file_lines_sum_", 10},
    {"_calc_max_line_length_", 10},
    {"get_color_byte_view", 256},
    {"get_color_entropy", 100},
    {"is_special_character", 256},
};

std::string padded(const std::string& s, std::size_t width) {
    // A string already at or past the width is returned unchanged, never cut.
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

}  // namespace

std::vector<std::string> cache_report_lines() {
    std::vector<CacheInfo> registered = CacheRegistry::instance().infos();
    std::vector<std::array<std::string, 5>> rows;
    std::vector<double> fill;
    for (const KnownCache& known : REPORTED_CACHES) {
        CacheInfo info{known.name, 0, 0, known.capacity, 0};
        for (const CacheInfo& r : registered) {
            // When several registered caches share a name, the last one wins.
            if (r.name == known.name) info = r;
        }
        rows.push_back({info.name, std::to_string(info.hits), std::to_string(info.misses),
                        std::to_string(info.maxsize), std::to_string(info.currsize)});
        fill.push_back(
            info.maxsize == 0 ? 0.0 : 100.0 * static_cast<double>(info.currsize) / info.maxsize);
    }
    std::array<std::size_t, 5> widths{};
    for (const auto& row : rows) {
        // Each column is as wide as its longest value plus one space.
        for (std::size_t c = 0; c < 5; ++c) widths[c] = std::max(widths[c], row[c].size() + 1);
    }
    static const char* labels[5] = {"def:", "hits:", "misses:", "maxsize:", "currsize:"};
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < 5; ++c)
            line += std::string(labels[c]) + padded(rows[r][c], widths[c]);
        char percent[32];
        // Example: 64 of 256 entries print as " 25.00".
        std::snprintf(percent, sizeof percent, "%6.2f", fill[r]);
        line += "full:" + std::string(percent) + "%";
        lines.push_back(line);
    }
    return lines;
}

// ANSI codes are stripped from the gathered clipboard text before it is handed over.
void copy_to_clipboard(AppContext&) { Clipboard::put(strip_ansi_text(Clipboard::clipboard)); }

namespace {

void empty_line() { out().put('\n'); }

void show_files_and_directories(AppContext& ctx) {
    empty_line();
    if (ctx.u_args[ARGS_FILES]) Summary::show_files(ctx.u_files.files, ctx.u_args[ARGS_FFILES]);
    if (ctx.u_args[ARGS_DIRECTORIES]) Summary::show_dirs(ctx.known_dirs);
}

void show_sum(AppContext& ctx) {
    empty_line();
    Summary::show_sum(ctx.u_files.files, ctx.u_args[ARGS_SSUM], ctx.u_files.all_files_lines,
                      ctx.u_files.all_line_number_place_holder);
}

void show_wordcount(AppContext& ctx) {
    empty_line();
    Summary::show_wordcount(ctx.u_files.files, ctx.arg_parser->file_encoding);
}

void show_charcount(AppContext& ctx) {
    empty_line();
    Summary::show_charcount(ctx.u_files.files, ctx.arg_parser->file_encoding);
}

}  // namespace

void register_post_content_actions(Registry<PostContentAction>& r) {
    // Both options share one action, so a run with both shows the list once.
    r.add({ARGS_FILES, ARGS_DIRECTORIES},
          {"_show_files_and_directories", show_files_and_directories});
    r.add({ARGS_SUM}, {"_show_sum", show_sum});
    r.add({ARGS_WORDCOUNT}, {"_show_wordcount", show_wordcount});
    r.add({ARGS_CHARCOUNT}, {"_show_charcount", show_charcount});
    r.add({ARGS_CLIP}, {"_copy_to_clipboard", copy_to_clipboard});
}

void run_post_content_actions(AppContext& ctx) {
    std::set<std::string> done;
    for (const ArgPair& p : ctx.u_args) {
        const PostContentAction* action = post_content_actions().find(p.id);
        // Actions are keyed by name in the set, so an action reached through a second option id is
        // skipped.
        if (action == nullptr || !done.insert(action->name).second) continue;
        action->fn(ctx);
    }
}

void finalize_context(AppContext* ctx, TmpFileHelper& tmp_files) {
    try {
        // A flush failure is swallowed so that temporary files are still removed and the logger
        // closed.
        out().flush();
    } catch (...) {
        // reported by the handler when it matters; clean-up goes on
    }
    // The context may be null, and then no debug report is written.
    if (ctx != nullptr && ctx->u_args[ARGS_DEBUG]) {
        logger.debug(debug_banner());
        for (const std::string& line : cache_report_lines()) logger.debug(line);
    }
    for (const std::string& path : tmp_files.get_generated_temp_files()) {
        logger.debug("Cleaning " + visible_form(path));
        // A failed deletion is logged and the remaining files are still tried.
        if (::unlink(path.c_str()) != 0) {
            logger.error(os_error_kind_name(errno) + " " + visible_form(path));
        }
    }
    logger.debug(std::string(103, '='));
    logger.close();
}

const Registry<PostContentAction>& post_content_actions() {
    static const Registry<PostContentAction> registry = filled_registry(register_post_content_actions);
    return registry;
}

}  // namespace velmora
