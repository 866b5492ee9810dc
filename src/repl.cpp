/*
 * Runs the interactive mode. Lines come from a libedit reader with history when standard input is
 * a terminal, and otherwise from PipedLineReader, with repl_main echoing each piped line. A line
 * starting with '!' goes to ReplCommandHandler, whose commands change the active options in
 * ctx.u_args and then rebuild colors and clear the prefix caches. Any other line becomes a one-row
 * ctx.content and is passed to edit_content with file index -1. The loop ends on end of input, on
 * !exit, or after one line in one-line mode.
 */
#include "repl.hpp"

#include <editline/readline.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "const/argconstants.hpp"
#include "const/build_info.hpp"
#include "processor/post_content.hpp"
#include "processor/printing/prefixes.hpp"
#include "processor/startup.hpp"
#include "processor/transformations.hpp"
#include "run_sequence.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/format/base64.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"
#include "service/text/debug_forms.hpp"
#include "service/text/encoding.hpp"
#include "service/text/shell_words.hpp"

namespace velmora {

namespace {

std::string found_words(const ArgList& args) {
    // Placeholder used when no parameter was recognized, so the messages still read as a sentence.
    if (args.empty()) return "parameter(s)";
    std::vector<std::string> items;
    for (const ArgPair& p : args) items.push_back(debug_forms::param(p.param));
    return debug_forms::list(items);
}

/// Reads standard input line by line when it is not a terminal (or when line editing is not
/// wanted): CR LF and CR arrive as LF, bytes are decoded with the stdin encoding.
class PipedLineReader {
  public:
    std::optional<std::string> next(bool one_line) {
        if (stopped_) return std::nullopt;
        for (;;) {
            // A line ends at the first CR or LF. A CR that is the last buffered byte before end of
            // input is held back until more bytes show whether an LF follows, so a CR LF split
            // between two reads still makes one line.
            std::size_t end = buffer_.find_first_of("\r\n");
            bool split_crlf = end != std::string::npos && buffer_[end] == '\r' &&
                              end + 1 == buffer_.size() && !eof_;
            if (end != std::string::npos && !split_crlf) {
                std::size_t after = end + 1;
                if (buffer_[end] == '\r' && after < buffer_.size() && buffer_[after] == '\n')
                    ++after;
                // CR, LF and CR LF all end up as a single "\n".
                std::string line = buffer_.substr(0, end) + "\n";
                buffer_.erase(0, after);
                return finish(std::move(line), one_line);
            }
            // At end of input, any unterminated rest is returned as it is, without a line end, and
            // the reader stops.
            if (eof_) {
                stopped_ = true;
                if (buffer_.empty()) return std::nullopt;
                return finish(std::move(buffer_), one_line);
            }
            fill();
        }
    }

  private:
    std::optional<std::string> finish(std::string line, bool one_line) {
        // Undecodable bytes are replaced instead of raising an error.
        std::string text = decode(line, stdin_encoding(), ErrorMode::REPLACE);
        // In one-line mode, line ends and a trailing Ctrl+Z are stripped, and no further line is
        // read.
        if (one_line) {
            stopped_ = true;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty() && text.back() == '\x1a') text.pop_back();
            return text;
        }
        // Ctrl+Z before the line end ends the input (the Windows console's end of input).
        if (text.size() >= 2 && text[text.size() - 2] == '\x1a') {
            // "abc\x1a\n", for example, gives "abc" and stops the reader.
            stopped_ = true;
            return text.substr(0, text.size() - 2);
        }
        return text;
    }

    void fill() {
        // Each read takes up to 64 KiB.
        char chunk[1 << 16];
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                return;
            }
            // A read interrupted by a signal is retried after check_interrupt. End of input and
            // any other error both count as end of input.
            if (n == 0 || errno != EINTR) {
                eof_ = true;
                return;
            }
            check_interrupt();
        }
    }

    std::string buffer_;
    bool eof_ = false;
    bool stopped_ = false;
};

/// Line editing with history when standard input is a terminal (libedit).
class TerminalLineReader {
  public:
    TerminalLineReader() { using_history(); }
    std::optional<std::string> next(const std::string& prompt) {
        // readline returns null at end of input (Ctrl+D), which ends the REPL.
        char* raw = readline(prompt.c_str());
        // check_interrupt runs right after readline returns, before the line is used.
        check_interrupt();
        if (raw == nullptr) return std::nullopt;
        std::string line = raw;
        // readline allocates its buffer with malloc, so it is released with free once copied.
        std::free(raw);
        // Empty lines are kept out of the history.
        if (!line.empty()) add_history(line.c_str());
        return line;
    }
};

/// The prompt with the markers line editors use around invisible text, so that colors do not
/// count toward the prompt's width. libedit writes marked text only together with the visible
/// character after it and drops it at the very end of the prompt, so the reset goes before the
/// final blank (which shows no color anyway); otherwise the typed text stays colored.
std::string editor_prompt(const AppContext& ctx) {
    std::string color = ctx.color_dic[CKW::REPL_PREFIX];
    std::string reset = ctx.color_dic[CKW::RESET_ALL];
    std::string p;
    if (!color.empty()) p += "\001" + color + "\002";
    p += ">>>";
    if (!reset.empty()) p += "\001" + reset + "\002";
    p += ' ';
    return p;
}

std::string two_digits(long long v) {
    char buffer[32];
    // Zero-pads to at least two digits, so 5 gives "05"; larger values keep all their digits.
    std::snprintf(buffer, sizeof buffer, "%02lld", v);
    return buffer;
}

}  // namespace

ReplCommandHandler::ReplCommandHandler(AppContext& ctx)
    : ctx_(ctx), start_(std::chrono::steady_clock::now()) {}

void ReplCommandHandler::print_line(const std::string& text) {
    out().write(text);
    out().put('\n');
}

void ReplCommandHandler::refresh_colors() {
    // Colors depend on the active options, so they are rebuilt after every change and the prefix
    // caches are cleared with them.
    init_colors(ctx_);
    clear_prefix_caches();
}

bool ReplCommandHandler::exec(const std::string& line) {
    // Only lines whose first character is '!' are commands. An escaped "\!" line is not one;
    // repl_main drops its backslash later.
    if (line.empty() || line[0] != '!') return false;
    std::vector<std::string> words;
    try {
        // The rest of the line is split like shell words. A split error is reported, and the line
        // still counts as handled.
        words = split_shell_words(std::string_view(line).substr(1));
    } catch (const VelmoraError& e) {
        logger.error("The command could not be read: " + std::string(e.what()));
        return true;
    }
    // A bare "!" becomes an empty command name and ends in the unknown-command message.
    if (words.empty()) words.push_back("");
    last_cmd_ = words[0];
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (last_cmd_ == "help") {
        command_help();
    } else if (last_cmd_ == "add") {
        command_add(rest);
    } else if (last_cmd_ == "del") {
        command_del(rest);
    } else if (last_cmd_ == "clear") {
        command_clear();
    } else if (last_cmd_ == "see") {
        command_see();
    } else if (last_cmd_ == "exit") {
        exit_repl_ = true;
    } else if (last_cmd_ == "vlx") {
        command_vlx();
    } else {
        print_line("Command '!" + last_cmd_ + "' is unknown.");
        print_line("If you want to escape the command input, type: '\\!" + last_cmd_ + "'.");
    }
    return true;
}

const std::vector<std::string>& repl_command_help() {
    static const std::vector<std::string> lines = {
        "Type ^D (Ctrl + D) or '!exit' to exit.",
        "Type '!add <OPTION>', '!del <OPTION>' to add/remove a specific parameter.",
        "Type '!see', '!clear' to see/remove all active parameters.",
        "Put a '\\' before a leading '!' to escape the command-input.",
    };
    return lines;
}

void ReplCommandHandler::command_help() {
    for (const std::string& line : repl_command_help()) print_line(line);
}

void ReplCommandHandler::command_add(const std::vector<std::string>& words) {
    // The leading empty element takes the place of the program name in the argv the parser reads.
    std::vector<std::string> argv{""};
    argv.insert(argv.end(), words.begin(), words.end());
    // Echo words are ignored. Unknown words replace ctx_.unknown_args, so the suggestions cover
    // only this command.
    auto [args, unknown, echo] = ctx_.arg_parser->get_arguments(argv);
    ctx_.u_args.add_args(args);
    ctx_.unknown_args = unknown;
    show_unknown_args_suggestions(ctx_, true);
    refresh_colors();
    print_line("successfully added " + found_words(args) + ".");
}

void ReplCommandHandler::command_del(const std::vector<std::string>& words) {
    std::vector<std::string> argv{""};
    argv.insert(argv.end(), words.begin(), words.end());
    auto [args, unknown, echo] = ctx_.arg_parser->get_arguments(argv, true);
    ctx_.u_args.delete_args(args);
    refresh_colors();
    print_line("successfully removed " + found_words(args) + ".");
}

void ReplCommandHandler::command_clear() {
    // Parser values are reset as well as the active options. The copied list of all options is
    // both deleted and named in the message.
    ctx_.arg_parser->reset_values();
    ArgList all = ctx_.u_args.args();
    ctx_.u_args.delete_args(all);
    refresh_colors();
    print_line("successfully removed " + found_words(all) + ".");
}

void ReplCommandHandler::command_see() {
    std::vector<std::string> words;
    for (const ArgPair& p : ctx_.u_args) words.push_back(debug_forms::param(p.param));
    print_line("Active Args: " + debug_forms::list(words));
    const ArgParser& parser = *ctx_.arg_parser;
    // Queries and replacements are printed only when some are set.
    if (!parser.file_queries.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < parser.file_queries.size(); ++i) {
            if (i) joined += ",";
            joined += query_repr(parser.file_queries[i]);
        }
        print_line("Queries:     " + joined);
    }
    if (!parser.file_queries_replacement.empty()) {
        print_line("Replacement: " + debug_forms::texts(parser.file_queries_replacement));
    }
}

void ReplCommandHandler::command_vlx() {
    // Whole seconds since the handler was built; 3725, for example, gives 01:02:05s.
    long long t =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
            .count();
    std::string time =
        two_digits(t / 3600) + ":" + two_digits((t % 3600) / 60) + ":" + two_digits(t % 60) + "s";
    const char* picture[] = {
        R"(       __                          )", R"(  __  / /_  __                     )",
        R"(  \ \/ /\ \/ /                     )", R"(   \  /  >  <                      )",
        R"(    \/  /_/\_\                     )", R"(    _   _  _     _   _             )",
        R"(   | | | || |   | | | |            )", R"(   | |_| || |__ |  V  |            )",
        R"(    \___/ |____||_|\_/             )",
    };
    for (const char* line : picture) print_line(std::string("\t\t\t") + line);
    // "\a" rings the terminal bell.
    print_line("\t\t\t   velmora REPL  Session time: " + time + "\a");
    print_line("\t\t\t");
}

void repl_main(AppContext& ctx) {
    ReplCommandHandler handler(ctx);
    bool one_line = ctx.u_args[ARGS_ONELINE];
    bool terminal = ::isatty(STDIN_FILENO) == 1;
    // The prompt for piped input is written by the program itself, so it carries no libedit
    // markers.
    auto prompt = [&] {
        return ctx.color_dic[CKW::REPL_PREFIX] + ">>> " + ctx.color_dic[CKW::RESET_ALL];
    };

    out().write(std::string(PRODUCT_NAME) + " v" + std::string(VERSION) + " REPL (" +
                std::string(PROJECT_URL) + ") - Use 'vlx' to handle files.\n");
    out().write("Type '!help' for more information.\n");
    PipedLineReader piped;
    std::optional<TerminalLineReader> editor;
    // piped lines are the shell's input: a question never takes one of them for its answer
    if (!terminal) IoHelper::mark_stdin_as_data();
    // On a terminal, readline shows the prompt; on the piped path, the prompt is written before
    // each read.
    if (terminal)
        editor.emplace();
    else
        out().write(prompt());
    out().flush();

    // index counts every line read, commands included, and commands counts handled commands, so
    // index - commands is the number of earlier non-command lines. For "a", "!see", "b", the line
    // b is numbered 2. Empty lines still raise index.
    long long index = 0;
    long long commands = 0;
    for (;;) {
        std::optional<std::string> read =
            editor ? editor->next(editor_prompt(ctx)) : piped.next(one_line);
        if (!read) break;
        std::string line = std::move(*read);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Piped input is echoed after its prompt, so the output reads like a typed session.
        if (!terminal) {
            out().write(line);
            out().put('\n');
        }
        if (handler.exec(line)) {
            ++commands;
            if (handler.exit_repl()) break;
        } else {
            // Base64 decoding comes first, so the escape backslash is looked for in the decoded
            // text.
            if (ctx.u_args[ARGS_B64D])
                line = decode_base64_text(line, ctx.arg_parser->file_encoding);
            // One leading backslash is dropped, so "\!see" is processed as the text "!see".
            if (!line.empty() && line[0] == '\\') line.erase(0, 1);
            if (!line.empty()) {
                ctx.content = ContentBuffer::from_lines({line});
                edit_content(ctx, -1, index - commands);
                // After copy_to_clipboard the collected clipboard text is emptied, so each line
                // starts with an empty clipboard.
                if (ctx.u_args[ARGS_CLIP]) {
                    copy_to_clipboard(ctx);
                    Clipboard::clipboard.clear();
                }
            }
        }
        ++index;
        // One-line mode ends after the first line, whether or not it was a command.
        if (one_line) break;
        if (!editor) out().write(prompt());
        out().flush();
    }
    out().flush();
}

}  // namespace velmora
