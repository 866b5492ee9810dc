// The manual pages and shell completions written by the build: the formatter and the shells
// accept them, and they hold every option form, every word prefix and every key of the tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "const/argconstants.hpp"
#include "const/defaultconstants.hpp"
#include "const/environment.hpp"
#include "const/word_syntax.hpp"
#include "docs/man_examples.hpp"
#include "docs/roff.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "run_binary.hpp"
#include "service/io/subprocess.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

// The pages and completion scripts are read from the build tree named by this compile definition.
const std::string BUILD_DIR = VELMORA_BUILD_DIR;
const std::string BASH_SCRIPT = BUILD_DIR + "/completions/bash/vlx";

// A file that cannot be opened yields an empty string, which is why the page tests assert the text
// is not empty.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits on line feeds; a trailing line feed does not add an empty last element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty path means the tool is not on PATH, and the tests below skip on it.
std::string program(const std::string& name) { return find_program(name).value_or(""); }

/// Runs `checker args... page` on both pages: each must pass with nothing said.
void expect_pages_pass(const std::string& checker, const std::vector<std::string>& args) {
    // Both the main page and the REPL page are checked; any text on either stream counts as a
    // failure, not only a nonzero status.
    for (const char* page : {"vlx.1", "vlxs.1"}) {
        std::vector<std::string> words = args;
        words.push_back(BUILD_DIR + "/" + page);
        RunResult r = run_binary(checker, words);
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.out + r.err, "") << page;
    }
}

TEST(ManPage, FormatsWithoutAnyWarning) {
    std::string groff = program("groff");
    if (groff.empty()) GTEST_SKIP() << "groff is not installed (Debian package groff-base)";
    // -ww turns on all warnings and -z discards the formatted output, so only diagnostics could
    // appear.
    expect_pages_pass(groff, {"-man", "-ww", "-z"});
}

TEST(ManPage, ListsEveryOptionFormWordKeySettingAndVariable) {
    const std::string page = read_file(BUILD_DIR + "/vlx.1");
    ASSERT_FALSE(page.empty());
    auto expect_on_page = [&page](std::string_view text) {
        // Every item must appear in bold roff markup, so a mention in plain running text does not
        // count.
        EXPECT_NE(page.find(roff::bold(text)), std::string::npos) << text;
    };
    for (const ArgConstant& row : all_args()) {
        // The short form is always checked; the long form only where the row has one.
        expect_on_page(row.short_form);
        if (!row.long_form.empty()) expect_on_page(row.long_form);
    }
    for (const WordSyntaxRow& row : word_syntax()) expect_on_page(row.form);
    for (const auto& keys : {editor_keys(false), hex_editor_keys(false), diff_viewer_keys()}) {
        for (const HelpEntry& entry : keys) {
            // Help entries with an empty key are skipped.
            if (!entry.key.empty()) expect_on_page(entry.key);
        }
    }
    // Every settings key from 0 up to DKW_COUNT - 1 is checked by casting the index to the enum.
    for (int i = 0; i < DKW_COUNT; ++i) expect_on_page(dkw_key(static_cast<DKW>(i)));
    for (const EnvironmentVariable& variable : environment_variables())
        expect_on_page(variable.name);
    for (const char* heading : {".SH EXIT STATUS", ".SH ENVIRONMENT", ".SH FILES"}) {
        EXPECT_NE(page.find(heading), std::string::npos) << heading;
    }
}

TEST(ManPage, ReplPageListsTheReplOptionsOnly) {
    const std::string page = read_file(BUILD_DIR + "/vlxs.1");
    ASSERT_FALSE(page.empty());
    for (const ArgConstant& row : all_args()) {
        // Rows with a negative id are skipped here and in the completion table test.
        if (row.arg_id < 0) continue;
        // The ".TP\n" prefix requires the option to start a list item, and the expectation holds
        // both ways: a REPL option must be listed and any other must not.
        bool listed = page.find(".TP\n" + roff::bold(row.short_form)) != std::string::npos;
        EXPECT_EQ(listed, row.show_arg_on_repl) << row.short_form;
    }
    EXPECT_NE(page.find("!add"), std::string::npos);
    for (const WordSyntaxRow& row : word_syntax()) {  // no line ranges in the REPL
        // Word forms are checked both ways as well: present exactly when the row is marked for the
        // REPL.
        EXPECT_EQ(page.find(roff::bold(row.form)) != std::string::npos, row.on_repl) << row.form;
    }
}

TEST(ManPage, LintsWithoutAWarningInMandoc) {
    std::string mandoc = program("mandoc");
    if (mandoc.empty()) GTEST_SKIP() << "mandoc is not installed (Debian package mandoc)";
    // Style notes (long input lines) stay; anything from a warning up is a fault.
    expect_pages_pass(mandoc, {"-Tlint", "-W", "warning"});
}

TEST(ManPage, IsDatedWithTheLastCommit) {
    std::string git = program("git");
    if (git.empty()) GTEST_SKIP() << "git is not installed";
    // %cs prints the committer date as YYYY-MM-DD followed by a line feed, hence 11 characters, of
    // which the first 10 go into the expected title line.
    RunResult date = run_binary(git, {"-C", VELMORA_SOURCE_RES_DIR, "log", "-1", "--format=%cs"});
    if (date.status != 0) GTEST_SKIP() << "the sources are not a git checkout";
    ASSERT_EQ(date.out.size(), 11u) << date.out;
    for (const auto& [page, title] : {std::pair{"vlx.1", "VLX"}, std::pair{"vlxs.1", "VLXS"}}) {
        // The expected title line is ".TH", the title, section 1, the date and a space, and it
        // must start a line of the page.
        std::string expected = std::string(".TH ") + title + " 1 " + date.out.substr(0, 10) + " ";
        EXPECT_NE(read_file(BUILD_DIR + "/" + page).find("\n" + expected), std::string::npos)
            << page;
    }
}

TEST(ManPage, EachPageNamesTheRelatedToolsAndHasExamples) {
    for (const auto& [page, sibling] : {std::pair{"vlx.1", "vlxs"}, std::pair{"vlxs.1", "vlx"}}) {
        const std::string text = read_file(BUILD_DIR + "/" + page);
        EXPECT_NE(text.find(".SH EXAMPLES\n"), std::string::npos) << page;
        for (const char* tool : {sibling, "cat", "grep", "less", "xxd", "git"}) {
            // Each page must cross-reference its sibling tool and the listed tools in the ".BR
            // name (1)" form.
            EXPECT_NE(text.find(std::string(".BR ") + tool + " (1)"), std::string::npos)
                << page << " " << tool;
        }
    }
    const std::string page = read_file(BUILD_DIR + "/vlx.1");
    // Every example command must be printed in bold on the vlx page.
    for (const ManExample& example : vlx_examples()) {
        EXPECT_NE(page.find(roff::bold(example.command)), std::string::npos) << example.command;
    }
}

TEST(ManPage, ReplPageLeavesOutWhatOnlyVlxDoes) {
    const std::string page = read_file(BUILD_DIR + "/vlxs.1");
    // "FULL\\-SCREEN" is written with roff's escaped hyphen, as it would appear in the page
    // source.
    for (const char* only_vlx : {"vlx fg", "signatures.json", "written from standard input",
                                 "quit the pager", "FULL\\-SCREEN TOOLS"}) {
        EXPECT_EQ(page.find(only_vlx), std::string::npos) << only_vlx;
    }
    EXPECT_NE(page.find("!exit"), std::string::npos);
}

/// Files named by the examples, in a folder of their own.
void write_example_files(TempDir& dir) {
    dir.write("notes.txt", "alpha\nbeta\ngamma\n");
    std::string log;
    // 30 log lines: every third one (i = 0, 3, 6, ...) is an ERROR line, the others are INFO lines
    // that still contain a lowercase "error", each ending with a multiple of 7.
    for (int i = 0; i < 30; ++i) {
        log += (i % 3 == 0 ? "ERROR disk " : "INFO ok error ") + std::to_string(i * 7) + "\n";
    }
    dir.write("app.log", log);
    dir.write("data.json", "{\"name\":\"vlx\",\"tags\":[\"a\",\"b\"]}");
    // The explicit length 16 keeps the three NUL bytes; the content is the 8-byte PNG signature, a
    // chunk length and "IHDR".
    dir.write("image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // A file named "-n" lets examples show how an option-like name is passed as a file.
    dir.write("-n", "a file named like an option\n");
}

TEST(ManPage, EveryExampleThatPrintsRunsAsShown) {
    std::string bash = program("bash");
    // Each example marked as printing runs under bash without rc or profile files and must exit 0,
    // write nothing to standard error and print something.
    if (bash.empty()) GTEST_SKIP() << "bash is not installed";
    TempDir dir;
    write_example_files(dir);
    RunOptions options;
    options.cwd = dir.path().string();
    // The built programs come first on PATH, as the installed ones would.
    const char* path = std::getenv("PATH");
    // When PATH is unset, a plain system path is used after the build directory.
    options.env["PATH"] = BUILD_DIR + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    std::vector<ManExample> all = vlx_examples();
    all.insert(all.end(), vlxs_examples().begin(), vlxs_examples().end());
    int run = 0;
    for (const ManExample& example : all) {
        if (!example.prints) continue;
        SCOPED_TRACE(example.command);
        RunResult r = run_binary(
            bash, {"--norc", "--noprofile", "-c", std::string(example.command)}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out, "");
        ++run;
    }
    // At least 10 examples must have run, so a flag filter that drops them all does not pass
    // silently.
    EXPECT_GE(run, 10);
}

TEST(ManPage, TheReplSessionIsWhatVlxsShows) {
    const std::vector<std::string_view>& session = vlxs_session();
    ASSERT_EQ(session.front(), "$ vlxs");
    RunOptions options;
    std::string shown;
    for (std::size_t i = 1; i < session.size(); ++i) {
        // Lines after "$ vlxs" that start with ">>> " give the piped input without the prompt, and
        // every such line also belongs to the expected output.
        if (session[i].starts_with(">>> "))
            options.stdin_text += std::string(session[i].substr(4)) + "\n";
        shown += std::string(session[i]) + "\n";
    }
    RunResult r = run_vlxs({}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Piped lines are echoed after the prompt, so the output reads as the terminal would.
    std::size_t greeting = r.out.find('\n', r.out.find('\n') + 1);
    ASSERT_NE(greeting, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(greeting + 1), shown);
}

TEST(ManPage, RendersThroughMan) {
    std::string man = program("man");
    if (man.empty()) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    RunOptions options;
    // MANWIDTH fixes the rendering width at 80 columns so the output does not depend on the
    // terminal.
    options.env["MANWIDTH"] = "80";
    RunResult r = run_binary(man, {"-l", BUILD_DIR + "/vlx.1.gz"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("--number"), std::string::npos);
    EXPECT_NE(r.out.find("EXIT STATUS"), std::string::npos);
}

/// The completions bash offers for the words, the last one being completed.
std::vector<std::string> bash_complete(const std::vector<std::string>& words,
                                       const std::string& cwd = "",
                                       const std::string& comp_line = "") {
    // The script sources the bash completion, sets COMP_WORDS with each word in single quotes,
    // points COMP_CWORD at the last word, calls _vlx and prints COMPREPLY one entry per line.
    std::string script = "source '" + BASH_SCRIPT + "'; COMP_WORDS=(";
    for (const std::string& w : words) script += "'" + w + "' ";
    // words must not be empty: its last index is the word being completed.
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; ";
    if (!comp_line.empty()) {
        script +=
            "COMP_LINE='" + comp_line + "'; COMP_POINT=" + std::to_string(comp_line.size()) + "; ";
    }
    script += "_vlx; printf '%s\\n' \"${COMPREPLY[@]}\"";
    RunOptions options;
    options.cwd = cwd;
    RunResult r = run_binary(program("bash"), {"--norc", "--noprofile", "-c", script}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = lines_of(r.out);
    // printf with an empty COMPREPLY still prints one line feed, so empty lines are removed to
    // make "nothing offered" an empty list.
    lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
    return lines;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(BashCompletion, CompletesOptionsEncodingsPrefixesFilesAndFg) {
    TempDir dir;
    dir.write("notes.txt", "x");
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> expected;      // all of these are offered
        std::vector<std::string> not_expected;  // none of these
    };
    // "--nu" must not offer file names; "fg" is offered only as the first word after vlx.
    const Case cases[] = {
        {{"vlx", "--nu"}, {"--number"}, {"--nc", "notes.txt"}},
        {{"vlx", "enc=utf"}, {"enc=utf-8", "enc=utf-16", "enc=utf-32"}, {"enc=latin1"}},
        {{"vlx", "ENC:iso-8859-1"}, {"ENC:iso-8859-15"}, {}},
        {{"vlx", "no"}, {"notes.txt"}, {}},
        {{"vlx", "f"}, {"fg", "find="}, {}},
        {{"vlx", "-n", "f"}, {"find="}, {"fg"}},  // fg only as the first word
        {{"vlx", "ma"}, {"match="}, {}},
        {{"vlx", "tr"}, {"trunc="}, {}},
        {{"vlx", "rep"}, {"replace="}, {}},
    };
    for (const Case& c : cases) {
        // Each case completes inside a directory holding notes.txt, so file-name completion has a
        // known match.
        std::vector<std::string> offered = bash_complete(c.words, dir.path().string());
        std::string shown;
        for (const std::string& o : offered) shown += o + " ";
        for (const std::string& e : c.expected)
            EXPECT_TRUE(contains(offered, e)) << c.words.back() << ": " << shown;
        for (const std::string& e : c.not_expected)
            EXPECT_FALSE(contains(offered, e)) << c.words.back() << ": " << shown;
    }
    // With no working directory given, "--nu" completes to exactly one candidate.
    EXPECT_EQ(bash_complete({"vlx", "--nu"}), std::vector<std::string>{"--number"});
}

TEST(BashCompletion, OffersEveryOptionFormOfTheTable) {
    std::set<std::string> expected;
    for (const ArgConstant& row : all_args()) {
        if (row.arg_id < 0) continue;
        expected.insert(row.short_form);
        if (!row.long_form.empty()) expected.insert(row.long_form);
    }
    std::vector<std::string> offered = bash_complete({"vlx", "-"});
    // Comparing sets demands every form of the table and nothing else, while ignoring order and
    // duplicates.
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), expected);
}

TEST(BashCompletion, HandsBackOnlyThePartAfterAWordBreak) {
    // Typed "vlx enc=ut": bash splits the word at "=" and replaces only "ut".
    std::vector<std::string> offered = bash_complete({"vlx", "enc", "=", "ut"}, "", "vlx enc=ut");
    // The count of candidates is streamed to help tell an empty reply from a wrong one.
    EXPECT_TRUE(contains(offered, "utf-8")) << offered.size();
    EXPECT_FALSE(contains(offered, "enc=utf-8"));
}

TEST(ShellCompletion, ZshAcceptsTheScript) {
    std::string zsh = program("zsh");
    if (zsh.empty()) GTEST_SKIP() << "zsh is not installed; its completion script is not checked";
    // zsh -n only parses the script without running it.
    RunResult r = run_binary(zsh, {"-n", BUILD_DIR + "/completions/zsh/_vlx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(ShellCompletion, FishAcceptsTheScriptsAndCompletesWithThem) {
    std::string fish = program("fish");
    if (fish.empty())
        GTEST_SKIP() << "fish is not installed; its completion scripts are not checked";
    for (const char* script : {"vlx.fish", "vlxs.fish"}) {
        // fish -n checks both scripts for syntax only.
        RunResult r = run_binary(fish, {"-n", BUILD_DIR + "/completions/fish/" + script});
        EXPECT_EQ(r.status, 0) << script << r.err;
        EXPECT_EQ(r.err, "") << script;
    }
    std::string source = "source '" + BUILD_DIR + "/completions/fish/vlx.fish'; ";
    // complete -C prints each candidate followed by a tab and its description.
    RunResult options = run_binary(fish, {"--no-config", "-c", source + "complete -C 'vlx --nu'"});
    EXPECT_EQ(options.out, "--number\tnumber all output lines\n") << options.err;
    RunResult encodings =
        run_binary(fish, {"--no-config", "-c", source + "complete -C 'vlx enc=utf'"});
    EXPECT_NE(encodings.out.find("enc=utf-8\n"), std::string::npos)
        << encodings.out << encodings.err;
}

}  // namespace
}  // namespace velmora::test
