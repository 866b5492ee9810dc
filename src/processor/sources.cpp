#include "processor/sources.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>

#include "const/argconstants.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/pre_content_actions.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/text/encoding.hpp"
#include "web/url_source.hpp"

namespace velmora {

void preprocess_context(AppContext& ctx) {
    std::vector<std::string> argv = ctx.sys_args;
    if (argv.empty()) argv.push_back("vlx");
    std::vector<std::string> words = ctx.config.get_cmd(argv);

    ArgParser& parser = *ctx.arg_parser;
    auto [args, unknown_args, echo] = parser.get_arguments(words);
    ctx.args = std::move(args);
    ctx.unknown_args = std::move(unknown_args);
    ctx.echo_args = std::move(echo);
    ctx.u_args.set_args(ctx.args);
    ctx.known_files = parser.get_files(ctx.u_args[ARGS_DOTFILES]);
    auto [missing, urls] = parser.filter_urls(ctx.u_args[ARGS_URI]);
    ctx.unknown_files = std::move(missing);
    ctx.valid_urls = std::move(urls);
    ctx.known_dirs = parser.get_dirs();

    const std::string& encoding = parser.file_encoding;
    if (ctx.u_args[ARGS_RECONFIGURE]) {
        set_stdin_encoding(encoding);
        out().set_encoding(encoding);
    }
    if (ctx.u_args[ARGS_RECONFIGURE_IN]) set_stdin_encoding(encoding);
    if (ctx.u_args[ARGS_RECONFIGURE_OUT]) out().set_encoding(encoding);
    if (ctx.u_args[ARGS_RECONFIGURE_ERR]) set_stderr_encoding(encoding);
}

namespace {

/// Standard input redirected from a file that its text mode leaves as it is stands for itself,
/// where the run only reads its text: no editor that saves into it, no watching, nothing written
/// from it, no first-line or raw reading, and no report that shows the path or the attributes of
/// the file standing for standard input.
std::optional<std::string> unchanged_stdin_file(const AppContext& ctx) {
    const Arguments& a = ctx.u_args;
    for (int id : {ARGS_ONELINE, ARGS_RAW, ARGS_EDITOR, ARGS_HEX_EDITOR, ARGS_DIFF, ARGS_WATCH,
                   ARGS_DATA, ARGS_CHECKSUM, ARGS_SSUM}) {
        if (a[id]) return std::nullopt;
    }
    if (!ctx.unknown_files.empty() || !is_utf8_name(ctx.arg_parser->file_encoding))
        return std::nullopt;
    return IoHelper::stdin_as_unchanged_file();
}

}  // namespace

void materialize_context_sources(AppContext& ctx, TmpFileHelper& tmp_files) {
    const std::string& encoding = ctx.arg_parser->file_encoding;
    // A FIFO or device gives its content once, but a run reads an input several times (line
    // counts for the prefixes, a second decoding pass, reports): such inputs are copied into a
    // temporary file first, which then stands for them.
    for (std::string& path : ctx.known_files) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) continue;
        io_posix::FileDescriptor source(io_posix::open_read_descriptor(path.c_str()));
        if (source.get() < 0) continue;  // a socket: the file loop reports it
        std::string copy = tmp_files.generate_temp_file_name();
        io_posix::copy_stream_to_file(source.get(), path, copy);
        ctx.u_files.set_temp_file_copy(copy, path);
        path = copy;
    }
    if (ctx.u_args[ARGS_ECHO]) {
        std::string path = tmp_files.generate_temp_file_name();
        IoHelper::write_file(path, ctx.echo_args, encoding);
        ctx.known_files.push_back(path);
        ctx.u_files.set_temp_file_echo(path);
    }
    if (ctx.u_args[ARGS_URI]) {
        // Each address's body is streamed into its own temporary file, in the order typed.
        std::map<std::string, std::string> url_files;
        for (const std::string& url : ctx.valid_urls) {
            std::string path = tmp_files.generate_temp_file_name();
            read_url_into_file(url, path);
            ctx.known_files.push_back(path);
            url_files[path] = url;
        }
        ctx.u_files.set_temp_files_url(url_files);
    }
    if (ctx.u_args[ARGS_STDIN]) IoHelper::mark_stdin_as_data();
    if (stdin_streams(ctx)) {
        // An empty name opens nothing: the file loop reads standard input itself.
        ctx.known_files.push_back(std::string());
        ctx.u_files.set_streamed_stdin(std::string());
    } else if (ctx.u_args[ARGS_STDIN]) {
        bool one_line = ctx.u_args[ARGS_ONELINE];
        bool raw = ctx.u_args[ARGS_RAW];
        if (std::optional<std::string> file = unchanged_stdin_file(ctx)) {
            ctx.known_files.push_back(*file);
            ctx.u_files.set_temp_file_stdin(*file);
            return;
        }
        std::string path = tmp_files.generate_temp_file_name();
        if (!one_line && ctx.unknown_files.empty()) {
            // the usual case goes to the file a read at a time, whatever the input's size
            if (raw) {
                io_posix::copy_stream_to_file(STDIN_FILENO, "<STDIN>", path);
            } else {
                IoHelper::copy_stdin_text_to_file(path, encoding);
            }
            ctx.known_files.push_back(path);
            ctx.u_files.set_temp_file_stdin(path);
            return;
        }
        std::string content = IoHelper::get_stdin_content(one_line, raw);
        if (raw) {
            IoHelper::write_file_bytes(path, content);
        } else {
            IoHelper::write_file(path, content, encoding);
        }
        ctx.known_files.push_back(path);
        ctx.u_files.set_temp_file_stdin(path);
        ctx.unknown_files = IoHelper::write_files(ctx.unknown_files, content, encoding, raw);
    } else if (!ctx.u_args.find_first(ARGS_EDITOR, ARGS_HEX_EDITOR, true) &&
               !ctx.u_args.find_first(ARGS_HEX_EDITOR, ARGS_EDITOR, true)) {
        ctx.unknown_files = IoHelper::read_write_files_from_stdin(ctx.unknown_files, encoding,
                                                                  ctx.u_args[ARGS_ONELINE]);
    }
}

bool run_pre_content_actions(AppContext& ctx) {
    std::set<std::string> done;
    bool handled = false;
    for (const ArgPair& p : ctx.u_args) {
        const PreContentAction* action = pre_content_actions().find(p.id);
        if (action == nullptr || !done.insert(action->name).second) continue;
        handled = action->fn(ctx) || handled;
    }
    return handled;
}

}  // namespace velmora
