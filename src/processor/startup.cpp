/*
 * Handles the start-up phase that runs before any content: an optional debug dump of how the
 * command line was classified, the help text, the version block, and the settings commands that
 * save, reset or remove the configuration. run_startup_actions checks these in a fixed order. It
 * leaves by throwing ExitRequest(0) as soon as an exiting action has run, so at most one of help,
 * version or a settings command happens per run. help_lines builds the help from the argument
 * table and the word-syntax table, and show_help pages it through More. query_repr is also used by
 * the REPL's !see command.
 */
#include "processor/startup.hpp"

#include <sys/stat.h>

#include <ctime>

#include "const/argconstants.hpp"
#include "const/build_info.hpp"
#include "const/word_syntax.hpp"
#include "domain/errors.hpp"
#include "processor/debug_banner.hpp"
#include "processor/action_registry.hpp"
#include "service/io/output.hpp"
#include "service/io/program_paths.hpp"
#include "service/more.hpp"
#include "service/status/logger.hpp"
#include "service/text/debug_forms.hpp"
#include "web/update_check.hpp"

namespace velmora {

namespace {

// Maps each settings option id to its action. The lambda runs once, on the first call, and the
// function-local static keeps the registry for the rest of the run.
const Registry<StartupAction>& startup_actions() {
    static const Registry<StartupAction> registry = [] {
        Registry<StartupAction> r;
        r.add({ARGS_CONFIG_REMOVE}, {"remove_config", [](AppContext& ctx) { ctx.config.remove_config(); }});
        r.add({ARGS_CONFIG_FLUSH}, {"reset_config", [](AppContext& ctx) { ctx.config.reset_config(); }});
        r.add({ARGS_CCONFIG_FLUSH}, {"reset_cconfig", [](AppContext& ctx) { ctx.cconfig.reset_config(); }});
        r.add({ARGS_CONFIG}, {"save_config", [](AppContext& ctx) { ctx.config.save_config(); }});
        r.add({ARGS_CCONFIG}, {"save_cconfig", [](AppContext& ctx) { ctx.cconfig.save_config(); }});
        return r;
    }();
    return registry;
}

// Width the option descriptors are padded to, so every help text starts in the same column after
// the leading tab.
constexpr std::size_t HELP_COLUMN = 35;

// Pads first with blanks up to HELP_COLUMN; a 12-character descriptor, for example, gets 23
// blanks. A descriptor of 35 characters or more gets no padding, so rest follows it directly.
std::string column(std::string_view first, std::string_view rest) {
    std::string line = "\t";
    line += first;
    if (first.size() < HELP_COLUMN) line.append(HELP_COLUMN - first.size(), ' ');
    line += rest;
    return line;
}

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        out().write(l);
        out().put('\n');
    }
    out().flush();
}

// Shows when the program files directory's inode last changed (st_ctim), in local time. It gives
// "-" when the directory is unknown, cannot be stat'ed, or its time cannot be converted.
std::string install_time() {
    struct stat st {};
    std::string dir = program_files_dir().string();
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0) return "-";
    std::tm local{};
    time_t seconds = st.st_ctim.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr) return "-";
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = buffer;
    // Nanoseconds become microseconds, so 123456789 ns gives ".123456". Below 1000 ns the fraction
    // is left off entirely.
    long micros = st.st_ctim.tv_nsec / 1000;
    if (micros != 0) {
        char frac[32];
        std::snprintf(frac, sizeof frac, ".%06ld", micros);
        text += frac;
    }
    return text;
}

}  // namespace

std::string query_repr(const Query& q) {
    // Literal queries show their case mode and text. Patterns always carry re.DOTALL, with
    // re.IGNORECASE| in front when case is ignored.
    if (q.is_literal()) return std::string(q.ignore_case ? "str(CI):" : "str(CS):") + q.text();
    std::string flags = "re.DOTALL";
    if (q.ignore_case) flags = "re.IGNORECASE|" + flags;
    return "re.compile(" + debug_forms::text(q.pattern().pattern()) + ", " + flags + ")";
}

std::vector<std::string> help_lines(bool repl) {
    std::vector<std::string> lines;
    if (repl) {
        lines.push_back("Usage: vlxs [OPTION]...");
        lines.push_back("Interactively manipulate standard input.");
    } else {
        lines.push_back("Usage: vlx [FILE]... [OPTION]...");
        lines.push_back("Concatenate FILE(s) to standard output.");
    }
    lines.push_back("");
    const auto& table = all_args();
    // The table is walked in runs of equal section value, so rows of one section must be adjacent.
    // Rows in a negative section, hidden rows and, in the REPL, rows not meant for it are skipped.
    // A blank line follows only sections that showed at least one row.
    std::size_t i = 0;
    while (i < table.size()) {
        int section = table[i].section;
        bool shown = false;
        for (; i < table.size() && table[i].section == section; ++i) {
            const ArgConstant& row = table[i];
            if (section < 0 || !row.show_arg || (repl && !row.show_arg_on_repl)) continue;
            std::string descriptor = row.short_form;
            if (!row.long_form.empty()) descriptor += ", " + row.long_form;
            // Long descriptors are cut to 31 characters plus "...", 34 in all, so they still end
            // before the help column.
            if (descriptor.size() > HELP_COLUMN) descriptor = descriptor.substr(0, 31) + "...";
            lines.push_back(column(descriptor, row.arg_help));
            shown = true;
        }
        if (shown) lines.push_back("");
    }
    // Word-syntax rows are grouped by consecutive group value. A blank line goes in whenever the
    // group changes between two shown rows; rows skipped in the REPL do not move the current
    // group.
    int group = word_syntax().front().group;
    for (const WordSyntaxRow& row : word_syntax()) {
        if (repl && !row.on_repl) continue;
        if (row.group != group) lines.push_back("");
        group = row.group;
        lines.push_back(column(row.form, row.help));
        if (!row.note.empty()) lines.push_back(std::string(1, '\t').append(row.note));
    }
    lines.push_back("");
    lines.push_back("Examples:");
    if (repl) {
        lines.push_back("\tvlxs --ln --dec");
        lines.push_back("\t> >>> 12345");
        lines.push_back("\t1) [53] 12345 {Hexadecimal: 0x3039; Binary: 0b11000000111001}");
        lines.push_back("\t> >>> !help");
        lines.push_back("\t> ...");
    } else {
        lines.push_back(
            column("vlx f g -r",
                   "Output g's contents in reverse order, then f's content in reverse order"));
        lines.push_back(
            column("vlx f g -ne",
                   "Output f's, then g's content, while numerating and showing the end of lines"));
        lines.push_back(
            column("vlx f trunc=a:b:c",
                   "Output f's content starting at line a, ending at line b, stepping c"));
    }
    lines.push_back("");
    lines.push_back("Documentation:");
    lines.push_back("\t" + std::string(DOCUMENTATION_URL));
    return lines;
}

void show_help(bool repl) {
    try {
        More(help_lines(repl)).step_through();
    } catch (const ExitRequest&) {
        // quitting the pager only ends the paging; the help still ends the run
    }
    out().flush();  // the help is on screen before the update check waits for the network
    print_update_information(PRODUCT_NAME, VERSION);
}

void show_version(bool repl) {
    std::string version_line = std::string(PRODUCT_NAME) + " " + (repl ? "REPL " : "") +
                               std::string(VERSION) + " - from " + program_files_dir().string() +
                               "\n";
    // The dashes are as long as version_line including its line end, so they run one character
    // past the printed text.
    std::string dashes(version_line.size(), '-');
    // __VERSION__ is the compiler's own version string literal, joined in at compile time.
    std::string built_with = "g++ " __VERSION__ " (C++20)";
    print_lines({"", dashes, version_line.substr(0, version_line.size() - 1), dashes, "",
                 "Built with: \t" + built_with, "Install time: \t" + install_time(),
                 "Author: \t" + std::string(AUTHOR), ""});
    print_update_information(PRODUCT_NAME, VERSION);
}

void show_debug(AppContext& ctx, const SuggestionList& suggestions) {
    logger.debug(debug_banner());
    logger.debug("sys_args: " + debug_forms::texts(ctx.sys_args));
    // Each active argument is shown as a tuple of its id, its parameter and true.
    std::vector<std::string> args;
    for (const ArgPair& p : ctx.u_args) {
        args.push_back(debug_forms::tuple(
            {std::to_string(p.id), debug_forms::param(p.param), debug_forms::boolean(true)}));
    }
    logger.debug("args: " + debug_forms::list(args));
    std::vector<std::string> unknown;
    // Each unknown word is shown with its suggested forms and their scores.
    for (const auto& [word, forms] : suggestions) {
        std::vector<std::string> items;
        for (const auto& [form, score] : forms)
            items.push_back(
                debug_forms::tuple({debug_forms::text(form), debug_forms::number(score)}));
        unknown.push_back(debug_forms::tuple({debug_forms::text(word), debug_forms::list(items)}));
    }
    logger.debug("unknown_args: " + debug_forms::list(unknown));
    logger.debug("known_files: " + debug_forms::texts(ctx.known_files));
    logger.debug("unknown_files: " + debug_forms::texts(ctx.unknown_files));
    logger.debug("echo_args: " + debug_forms::text(ctx.echo_args));
    logger.debug("known_directories: " + debug_forms::texts(ctx.known_dirs));
    logger.debug("valid_urls: " + debug_forms::texts(ctx.valid_urls));
    const ArgParser& parser = *ctx.arg_parser;
    logger.debug("file encoding: " + parser.file_encoding);
    std::string queries;
    for (std::size_t i = 0; i < parser.file_queries.size(); ++i) {
        if (i) queries += ",";
        queries += query_repr(parser.file_queries[i]);
    }
    logger.debug("search queries: " + queries);
    logger.debug("replace queries: " + debug_forms::texts(parser.file_queries_replacement));
    // The three bounds of trunc=a:b:c, in that order.
    logger.debug("truncate file: " +
                 debug_forms::list({debug_forms::bound(parser.file_truncate[0]),
                                    debug_forms::bound(parser.file_truncate[1]),
                                    debug_forms::bound(parser.file_truncate[2])}));
    logger.debug(std::string(103, '='));
}

void run_startup_actions(AppContext& ctx, bool repl, const SuggestionList& suggestions) {
    // The debug dump is the only action here that does not end the run. It comes first so the
    // checks below still apply afterwards.
    if (ctx.u_args[ARGS_DEBUG]) show_debug(ctx, suggestions);
    // Outside the REPL, a call with no files and no options at all gets the help rather than
    // running with nothing.
    bool nothing_to_do =
        !repl && ctx.known_files.empty() && ctx.unknown_files.empty() && ctx.u_args.empty();
    if (ctx.u_args[ARGS_HELP] || nothing_to_do) {
        show_help(repl);
        throw ExitRequest(0);
    }
    if (ctx.u_args[ARGS_VERSION]) {
        show_version(repl);
        throw ExitRequest(0);
    }
    // Settings commands are looked up in the order ctx.u_args holds them. Only the first one found
    // runs, because its throw ends the loop.
    for (const ArgPair& p : ctx.u_args) {
        if (const StartupAction* action = startup_actions().find(p.id)) {
            action->fn(ctx);
            throw ExitRequest(0);
        }
    }
}

}  // namespace velmora
