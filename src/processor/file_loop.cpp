/*
 * Drives the per-file work: edit_files visits each file once, in given or reversed order, sending
 * it to a raw hex or binary view or to edit_file, which streams piped input, prints in pieces when
 * the plan allows, or loads the whole content into ctx.content for edit_content. With watching on,
 * it then polls modification times and reprocesses changed files until Ctrl+C. decode_files_base64
 * separately points each file at a temporary file holding its decoded content.
 */
#include "processor/file_loop.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "const/argconstants.hpp"
#include "processor/printing/file_stream.hpp"
#include "processor/printing/output.hpp"
#include "processor/printing/piece_route.hpp"
#include "processor/printing/stdin_stream.hpp"
#include "processor/transformations.hpp"
#include "service/archive/archive_viewer.hpp"
#include "service/bytes/raw_viewer.hpp"
#include "service/format/base64.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/query/ansi_line.hpp"
#include "service/report/file_stats.hpp"
#include "service/status/logger.hpp"
#include "service/text/line_split.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

double modification_time(const std::string& path) {
    struct stat st {};
    // A stat failure reads as time 0, so in the watch loop a file that vanishes, or comes back,
    // counts as modified.
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

char raw_view_mode(const AppContext& ctx) {
    auto first = ctx.u_args.find_first(ARGS_HEXVIEW, ARGS_BINVIEW);
    if (!first) return 0;
    if (first->id == ARGS_BINVIEW) return 'b';
    // Whichever of the hex or binary view options comes first wins; 0 means no raw view, 'b'
    // binary, and the hex view is 'X' when spelled "--HEXVIEW" and 'x' otherwise.
    return std::get<std::string>(first->param) == "--HEXVIEW" ? 'X' : 'x';
}

void print_raw_view(AppContext& ctx, std::size_t index, char mode) {
    const File& file = ctx.u_files[index];
    RawViewLines view(file.path, mode, ctx.arg_parser->file_truncate, ctx.arg_parser->file_encoding,
                      ctx.color_dic);
    std::string first;
    view.next(first);
    print_raw_view_lines(ctx, visible_form(file.displayname), first,
                         [&](std::string& line) { return view.next(line); });
}

std::string read_text(AppContext& ctx, const File& file, ErrorMode mode) {
    // The file size is passed only for files at least as large as the LARGE_FILE_SIZE setting;
    // smaller files pass -1.
    long long length =
        file.file_size >= ctx.const_dic.integer(DKW::LARGE_FILE_SIZE) ? file.file_size : -1;
    return IoHelper::read_file(file.path, false, ctx.arg_parser->file_encoding, mode, length);
}

void process_file(AppContext& ctx, std::size_t index, char mode) {
    check_interrupt();
    if (mode != 0) {
        print_raw_view(ctx, index, mode);
    } else {
        edit_file(ctx, index);
    }
}

}  // namespace

void edit_file(AppContext& ctx, std::size_t index) {
    File& file = ctx.u_files[index];
    // Streamed standard input goes through stream_stdin and never reaches the reads below.
    if (ctx.u_files.is_streamed_stdin(index)) {
        stream_stdin(ctx, index);
        return;
    }
    const PrintPlan plan = plan_printing(ctx);
    if (print_in_pieces(ctx, index, plan)) return;
    // What is left needs the whole content at once.
    if (ctx.u_args[ARGS_RAW]) {
        std::string bytes = IoHelper::read_file(file.path, true);
        edit_raw_content(ctx, bytes, static_cast<long long>(index));
        return;
    }
    std::string text;
    try {
        text = read_text(ctx, file, ErrorMode::STRICT);
    } catch (const IoError& e) {
        // Access errors and unavailable resources skip the file with a message; any other I/O
        // error marks it as not plain text and falls through to the binary handling.
        if (e.error_number() == EACCES || e.error_number() == EPERM) {
            logger.error("Permission denied! Skipping " + visible_form(file.displayname) + " ...");
            return;
        }
        // ENXIO: a socket, or a device without its hardware, cannot be opened at all.
        if (e.error_number() == ENOENT || e.error_number() == EAGAIN ||
            e.error_number() == EWOULDBLOCK || e.error_number() == ENXIO) {
            logger.error("Resource blocked/unavailable! Skipping " +
                         visible_form(file.displayname) + " ...");
            return;
        }
        file.set_plaintext(false);
    } catch (const UnicodeDecodeError&) {
        file.set_plaintext(false);
    }
    if (!file.plaintext) {
        if (ctx.u_args[ARGS_PLAIN_ONLY]) return;
        // A non-text file is first offered to the archive viewer; only if that declines is it
        // reread with a lenient error mode, ignoring or replacing undecodable bytes as the setting
        // says.
        if (display_archive(file.path, _convert_size)) return;
        ErrorMode fallback = ctx.const_dic.boolean(DKW::IGNORE_UNKNOWN_BYTES) ? ErrorMode::IGNORE
                                                                              : ErrorMode::REPLACE;
        try {
            text = read_text(ctx, file, fallback);
        } catch (const LookupError&) {
            throw;
        } catch (const VelmoraError&) {
            logger.error("Operation failed! Try using the enc=X parameter.");
            return;
        }
    }
    if (plan.strip_colors) text = strip_ansi_text(text);
    std::vector<std::string> lines;
    {
        std::vector<std::string_view> views = split_lines(text, ctx.u_args[ARGS_EOL]);
        lines.reserve(views.size());
        for (std::string_view line : views) lines.emplace_back(line);
    }
    // Swapping with an empty string releases the text's buffer, so the content is not held twice.
    std::string().swap(text);  // the lines hold the content now
    ctx.content = ContentBuffer::from_lines(std::move(lines));
    edit_content(ctx, static_cast<long long>(index), 0);
}

void edit_files(AppContext& ctx) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < ctx.u_files.size(); ++i) order.push_back(i);
    if (ctx.u_args[ARGS_REVERSE]) std::reverse(order.begin(), order.end());
    char mode = raw_view_mode(ctx);
    for (std::size_t i : order) process_file(ctx, i, mode);
    // Watching is skipped with diff output; the loop below ends only through an exception, Ctrl+C
    // ending it quietly.
    if (!ctx.u_args[ARGS_WATCH] || ctx.u_args[ARGS_DIFF]) return;

    std::vector<double> times;
    for (std::size_t i = 0; i < ctx.u_files.size(); ++i)
        times.push_back(modification_time(ctx.u_files[i].path));
    try {
        for (;;) {
            out().flush();
            // Twenty 100 ms sleeps give a check every two seconds while still noticing Ctrl+C
            // within about 100 ms.
            for (int tick = 0; tick < 20; ++tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                check_interrupt();
            }
            for (std::size_t i : order) {
                double t = modification_time(ctx.u_files[i].path);
                // Any change of the time, forward or back, reloads the file and sets a new
                // baseline.
                if (t == times[i]) continue;
                times[i] = t;
                logger.info("File '" + visible_form(ctx.u_files[i].displayname) +
                            "' has been modified. Reloading ...");
                process_file(ctx, i, mode);
            }
        }
    } catch (const KeyboardInterrupt&) {
        // Ctrl+C ends watching quietly; the post-content actions still run.
    }
}

void decode_files_base64(AppContext& ctx, TmpFileHelper& tmp_files) {
    const std::string& encoding = ctx.arg_parser->file_encoding;
    for (File& file : ctx.u_files) {
        try {
            std::string path = tmp_files.generate_temp_file_name();
            std::string text = IoHelper::read_file(file.path, false, encoding, ErrorMode::REPLACE);
            if (ctx.u_args[ARGS_RAW]) {
                IoHelper::write_file_bytes(path, decode_base64(text));
            } else {
                IoHelper::write_file(path, decode_base64_text(text, encoding), encoding);
            }
            // Later steps read the temporary file; after a decoding failure the path keeps
            // pointing at the original file.
            file.path = path;
        } catch (const LookupError&) {
            throw;
        } catch (const VelmoraError&) {
            logger.error("Base64 decoding failed for file: " + visible_form(file.displayname));
        }
    }
}

}  // namespace velmora
