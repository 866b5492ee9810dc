/*
 * Maps options to the actions run before any content is printed: editors, the diff viewer, file
 * lists, metadata and checksums, counts, byte visualizations and the lazy pager. Each action takes
 * the AppContext and returns a bool: the editor and diff actions return false when they find
 * nothing to open, and the rest return true. pre_content_actions builds the Registry once from
 * register_pre_content_actions.
 */
#include "processor/pre_content_actions.hpp"

#include "const/argconstants.hpp"
#include "domain/errors.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "service/bytes/visualizer.hpp"
#include "service/io/io_helper.hpp"
#include "service/more.hpp"
#include "service/report/checksums.hpp"
#include "service/report/file_attributes.hpp"
#include "service/report/summary.hpp"

namespace velmora {

namespace {

// Pages each file in turn; IGNORE_UNKNOWN_BYTES makes the decoder drop unknown bytes, otherwise
// they are replaced. Returns true even when a pager was quit early.
bool page_files_lazily(AppContext& ctx) {
    ErrorMode errors =
        ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) ? ErrorMode::IGNORE : ErrorMode::REPLACE;
    try {
        for (const File& file : ctx.u_files) {
            More pager;
            pager.lazy_load_file(file.path, ctx.arg_parser->file_encoding, errors);
            pager.step_through();
        }
    } catch (const ExitRequest&) {
        // quitting one pager leaves the remaining files unpaged
    }
    return true;
}

bool show_files_only(AppContext& ctx) {
    // Registered under both options, so it checks each flag itself: either or both lists may
    // print.
    if (ctx.u_args[ARGS_FFILES]) Summary::show_files(ctx.u_files.files, true);
    if (ctx.u_args[ARGS_DDIRECTORIES]) Summary::show_dirs(ctx.known_dirs);
    return true;
}

bool show_meta_and_checksum(AppContext& ctx) {
    for (const File& file : ctx.u_files) {
        // A copied FIFO or device: its attributes are its own, its checksum that of its content.
        const std::string* original = ctx.u_files.copied_input(file.path);
        if (ctx.u_args[ARGS_DATA]) print_meta(original ? *original : file.path, ctx.color_dic);
        if (ctx.u_args[ARGS_CHECKSUM]) {
            print_checksum(file.path, ctx.color_dic, original ? *original : file.path);
        }
    }
    return true;
}

bool show_sum_only(AppContext& ctx) {
    Summary::show_sum(ctx.u_files.files, true, ctx.u_files.all_files_lines,
                      ctx.u_files.all_line_number_place_holder);
    return true;
}

bool show_wordcount_only(AppContext& ctx) {
    Summary::show_wordcount(ctx.u_files.files, ctx.arg_parser->file_encoding);
    return true;
}

bool show_charcount_only(AppContext& ctx) {
    Summary::show_charcount(ctx.u_files.files, ctx.arg_parser->file_encoding);
    return true;
}

std::vector<FileEntry> file_entries(const AppContext& ctx, const std::vector<std::string>& paths) {
    std::vector<FileEntry> entries;
    for (const std::string& path : paths) {
        entries.emplace_back(path, ctx.u_files.get_file_display_name(path));
    }
    return entries;
}

/// The editor (or the hex editor, whichever was typed first) on the missing files, then on the
/// known ones, each time with the terminal as standard input and output.
bool open_editors(AppContext& ctx) {
    // find_first is asked both ways round. When neither call gives a value, the action declines
    // with false. editor_first is tested first below, so it decides when both are set.
    bool editor_first = ctx.u_args.find_first(ARGS_EDITOR, ARGS_HEX_EDITOR, true).has_value();
    bool hex_first = ctx.u_args.find_first(ARGS_HEX_EDITOR, ARGS_EDITOR, true).has_value();
    if (!editor_first && !hex_first) return false;
    bool skip_binary = ctx.u_args[ARGS_PLAIN_ONLY];
    auto open = [&](const std::vector<std::string>& paths) {
        // A fresh DupStdStreams for each call, living until that editor returns, so missing and
        // known files get separate sessions.
        IoHelper::DupStdStreams terminal;
        if (editor_first) {
            Editor::open(file_entries(ctx, paths), skip_binary);
        } else {
            HexEditor::open(file_entries(ctx, paths));
        }
    };
    bool any = false;
    // Missing files are skipped when the input comes from stdin. If neither list is opened, false
    // is returned, as if nothing was handled.
    if (!ctx.u_args[ARGS_STDIN] && !ctx.unknown_files.empty()) {
        open(ctx.unknown_files);
        any = true;
    }
    if (!ctx.known_files.empty()) {
        open(ctx.known_files);
        any = true;
    }
    return any;
}

/// The diff viewer on the known files (the first two, or the only one with itself), with the
/// terminal as standard input and output.
bool open_diff_view(AppContext& ctx) {
    // Without a known file there is nothing to show, so the action declines.
    if (ctx.known_files.empty()) return false;
    IoHelper::DupStdStreams terminal;
    DiffViewer::open(file_entries(ctx, ctx.known_files));
    return true;
}

/// One action per view, each under its own name, so that several views given together all run.
PreContentAction visualization(const std::string& view) {
    // The view is captured by value because the returned action outlives this call; names such as
    // "_visualize_ByteView" differ per view. Every file path in u_files is passed, with
    // file_truncate.
    return {"_visualize_" + view, [view](AppContext& ctx) {
                std::vector<std::string> paths;
                for (const File& file : ctx.u_files) paths.push_back(file.path);
                Visualizer(paths, view, ctx.arg_parser->file_truncate).visualize_files();
                return true;
            }};
}

}  // namespace

// An action listed under two ids is one entry whose own code checks which of them were given, as
// show_files_only and show_meta_and_checksum do.
void register_pre_content_actions(Registry<PreContentAction>& r) {
    r.add({ARGS_EDITOR, ARGS_HEX_EDITOR}, {"_open_editors", open_editors});
    r.add({ARGS_DIFF}, {"_open_diff_view", open_diff_view});
    r.add({ARGS_FFILES, ARGS_DDIRECTORIES}, {"_show_files_only", show_files_only});
    r.add({ARGS_DATA, ARGS_CHECKSUM}, {"_show_meta_and_checksum", show_meta_and_checksum});
    r.add({ARGS_VISUALIZE_B}, visualization("ByteView"));
    r.add({ARGS_VISUALIZE_Z}, visualization("ZOrderCurveView"));
    r.add({ARGS_VISUALIZE_H}, visualization("HilbertCurveView"));
    r.add({ARGS_VISUALIZE_E}, visualization("ShannonEntropy"));
    r.add({ARGS_VISUALIZE_D}, visualization("DigraphDotPlotView"));
    r.add({ARGS_LESS}, {"_page_files_lazily", page_files_lazily});
    r.add({ARGS_SSUM}, {"_show_sum_only", show_sum_only});
    r.add({ARGS_WWORDCOUNT}, {"_show_wordcount_only", show_wordcount_only});
    r.add({ARGS_CCHARCOUNT}, {"_show_charcount_only", show_charcount_only});
}

const Registry<PreContentAction>& pre_content_actions() {
    // A function-local static: filled on the first call, with thread-safe initialization since
    // C++11, and reused by every later call.
    static const Registry<PreContentAction> registry = filled_registry(register_pre_content_actions);
    return registry;
}

}  // namespace velmora
