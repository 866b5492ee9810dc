/*
 * Tests how ArgParser sorts command-line words into options, queries, replacements, line ranges,
 * cuts, encodings, custom commands and paths. Most checks go through describe, which parses a word
 * list with get_arguments and then reads the parser's public fields, get_files and filter_urls
 * into one short string, so each case is a single expected line. Fixtures switch the working
 * directory, and HOME, to fresh temporary folders so relative names and ~ resolve against known
 * files. Further tests cover delete mode, values kept between parses and wildcard expansion.
 */
#include "argparser.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "const/argconstants.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// An empty bound prints as _, so the Slice {1, none, none} reads 1,_,_.
std::string bound_text(const Bound& b) { return b ? std::to_string(*b) : "_"; }

std::string slice_text(const Slice& s) {
    return bound_text(s[0]) + "," + bound_text(s[1]) + "," + bound_text(s[2]);
}

// Joins with commas and no trailing separator; an empty list gives an empty string.
std::string list_text(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

/// A compact, readable account of everything a parse produced; empty parts are left out.
std::string describe(ArgParser& p, const std::vector<std::string>& words, const std::string& root) {
    // A program name is put first, as in every call here, before the words under test.
    std::vector<std::string> argv{"vlx"};
    argv.insert(argv.end(), words.begin(), words.end());
    auto [args, unknown, echo] = p.get_arguments(argv);
    std::vector<std::string> parts;
    std::vector<std::string> arg_items;
    // Each argument's parameter is a plain word, a Slice from a cut or a ReplaceParam pair; any
    // other alternative makes std::get throw.
    for (const ArgPair& a : args) {
        if (const auto* w = std::get_if<std::string>(&a.param)) {
            arg_items.push_back(std::to_string(a.id) + ":" + *w);
        } else if (const auto* s = std::get_if<Slice>(&a.param)) {
            arg_items.push_back("cut(" + slice_text(*s) + ")");
        } else {
            const auto& r = std::get<ReplaceParam>(a.param);
            arg_items.push_back("replace(" + r.first + "|" + r.second + ")");
        }
    }
    if (!arg_items.empty()) parts.push_back("args=" + list_text(arg_items));
    if (!unknown.empty()) parts.push_back("unknown=" + list_text(unknown));
    // filter_urls(false) keeps URL-like names with the missing ones, so every name that is not an
    // existing path lands under missing.
    auto [missing, urls] = p.filter_urls(false);
    if (!missing.empty()) parts.push_back("missing=" + list_text(missing));
    // Echo text is shown when non-empty or when the exact word -E was given, so an empty echo
    // after a bare -E still appears as echo=''.
    if (!echo.empty() || std::find(words.begin(), words.end(), "-E") != words.end()) {
        parts.push_back("echo='" + echo + "'");
    }
    std::vector<std::string> queries;
    for (const Query& q : p.file_queries) {
        // Literal queries print their text and patterns their regex source; /i marks a query that
        // ignores case.
        std::string text = q.is_literal() ? "find:" + q.text() : "match:" + q.pattern().pattern();
        queries.push_back(text + (q.ignore_case ? "/i" : ""));
    }
    if (!queries.empty()) parts.push_back("queries=" + list_text(queries));
    if (!p.file_queries_replacement.empty()) {
        parts.push_back("repl=" + list_text(p.file_queries_replacement));
    }
    // The default Slice has no bounds and the default encoding is utf-8, so only changed values
    // are shown.
    if (p.file_truncate != Slice{}) parts.push_back("trunc=(" + slice_text(p.file_truncate) + ")");
    if (p.file_encoding != "utf-8") parts.push_back("enc=" + p.file_encoding);
    std::vector<std::string> files;
    for (std::string f : p.get_files(false)) {
        // Paths under the temp root are shown relative to it: root/a.txt becomes a.txt, while
        // other paths stay whole.
        if (f.compare(0, root.size() + 1, root + "/") == 0) f = f.substr(root.size() + 1);
        files.push_back(f);
    }
    std::sort(files.begin(), files.end());  // directory order is unsorted
    if (!files.empty()) parts.push_back("files=" + list_text(files));
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
}

/// Runs a test inside a fresh working directory.
class InTempDir : public ::testing::Test {
  protected:
    // The previous directory is saved before switching and restored in TearDown, so later tests
    // are unaffected.
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(old_cwd_); }
    std::string root() const { return dir_.path().string(); }

    test::TempDir dir_;
    fs::path old_cwd_;
};

using ArgParserRules = InTempDir;

TEST_F(ArgParserRules, ClassifiesEachWordByTheFirstRuleThatApplies) {
    dir_.write("a.txt", "a");
    dir_.write("b.txt", "b");
    dir_.write("a", "single letter");
    dir_.write("-x", "a file named like an option");
    dir_.write("sub/c.txt", "c");
    dir_.write("sub/.hidden", "h");
    // -loop and the -ping/-pong pair refer to themselves or to each other, to check that expansion
    // stops.
    CustomCommands commands = {
        {"-foo", {"-n", "-E", "hi"}}, {"-u", {"-e"}},  // custom commands come before the options...
        {"-loop", {"--nb", "-loop"}}, {"-ping", {"-pong", "-l"}},
        {"-pong", {"-ping", "-b"}},   {"num", {"--number"}},
    };
    // Each case pairs the words after the program name with describe's summary; the numbers in
    // args are option ids, so -l is 100 and -n and --number are 101, and an expanded custom
    // command shows the ids of the words it stands for.
    struct Case {
        // An all-uppercase query key such as FIND, F or M makes the query ignore case, while Find,
        // f and Match keep case; both = and : separate key and value.
        std::vector<std::string> words;
        // Worked readings: a replacement attaches to every query given since the previous
        // replacement, so f=a f=b R=X gives X,X and a later replace=Y with no new query is
        // dropped; a later range keeps an earlier step it does not give, so TRUNC:1:5:2 then t=2:3
        // gives (2,3,2); a custom command met again inside its own expansion is reported as
        // unknown, as -loop and -ping show.
        std::string expected;
    } cases[] = {
        // options and combined short options
        {{"--number", "-l", "--number"}, "args=101:--number,100:-l,101:--number"},
        {{"-u"}, "args=200:-e"},
        {{"-ue"}, "args=200:-e,200:-e"},  // ...also inside combined words
        {{"-ne"}, "args=101:-n,200:-e"},
        {{"-nz"}, "args=101:-n unknown=-z"},
        {{"-nEabc", "d"}, "args=101:-n,400:-E echo='abc d'"},
        {{"-lEabc", "d"}, "args=100:-l,400:-E echo='abc d'"},
        {{"-lE"}, "args=100:-l,400:-E"},
        {{"-E", "-l", "f=a", "t=1:2"}, "args=400:-E echo='-l f=a t=1:2'"},
        {{"-"}, "args=401:-"},
        // the end of the options: every later word is a path or a missing file's name
        {{"--"}, ""},
        {{"--", "-n", "f=a", "--", "--echo", "x"}, "missing=-n,f=a,--,--echo,x"},
        {{"-n", "--", "-x", "*.txt", "enc=x"}, "args=101:-n missing=enc=x files=-x,a.txt,b.txt"},
        {{"---x"}, "unknown=---x"},
        {{"-y"}, "unknown=-y"},
        {{"-é"}, "unknown=-é"},
        {{"--vis[bzh]"}, "unknown=--vis[bzh]"},
        {{"fg"}, "missing=fg"},
        // queries
        {{"FIND=abc"}, "queries=find:abc/i"},
        {{"Find=abc"}, "queries=find:abc"},
        {{"F:abc", "f:abc"}, "queries=find:abc/i,find:abc"},
        {{"find="}, "queries=find:"},
        {{"f=a\\tb"}, "queries=find:a\tb"},
        {{"f=a\\"}, "queries=find:a\\"},  // undecodable: stays as typed
        {{"m="}, "missing=m="},
        {{"match=a.c", "M:x", "Match=y"}, "queries=match:a.c,match:x/i,match:y"},
        {{"m=\\d+"}, "queries=match:\\d+"},  // patterns are never escape-decoded
        {{"f=a\nb"}, "missing=f=a\nb"},      // "." does not cross a line feed
        // replacements
        {{"f=a", "r=X", "f=b"}, "queries=find:a,find:b repl=X"},
        {{"f=a", "f=b", "R=X", "replace=Y"}, "queries=find:a,find:b repl=X,X"},
        {{"r=X"}, ""},
        {{"f=a", "r=\\x41"}, "queries=find:a repl=A"},
        // line ranges
        {{"t=(1+2)*2:"}, "trunc=(6,_,_)"},
        {{"trunc=-3:"}, "trunc=(-3,_,_)"},
        {{"TRUNC:1:5:2", "t=2:3"}, "trunc=(2,3,2)"},
        {{"t=1:5:2", "t=08:"}, "trunc=(_,_,2)"},
        {{"t=1:2:3:4"}, "missing=t=1:2:3:4"},
        {{"t=a:b"}, "missing=t=a:b"},
        // cuts and bracket replacements
        {{"[1:3]", "[1:3]"}, "args=cut(1,3,_),cut(1,3,_)"},
        {{"[::-1]"}, "args=cut(_,_,-1)"},
        {{"[2**70:-(1):08]"}, "args=cut(4611686018427387904,-1,_)"},
        {{"[a\\,b,c]"}, "args=replace(a,b|c)"},
        {{"[a\\\\,b]"}, "args=replace(a\\|b)"},
        {{"[a,b,c]"}, "args=replace(a|b,c)"},
        {{"[,]"}, "args=replace(|)"},
        {{"[\\x41,\\t]"}, "args=replace(A|\t)"},
        {{"[\\,,\\x4]"}, "args=replace(,|\\x4)"},        // the second group fails alone
        {{"[\\x4,\\x41]"}, "args=replace(\\x4|\\x41)"},  // a failing first group stops both
        {{"[a:b]"}, "files=a"},                          // neither cut nor replacement: a pattern
        // encodings
        {{"enc=latin-1"}, "enc=latin-1"},
        {{"ENC:cp1252", "enc:utf-16"}, "enc=utf-16"},
        {{"enc="}, "missing=enc="},
        // custom commands
        {{"-foo", "x", "y"}, "args=101:-n,400:-E echo='hi x y'"},
        {{"-loop"}, "args=603:--nb unknown=-loop"},
        {{"-ping"}, "args=300:-b,100:-l unknown=-ping"},
        {{"num"}, "args=101:--number"},
        // paths
        {{"-x"}, "files=-x"},
        {{"a.txt", "missing.txt", "a.txt"}, "missing=missing.txt files=a.txt,a.txt"},
        {{"sub"}, "files=sub/c.txt"},
        {{"sub/.hidden"}, "files=sub/.hidden"},
        {{"./sub/../a.txt"}, "files=a.txt"},
        {{"*.txt"}, "files=a.txt,b.txt"},
        {{"nothing*"}, ""},
        {{""}, "missing="},
    };
    // A fresh parser per case keeps queries and ranges from earlier cases out of the result; the
    // bracketed words in the failure message show each word's exact bounds, empty ones included.
    for (const Case& c : cases) {
        ArgParser parser("utf-8", true, true, true, commands);
        std::string words;
        for (const std::string& w : c.words) words += "[" + w + "] ";
        EXPECT_EQ(describe(parser, c.words, root()), c.expected) << words;
    }
}

TEST_F(ArgParserRules, MatchQueriesCompileWithDotAllAndTheCaseFlag) {
    ArgParser parser;
    parser.gen_arguments({"vlx", "m=a.b", "M=x"});
    ASSERT_EQ(parser.file_queries.size(), 2u);
    // DOTALL is set even without a case flag, so . matches the line feed in a\nb.
    const Regex& sensitive = parser.file_queries[0].pattern();
    EXPECT_EQ(sensitive.flags(), Regex::DOTALL);
    Regex::Match m;
    EXPECT_TRUE(sensitive.search("a\nb", 0, m));
    // The M key adds IGNORECASE, so the pattern x finds the uppercase X.
    EXPECT_EQ(parser.file_queries[1].pattern().flags(), Regex::DOTALL | Regex::IGNORECASE);
    EXPECT_TRUE(parser.file_queries[1].pattern().search("X", 0, m));
}

TEST_F(ArgParserRules, InvalidMatchPatternFailsTheRun) {
    ArgParser parser;
    // An unbalanced pattern throws RegexError from gen_arguments itself, not later when searching.
    EXPECT_THROW(parser.gen_arguments({"vlx", "m=("}), RegexError);
}

TEST_F(ArgParserRules, EscapeDecodingFollowsTheFlags) {
    // With all three flags off every backslash stays as typed in queries, replacements, cuts and
    // echo text.
    ArgParser off("utf-8", false, false, false);
    EXPECT_EQ(describe(off, {"f=a\\tb", "r=\\x41", "[\\x41,b]", "-E", "c\\td"}, root()),
              "args=replace(\\x41|b),400:-E echo='c\\td' queries=find:a\\tb repl=\\x41");
    // With the defaults \t becomes a tab and the two \x bytes decode as UTF-8 to one character,
    // while \q stays as typed.
    ArgParser on;
    EXPECT_EQ(describe(on, {"-E", "c\\td", "\\xc3\\xa4", "\\q"}, root()),
              "args=400:-E echo='c\td ä \\q'");
    ArgParser bad;
    // A trailing backslash cannot be decoded, so the echo text keeps it as typed rather than
    // failing.
    EXPECT_EQ(describe(bad, {"-E", "ends\\"}, root()), "args=400:-E echo='ends\\'");
}

TEST_F(ArgParserRules, EchoWithAnUnknownEncodingFailsAtFirstUse) {
    ArgParser parser;
    // The encoding name is only stored at parse time; get_arguments needs it to decode the -E
    // text, which is where the unknown name throws VelmoraError.
    EXPECT_NO_THROW(parser.gen_arguments({"vlx", "enc=no-such-codec"}));
    EXPECT_EQ(parser.file_encoding, "no-such-codec");
    EXPECT_THROW(parser.get_arguments({"vlx", "enc=no-such-codec", "-E", "x"}), VelmoraError);
}

TEST_F(ArgParserRules, PublicValuesCarryOverUntilReset) {
    ArgParser parser("latin-1");
    // A second parse adds to the queries and keeps the replacement, range and encoding set by the
    // first.
    parser.gen_arguments({"vlx", "f=a", "r=b", "t=1:2", "enc=utf-8", "-n"});
    parser.gen_arguments({"vlx", "f=c"});
    EXPECT_TRUE(parser.get_args().empty());  // the private lists start afresh
    EXPECT_EQ(parser.file_queries.size(), 2u);
    EXPECT_EQ(parser.file_queries_replacement, std::vector<std::string>{"b"});
    EXPECT_EQ(parser.file_truncate, (Slice{1, 2, std::nullopt}));
    EXPECT_EQ(parser.file_encoding, "utf-8");
    // reset_values restores the defaults, including the constructor's encoding latin-1 rather than
    // the utf-8 set by enc=.
    parser.reset_values();
    EXPECT_TRUE(parser.file_queries.empty());
    EXPECT_TRUE(parser.file_queries_replacement.empty());
    EXPECT_EQ(parser.file_truncate, Slice{});
    EXPECT_EQ(parser.file_encoding, "latin-1");
}

// ---------------------------------------------------------------------------------------------
// Delete mode ("!del" in the REPL)

struct DeleteCase {
    // Words parsed normally first.
    std::vector<std::string> added;
    // Words then parsed in delete mode, which removes matching queries and replacements.
    std::vector<std::string> deleted;
    // describe's summary after both parses.
    std::string expected;
};

TEST_F(ArgParserRules, DeleteModeRemovesQueriesAndReplacements) {
    DeleteCase cases[] = {
        // the query's replacement goes with it
        {{"f=a", "f=b", "r=X"}, {"f=a"}, "queries=find:b repl=X"},
        {{"f=a", "r=X", "f=b"}, {"f=a"}, "queries=find:b"},
        // the last equal query is removed
        {{"f=a", "f=a", "f=b", "r=X"}, {"f=a"}, "queries=find:a,find:b repl=X,X"},
        {{"f=a", "F=a"}, {"f=a"}, "queries=find:a/i"},
        {{"m=x", "M=x", "f=x"}, {"m=x"}, "queries=match:x/i,find:x"},
        {{"f=a"}, {"f=zzz", "m=zzz"}, "queries=find:a"},
        // replacements: a run that ends the list is cut off...
        {{"f=1", "r=X", "f=2", "r=Z"}, {"r=Z"}, "queries=find:1,find:2 repl=X"},
        // ...otherwise it takes the value that follows it
        {{"f=1", "r=X", "f=2", "r=Y", "f=3", "r=X", "f=4", "r=Z"},
         {"r=X"},
         "queries=find:1,find:2,find:3,find:4 repl=Z,Z,Z,Z"},
        {{"f=1", "r=X"}, {"r=nothing"}, "queries=find:1 repl=X"},
        // range and encoding words act as usual
        {{"t=1:2"}, {"t=3:4"}, "trunc=(3,4,_)"},
    };
    for (const DeleteCase& c : cases) {
        ArgParser parser;
        // Both lists get the program name first, as gen_arguments receives a full argv.
        std::vector<std::string> add{"vlx"}, del{"vlx"};
        add.insert(add.end(), c.added.begin(), c.added.end());
        del.insert(del.end(), c.deleted.begin(), c.deleted.end());
        parser.gen_arguments(add);
        // The true switches on delete mode; the queries from the first call are still held, since
        // public values carry over between parses.
        parser.gen_arguments(del, true);
        EXPECT_EQ(describe(parser, {}, root()), c.expected)
            << c.added.front() << " ... " << c.deleted.front();
    }
}

TEST_F(ArgParserRules, DeleteModeStillClassifiesOptions) {
    // The custom command -cmd expands to -l and f=a: -l is still recorded as an option, while f=a
    // deletes the query a and leaves only b.
    ArgParser parser("utf-8", true, true, true, {{"-cmd", {"-l", "f=a"}}});
    parser.gen_arguments({"vlx", "f=a", "f=b"});
    parser.gen_arguments({"vlx", "-n", "-cmd", "[1:2]"}, true);
    ArgList expected{{ARGS_NUMBER, std::string("-n")},
                     {ARGS_LLENGTH, std::string("-l")},
                     {ARGS_CUT, Slice{1, 2, std::nullopt}}};
    // get_args holds only this call's options, in order, with the cut's Slice {1, 2, none}.
    EXPECT_EQ(parser.get_args(), expected);
    ASSERT_EQ(parser.file_queries.size(), 1u);
    EXPECT_EQ(parser.file_queries[0].text(), "b");
}

// ---------------------------------------------------------------------------------------------
// Home directory

class HomeDirectory : public InTempDir {
  protected:
    // The old HOME is kept in an optional so an unset variable can be told apart from an empty one
    // and restored as unset.
    void SetUp() override {
        InTempDir::SetUp();
        const char* home = std::getenv("HOME");
        if (home != nullptr) saved_home_ = home;
        ::setenv("HOME", home_.path().c_str(), 1);
        home_.write("notes.txt", "n");
    }
    // HOME is put back before the base class restores the working directory.
    void TearDown() override {
        if (saved_home_) {
            ::setenv("HOME", saved_home_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        InTempDir::TearDown();
    }
    std::string home_file(const std::string& name) { return (home_.path() / name).string(); }

    test::TempDir home_;
    std::optional<std::string> saved_home_;
};

TEST_F(HomeDirectory, TildeExpandsUnlessTheWorkingDirectoryHasATildeEntry) {
    ArgParser parser;
    // ~/ expands to HOME whether or not the file exists, so none.txt is reported as missing with
    // the full home path; ~user/x is left as typed.
    parser.gen_arguments({"vlx", "~/notes.txt", "~/none.txt", "~user/x"});
    EXPECT_EQ(parser.get_files(false), std::vector<std::string>{home_file("notes.txt")});
    EXPECT_EQ(parser.filter_urls(false).first,
              (std::vector<std::string>{home_file("none.txt"), "~user/x"}));
}

TEST_F(HomeDirectory, ATildeFileWinsOnlyForTheBareWord) {
    dir_.write("~", "a file named tilde");
    ArgParser parser;
    parser.gen_arguments({"vlx", "~", "~/notes.txt"});
    EXPECT_EQ(parser.get_files(false),
              (std::vector<std::string>{root() + "/~", home_file("notes.txt")}));
}

TEST_F(HomeDirectory, ATildeDirectoryDisablesTheExpansion) {
    // A ~ folder in the working directory makes ~/ a relative path into it, so ~/notes.txt is not
    // found there and stays missing as typed.
    dir_.write("~/a", "inside the tilde folder");
    ArgParser parser;
    parser.gen_arguments({"vlx", "~/a", "~/notes.txt"});
    EXPECT_EQ(parser.get_files(false), std::vector<std::string>{root() + "/~/a"});
    EXPECT_EQ(parser.filter_urls(false).first, std::vector<std::string>{"~/notes.txt"});
}

// ---------------------------------------------------------------------------------------------
// File expansion

using FileExpansion = InTempDir;

// Compares as sets since expansion keeps directory order, which is not sorted.
std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

TEST_F(FileExpansion, PatternsDirectoriesAndDotfiles) {
    dir_.write("a.txt", "");
    dir_.write("b.txt", "");
    dir_.write("ab.md", "");
    dir_.write(".hidden.txt", "");
    dir_.write("sub/c.txt", "");
    dir_.write("sub/.d.txt", "");
    dir_.write("sub/deep/e.txt", "");
    dir_.write(".hdir/f.txt", "");
    std::string r = root() + "/";
    struct Case {
        std::string word;
        bool dot_files;
        std::set<std::string> files;
        // What get_dirs reports: folders named by the word or reached while walking it.
        std::set<std::string> dirs;
    } cases[] = {
        {"*.txt", false, {r + "a.txt", r + "b.txt"}, {}},
        {"*.txt", true, {r + "a.txt", r + "b.txt", r + ".hidden.txt"}, {}},
        {".*", false, {}, {}},  // hits named with a dot need --dot, even for ".*"
        {".*", true, {r + ".hidden.txt"}, {r + ".hdir"}},
        {"?.txt", false, {r + "a.txt", r + "b.txt"}, {}},
        {"[!a].txt", false, {r + "b.txt"}, {}},
        {"[a-b]*", false, {r + "a.txt", r + "b.txt", r + "ab.md"}, {}},
        {"*", false, {r + "a.txt", r + "b.txt", r + "ab.md"}, {r + "sub"}},
        {"*/*.txt", false, {r + "sub/c.txt"}, {}},
        {"*/*.txt", true, {r + "sub/c.txt", r + "sub/.d.txt", r + ".hdir/f.txt"}, {}},
        {"**/*.txt", false, {r + "a.txt", r + "b.txt", r + "sub/c.txt", r + "sub/deep/e.txt"}, {}},
        {"**/*.txt",
         true,
         {r + "a.txt", r + "b.txt", r + ".hidden.txt", r + "sub/c.txt", r + "sub/.d.txt",
          r + "sub/deep/e.txt", r + ".hdir/f.txt"},
         {}},
        {"sub/**", false, {r + "sub/c.txt", r + "sub/deep/e.txt"}, {r + "sub", r + "sub/deep"}},
        {"sub", false, {r + "sub/c.txt"}, {r + "sub", r + "sub/deep"}},
        {"sub", true, {r + "sub/c.txt", r + "sub/.d.txt"}, {r + "sub", r + "sub/deep"}},
        {r + "s?b/c.*", false, {r + "sub/c.txt"}, {}},
    };
    // A dot-named entry is matched only when dot_files is true, even by .*; the word sub yields
    // only the files directly inside it, sub/c.txt but not sub/deep/e.txt, while get_dirs lists
    // both sub and sub/deep; * reports sub only as a folder.
    for (const Case& c : cases) {
        ArgParser parser;
        parser.gen_arguments({"vlx", c.word});
        EXPECT_EQ(as_set(parser.get_files(c.dot_files)), c.files) << c.word << " " << c.dot_files;
        EXPECT_EQ(as_set(parser.get_dirs()), c.dirs) << c.word << " " << c.dot_files;
    }
}

TEST_F(FileExpansion, HitsComeInDirectoryOrderAndRepeatsStay) {
    // Written in scrambled order so directory order, read back below, can differ from sorted
    // order.
    for (const char* name : {"m.txt", "c.txt", "x.txt", "a.txt", "q.txt"}) dir_.write(name, "");
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        listed.push_back(entry.path().string());
    ArgParser parser;
    parser.gen_arguments({"vlx", "*.txt"});
    // A pattern's hits come in the order directory_iterator gives, not sorted.
    EXPECT_EQ(parser.get_files(false), listed);
    // Repeats are kept: a.txt, the five *.txt hits and a.txt again give 7 names with a.txt three
    // times.
    parser.gen_arguments({"vlx", "a.txt", "*.txt", "a.txt"});
    std::vector<std::string> files = parser.get_files(false);
    EXPECT_EQ(files.size(), 7u);
    EXPECT_EQ(std::count(files.begin(), files.end(), root() + "/a.txt"), 3);
}

TEST_F(FileExpansion, SymbolicLinksKeepTheirOwnNameWhenTheStemDiffers) {
    dir_.write("real.txt", "");
    dir_.write("other/same.txt", "");
    // alias.txt points to real.txt, a different stem, and keeps its own name; same.txt points to
    // other/same.txt with the same stem and is reported by the target's path.
    fs::create_symlink("real.txt", dir_.path() / "alias.txt");
    fs::create_symlink("other/same.txt", dir_.path() / "same.txt");
    ArgParser parser;
    parser.gen_arguments({"vlx", "alias.txt", "same.txt"});
    EXPECT_EQ(parser.get_files(false),
              (std::vector<std::string>{root() + "/alias.txt", root() + "/other/same.txt"}));
}

TEST_F(FileExpansion, RecursivePatternsSurviveLinkCyclesAndUnreadableFolders) {
    dir_.write("top/a.txt", "");
    // up and self form link cycles and locked has no permissions; the recursive walk must still
    // end and must not throw.
    fs::create_symlink("..", dir_.path() / "top" / "up");
    fs::create_symlink(".", dir_.path() / "self");
    dir_.write("locked/secret.txt", "");
    fs::permissions(dir_.path() / "locked", fs::perms::none);
    ArgParser parser;
    parser.gen_arguments({"vlx", "**/*.txt", "locked"});
    std::vector<std::string> files = parser.get_files(false);
    EXPECT_GE(std::count(files.begin(), files.end(), root() + "/top/a.txt"), 1);
    // The bound of 50 allows a.txt to appear more than once through the links but catches a walk
    // that goes round the cycles many times.
    EXPECT_LT(files.size(), 50u);
}

TEST_F(FileExpansion, ParentAndCurrentDirectoryWordsNameTheRightFolders) {
    dir_.write("inner/x.txt", "");
    dir_.write("y.txt", "");
    // From inner, .. is the temp root and . is inner itself.
    fs::current_path(dir_.path() / "inner");
    ArgParser parser;
    parser.gen_arguments({"vlx", "..", "."});
    std::vector<std::string> dirs;
    std::vector<std::string> files = parser.get_files(false);
    // The folder named by .. comes first in get_dirs and is given as the root itself, not as
    // root/inner/...
    EXPECT_EQ(parser.get_dirs().front(), root());
    EXPECT_TRUE(std::count(files.begin(), files.end(), root() + "/y.txt"));
    EXPECT_TRUE(std::count(files.begin(), files.end(), root() + "/inner/x.txt"));
}

TEST_F(FileExpansion, UrlsAreSplitFromMissingNamesOnlyOnRequest) {
    ArgParser parser;
    // With true, example.com and the http address are split off as URLs while notes and a b.org
    // stay names; with false, all four stay names and no URLs are returned.
    parser.gen_arguments({"vlx", "example.com", "notes", "http://localhost:8000/x?y=1", "a b.org"});
    auto [names, urls] = parser.filter_urls(true);
    EXPECT_EQ(names, (std::vector<std::string>{"notes", "a b.org"}));
    EXPECT_EQ(urls, (std::vector<std::string>{"example.com", "http://localhost:8000/x?y=1"}));
    auto [all, none] = parser.filter_urls(false);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace velmora
