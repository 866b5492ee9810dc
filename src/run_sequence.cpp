/*
 * Runs the program's start-up and its non-interactive run. init loads settings and the command
 * line, sets up the logger, decides colors, reports unknown options, runs start-up actions and
 * then hands settings to the static configuration of the pager, summary, progress bar, converter,
 * diff viewer and editors. init_colors must run before those hand-offs, because they copy
 * ctx.color_dic. handle_args calls init, gathers and sizes the files, optionally decodes them from
 * base64, computes column widths, and then runs the pre-content actions, the file loop and the
 * post-content actions in that order.
 */
#include "run_sequence.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "const/argconstants.hpp"
#include "const/environment.hpp"
#include "fullscreen/background/resume_view.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "processor/file_loop.hpp"
#include "processor/post_content.hpp"
#include "processor/sources.hpp"
#include "processor/startup.hpp"
#include "service/bytes/visualizer.hpp"
#include "service/io/program_paths.hpp"
#include "service/more.hpp"
#include "service/number/converter.hpp"
#include "service/report/file_widths.hpp"
#include "service/report/summary.hpp"
#include "service/status/logger.hpp"
#include "service/status/pbar.hpp"
#include "service/suggestions.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

// F_GETFD fails with -1 when the descriptor is not open, so a program started with stdout or
// stderr closed treats that stream as uncolored.
bool stream_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1; }

long long file_size_of(const std::string& path) {
    struct stat st {};
    // A file that cannot be stat'ed counts as size 0, so it adds nothing to the large-data total.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_size);
}

}  // namespace

void init_colors(AppContext& ctx) {
    bool strip_on_pipe = ctx.const_dic.boolean(DKW::STRIP_COLOR_ON_PIPE);
    // NO_COLOR (any value but the empty one) turns colors off as --nc does; no option asks
    // for colors explicitly, so nothing overrides it. Settings keep their colors. A dumb
    // terminal shows escape sequences as text, so TERM=dumb does the same, as in grep.
    const char* no_color_env = std::getenv(NO_COLOR_ENV.data());
    const char* term = std::getenv(TERM_ENV.data());
    ctx.no_color_env = (no_color_env != nullptr && *no_color_env != '\0') ||
                       (term != nullptr && term == DUMB_TERMINAL);
    bool no_color = ctx.colors_off();
    // Content on stdout is plain when colors are off, when stdout is closed, or when stdout is not
    // a terminal and the setting asks to strip colors on pipes; otherwise the default color table
    // is used.
    if (no_color || stream_closed(STDOUT_FILENO) || (!::isatty(STDOUT_FILENO) && strip_on_pipe)) {
        ctx.color_dic = ColorDic::empty();
        CVis::remove_colors();
    } else {
        ctx.color_dic = ctx.default_color_dic;
    }
    // The logger is decided separately from content, because stderr can be redirected apart from
    // stdout; it is also plain when the debug log goes to a file, so that file holds no escape
    // sequences.
    if (no_color || ctx.u_args[ARGS_DEBUG_LOG] || stream_closed(STDERR_FILENO) ||
        (!::isatty(STDERR_FILENO) && strip_on_pipe)) {
        logger.clear_colors();
    } else {
        logger.set_colors(ctx.default_color_dic);
    }
}

Suggestions show_unknown_args_suggestions(AppContext& ctx, bool repl) {
    return velmora::show_unknown_args_suggestions(ctx.unknown_args, repl);
}

// The unknown-option suggestions are computed before the start-up actions, because
// run_startup_actions takes them as an argument.
void init(AppContext& ctx, bool repl) {
    ctx.init();
    preprocess_context(ctx);
    logger.set_log_to_file(ctx.u_args[ARGS_DEBUG_LOG]);
    logger.set_level(ctx.u_args[ARGS_DEBUG] ? LogLevel::DEBUG : LogLevel::INFO);
    init_colors(ctx);
    Suggestions suggestions = show_unknown_args_suggestions(ctx, repl);
    run_startup_actions(ctx, repl, suggestions);
    // The full-screen tools and services take their settings here as they land.
    More::set_flags(ctx.const_dic.integer(DKW::MORE_STEP_LENGTH));
    More::set_colors(ctx.color_dic);
    Summary::set_flags(ctx.const_dic.boolean(DKW::SUMMARY_UNIQUE_ELEMENTS));
    Summary::set_colors(ctx.color_dic);
    PBar::set_colors(ctx.color_dic);
    Visualizer::set_flags(ctx.u_args[ARGS_DEBUG]);
    Converter::set_flags(ctx.u_args[ARGS_DEBUG]);
    Converter::set_colors(ctx.color_dic);
    DiffViewer::set_flags(ctx.u_args[ARGS_DEBUG], ctx.u_args[ARGS_WATCH],
                          ctx.arg_parser->file_encoding);
    Editor::set_indentation(to_u32(ctx.const_dic.text(DKW::EDITOR_INDENTATION)),
                            ctx.const_dic.boolean(DKW::EDITOR_AUTO_INDENT));
    Editor::set_flags(
        false, ctx.u_args[ARGS_DEBUG], ctx.const_dic.boolean(DKW::UNICODE_ESCAPED_EDITOR_SEARCH),
        ctx.const_dic.boolean(DKW::UNICODE_ESCAPED_EDITOR_REPLACE), ctx.arg_parser->file_encoding);
    // The hex editor's column setting is capped at HEX_EDITOR_MAX_COLUMNS; a larger configured
    // value is cut down to the maximum.
    HexEditor::set_flags(false, ctx.u_args[ARGS_DEBUG],
                         ctx.const_dic.boolean(DKW::UNICODE_ESCAPED_EDITOR_SEARCH),
                         ctx.const_dic.boolean(DKW::UNICODE_ESCAPED_EDITOR_INSERT),
                         static_cast<int>(std::min(ctx.const_dic.integer(DKW::HEX_EDITOR_COLUMNS),
                                                   HEX_EDITOR_MAX_COLUMNS)));
}

void handle_args(AppContext& ctx, TmpFileHelper& tmp_files) {
    init(ctx, false);
    // The single argument "fg" (sys_args[0] is the program) resumes the background view and skips
    // the whole file run.
    if (ctx.sys_args.size() == 2 && ctx.sys_args[1] == "fg") {
        resume_background_view();
        return;
    }
    // Materialised sources can be temporary files held by tmp_files, which must therefore outlive
    // the rest of the run.
    materialize_context_sources(ctx, tmp_files);
    // Known files come before unknown ones, and that order is the order of ctx.u_files.
    std::vector<std::string> paths = ctx.known_files;
    paths.insert(paths.end(), ctx.unknown_files.begin(), ctx.unknown_files.end());
    ctx.u_files.set_files(paths);
    long long total = 0;
    for (File& f : ctx.u_files) {
        f.set_file_size(file_size_of(f.path));
        total += f.file_size;
    }
    // Files at or above LARGE_FILE_SIZE in total only trigger a warning; loading goes on.
    if (total >= ctx.const_dic.integer(DKW::LARGE_FILE_SIZE)) {
        logger.warning(
            "An exceedingly large amount of data is being loaded. This may require a lot of time "
            "and resources.");
    }
    // Base64 decoding runs after the sizes are taken, so the total and the warning reflect the
    // encoded files.
    if (ctx.u_args[ARGS_B64D]) decode_files_base64(ctx, tmp_files);
    if (!ctx.u_files.empty()) {
        const Arguments& a = ctx.u_args;
        // Widths are computed when a summary or line numbers will be shown, or when line lengths
        // are requested.
        generate_file_widths(ctx.u_files, a[ARGS_SUM] || a[ARGS_SSUM] || a[ARGS_NUMBER],
                             a[ARGS_LLENGTH]);
    }
    // A true result from the pre-content actions ends the run before the file loop, and so does an
    // empty file list.
    if (run_pre_content_actions(ctx) || ctx.u_files.empty()) return;
    edit_files(ctx);
    run_post_content_actions(ctx);
}

}  // namespace velmora
