/*
 * Tests how file content is printed: print_file with grep and context lines, inverse selection,
 * Found and Matched message lines that wait for Enter, colors, grep-only output, replacements,
 * regex failures, the peek separator and the pager buffer. print_raw_view_lines and OutputStream
 * follow. make_context turns a PrintCase into an AppContext, and print() runs print_file inside
 * capture(), which points descriptors 1 and 2 at temporary files. Meanwhile a WaitCounter swaps
 * the wait hook for a counter. The last test pushes file bytes through a pipe drained by a second
 * thread.
 */
#include "processor/printing/output.hpp"
#include "processor/printing/query_printer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "const/argconstants.hpp"
#include "service/io/output.hpp"
#include "temp_dir.hpp"

// The case tables leave trailing fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmora {
namespace {

// The expected strings are built from these. FOUND pairs with RFOUND around hits of plain queries,
// MATCHED with RMATCHED around hits of patterns.
const std::string FOUND = "\x1b[31m";
const std::string RFOUND = "\x1b[39m";
const std::string MATCHED = "\x1b[46m";
const std::string RMATCHED = "\x1b[49m";
const std::string BLUE = "\x1b[34m";
const std::string RESET = "\x1b[0m";

// Runs `body` with standard output and standard error sent to files and returns what was
// written to them (the buffered writer is flushed before the streams are restored).
struct Captured {
    std::string out;
    std::string err;
};

template <typename Body>
Captured capture(Body&& body) {
    test::TempDir dir;
    std::string out_path = dir.file("out");
    std::string err_path = dir.file("err");
    // Pending output is flushed before redirecting, so nothing written earlier lands in the
    // captured files.
    out().flush();
    std::fflush(stdout);
    int saved_out = ::dup(1);
    int saved_err = ::dup(2);
    int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    auto restore = [&] {
        out().flush();
        ::dup2(saved_out, 1);
        ::dup2(saved_err, 2);
        ::close(saved_out);
        ::close(saved_err);
        ::close(out_fd);
        ::close(err_fd);
    };
    // A throwing body still gets the streams restored before the exception goes on, so a failing
    // print_file (see ReplacesBeforeFinding) leaves standard output in place.
    try {
        body();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return {dir.read("out"), dir.read("err")};
}

struct Query_ {
    std::string text;
    bool is_pattern = false;
};

// Cases fill these fields in order. excluded becomes print_file's third argument, and a non-empty
// prefixes list replaces the content's prefixes, one per line.
struct PrintCase {
    std::vector<std::string> lines;
    std::vector<Query_> queries;
    std::vector<std::string> replacements;
    ArgList args;
    long long context_lines = 0;
    long long excluded = 0;
    bool colors = false;
    std::vector<std::string> prefixes;  // empty: no prefixes
};

std::unique_ptr<AppContext> make_context(const PrintCase& r) {
    // The static directory lives for the whole run, and VELMORA_CONFIG_DIR points at it before any
    // AppContext is built.
    static test::TempDir config_dir;
    ::setenv("VELMORA_CONFIG_DIR", config_dir.path().c_str(), 1);
    auto ctx = std::make_unique<AppContext>();
    ctx->color_dic = r.colors ? ColorDic::defaults() : ColorDic::empty();
    ctx->arg_parser = std::make_unique<ArgParser>();
    for (const Query_& q : r.queries) {
        if (q.is_pattern) {
            ctx->arg_parser->file_queries.push_back(
                Query{std::make_shared<const Regex>(q.text, Regex::DOTALL), false});
        } else {
            ctx->arg_parser->file_queries.push_back(Query{q.text, false});
        }
    }
    ctx->arg_parser->file_queries_replacement = r.replacements;
    ctx->u_args.set_args(r.args);
    ctx->const_dic[DKW::GREP_CONTEXT_LINES] = r.context_lines;
    ctx->content = ContentBuffer::from_lines(r.lines);
    if (!r.prefixes.empty()) ctx->content.prefixes = r.prefixes;
    return ctx;
}

// Counts the waits for Enter instead of reading the terminal.
struct WaitCounter {
    // The constructor saves the global hook and installs the counter, and the destructor puts the
    // saved hook back, so waits count only while the object lives.
    int waits = 0;
    std::function<void()> saved;
    WaitCounter() : saved(wait_for_enter_hook()) {
        wait_for_enter_hook() = [this] { ++waits; };
    }
    ~WaitCounter() { wait_for_enter_hook() = saved; }
};

struct Result {
    std::string out;
    std::string err;
    bool found;
    int waits;
};

// The WaitCounter exists before the capture starts, so every wait inside print_file is counted. A
// null buffer sends the lines to standard output.
Result print(const PrintCase& r) {
    auto ctx = make_context(r);
    WaitCounter waits;
    bool found = false;
    Captured c = capture([&] { found = print_file(*ctx, nullptr, r.excluded); });
    return {c.out, c.err, found, waits.waits};
}

// Rows are 1-based and named "rowN", with " HIT" appended to those listed: numbered(4, {2}) gives
// row1, row2 HIT, row3, row4.
std::vector<std::string> numbered(int n, const std::vector<int>& hit_rows,
                                  const std::string& hit = "HIT") {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
        bool is_hit = std::find(hit_rows.begin(), hit_rows.end(), i) != hit_rows.end();
        lines.push_back("row" + std::to_string(i) + (is_hit ? " " + hit : ""));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

const ArgPair GREP{ARGS_GREP, std::string("-g")};
const ArgPair GREP_ONLY{ARGS_GREP_ONLY, std::string("-G")};
const ArgPair NOKEYWORD{ARGS_NOKEYWORD, std::string("--nk")};
const ArgPair NOBREAK{ARGS_NOBREAK, std::string("--nb")};
const ArgPair NOCOLOR{ARGS_NOCOL, std::string("--nc")};
const ArgPair PEEK{ARGS_PEEK, std::string("-p")};
const ArgPair MORE{ARGS_MORE, std::string("-M")};

// Context 1 around hits 5 and 9 gives rows 4–6 and 8–10. With context 2, the ranges 1–5 and 3–7 of
// hits 3 and 5 merge into 1–7 with no row repeated. Grep mode prints no message lines and never
// waits.
TEST(PrintFile, GrepFiltersWithContextLines) {
    struct Case {
        const char* name;
        PrintCase run;
        std::vector<std::string> expected;
        bool found;
    } cases[] = {
        {"context 1",
         {numbered(12, {5, 9}), {{"HIT"}}, {}, {GREP}, 1},
         {"row4", "row5 HIT", "row6", "row8", "row9 HIT", "row10"},
         true},
        {"context 0",
         {numbered(12, {5, 9}), {{"HIT"}}, {}, {GREP}, 0},
         {"row5 HIT", "row9 HIT"},
         true},
        {"context 2 overlapping",
         {numbered(8, {3, 5}), {{"HIT"}}, {}, {GREP}, 2},
         {"row1", "row2", "row3 HIT", "row4", "row5 HIT", "row6", "row7"},
         true},
        {"nothing found", {numbered(4, {}), {{"HIT"}}, {}, {GREP}, 1}, {}, false},
        // --nk alone prints exactly the rows without hits.
        {"inverse",
         {numbered(5, {2, 4}), {{"HIT"}}, {}, {NOKEYWORD}},
         {"row1", "row3", "row5"},
         true},
        // --nk with -g prints only context lines.
        {"inverse grep",
         {numbered(6, {3}), {{"HIT"}}, {}, {GREP, NOKEYWORD}, 1},
         {"row2", "row4"},
         true},
        // -g without any query: nothing has hits.
        {"grep alone", {numbered(3, {}), {}, {}, {GREP}}, {}, false},
    };
    for (const Case& c : cases) {
        Result r = print(c.run);
        EXPECT_EQ(r.out, joined(c.expected)) << c.name;
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(r.waits, 0) << c.name;
    }
}

// A hit row is followed by a Found line listing each hit as 'query' start-end, with the end
// exclusive ('x' at 2-3 in "a x b"). Each of the two hit rows costs one wait; --nb drops both the
// lines and the waits.
TEST(PrintFile, MessagesAndWaitsBelowRowsWithHits) {
    PrintCase run{{"a x b", "none", "x x"}, {{"x"}}};
    Result r = print(run);
    EXPECT_EQ(r.out,
              "a x b\n"
              "---------- Found:   ('x' 2-3) ----------\n"
              "none\n"
              "x x\n"
              "---------- Found:   ('x' 0-1) ('x' 2-3) ----------\n");
    EXPECT_EQ(r.waits, 2);
    EXPECT_TRUE(r.found);

    run.args = {NOBREAK};
    r = print(run);
    EXPECT_EQ(r.out, "a x b\nnone\nx x\n");
    EXPECT_EQ(r.waits, 0);

    // Found and matched messages, positions in characters of the plain line.
    PrintCase both{{"\xc3\xa9"
                    "ab12"},
                   {{"ab"}, {"[0-9]+", true}}};
    // The two-byte UTF-8 sequence counts as one character, so 'ab' spans 1-3 and the digits 3-5. A
    // row with both kinds of hit still waits only once.
    r = print(both);
    EXPECT_EQ(r.out,
              "\xc3\xa9"
              "ab12\n"
              "---------- Found:   ('ab' 1-3) ----------\n"
              "---------- Matched: ('[0-9]+' 3-5) ----------\n");
    EXPECT_EQ(r.waits, 1);
}

// Each kind of hit takes its own color pair. Each message line is colored as a whole and ends in
// RESET.
TEST(PrintFile, MessagesCarryTheirColors) {
    PrintCase run{{"xy"}, {{"x"}, {"y", true}}, {}, {}, 0, 0, true};
    Result r = print(run);
    EXPECT_EQ(r.out, FOUND + "x" + RFOUND + MATCHED + "y" + RMATCHED + "\n" +
                         "\x1b[35m---------- Found:   ('x' 0-1) ----------" + RESET + "\n" +
                         "\x1b[96m---------- Matched: ('y' 1-2) ----------" + RESET + "\n");
}

// A row with hits prints its prefix, then the hits alone in order of position, joined by ",". The
// hitless "none" row and its prefix P2 are left out.
TEST(PrintFile, GrepOnlyShowsTheHitsJoined) {
    PrintCase run{
        {"ab12ab", "none", "zz9"}, {{"ab"}, {"[0-9]+", true}}, {}, {GREP_ONLY}, 0, 0, true,
        {"P1 ", "P2 ", "P3 "}};
    Result r = print(run);
    EXPECT_EQ(r.out, "P1 " + FOUND + "ab" + RFOUND + "," + MATCHED + "12" + RMATCHED + "," + FOUND +
                         "ab" + RFOUND + "\n" + "P3 " + MATCHED + "9" + RMATCHED + "\n");
    EXPECT_EQ(r.waits, 0);

    // Found entries come before matched ones at the same start; the separator is a setting.
    auto ctx = make_context({{"abc"}, {{"ab"}, {"a", true}}, {}, {GREP_ONLY}});
    // Setting the separator in const_dic replaces the "," seen above.
    ctx->const_dic[DKW::GREP_QUERY_SEPARATOR] = std::string(" | ");
    Captured c = capture([&] { print_file(*ctx, nullptr, 0); });
    EXPECT_EQ(c.out, "ab | a\n");
}

// After RFOUND the line's own BLUE is emitted again, so "d" keeps it. --nc turns highlighting off
// but leaves the line's escapes.
TEST(PrintFile, HighlightKeepsTheLineColors) {
    struct Case {
        std::string line;
        ArgList args;
        std::string expected;
    } cases[] = {
        {BLUE + "abcd" + RESET, {NOBREAK}, BLUE + "a" + FOUND + "bc" + RFOUND + BLUE + "d" + RESET},
        {BLUE + "abcd" + RESET,
         {NOBREAK, NOCOLOR},
         BLUE + "abcd" + RESET},  // --nocolor: no highlight
        {"xbcx", {NOBREAK}, "x" + FOUND + "bc" + RFOUND + "x"},
    };
    for (const Case& c : cases) {
        Result r = print({{c.line}, {{"bc"}}, {}, c.args, 0, 0, true});
        EXPECT_EQ(r.out, c.expected + "\n") << c.line;
    }
}

TEST(PrintFile, ReplacesBeforeFinding) {
    // f=a r=X f=b: "a" is replaced, "b" highlighted; positions are those after the replacement.
    Result r = print({{"aab"}, {{"a"}, {"b"}}, {"XYZ"}});
    // The two replaced "a" become six characters, so "b" sits at 6-7.
    EXPECT_EQ(r.out, "XYZXYZb\n---------- Found:   ('b' 6-7) ----------\n");
    // Only replacements: every row is printed replaced, nothing counts as found.
    r = print({{"a-a", "b"}, {{"a"}}, {"o"}});
    EXPECT_EQ(r.out, "o-o\nb\n");
    EXPECT_FALSE(r.found);
    // A faulty template ends the run.
    auto ctx = make_context({{"a"}, {{"(a)", true}}, {"\\2"}});
    EXPECT_THROW(capture([&] { print_file(*ctx, nullptr, 0); }), VelmoraError);
}

// The alternation can split the run of a's in exponentially many ways before the final b makes $
// fail. The line still prints unhighlighted, the error names the pattern on standard error, and
// the row does not count as found.
TEST(PrintFile, BacktrackingLimitIsReportedForTheLine) {
    const std::string line = std::string(100, 'a') + "b";
    Result r = print({{"ok", line}, {{"(a|aa)+$", true}}, {}, {NOBREAK}});
    EXPECT_EQ(r.out, "ok\n" + line + "\n");
    EXPECT_NE(r.err.find("re.error: pattern '(a|aa)+$' needs too much backtracking"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(r.found);
}

TEST(PrintFile, PeekSeparatorBetweenTheHalves) {
    // A 20-line file with peek_size 5: rows 1-5 and 16-20 remain, 10 were excluded.
    std::vector<std::string> lines;
    for (int i : {1, 2, 3, 4, 5, 16, 17, 18, 19, 20}) lines.push_back("l" + std::to_string(i));
    const std::string first = "l1\nl2\nl3\nl4\nl5\n";
    const std::string second = "l16\nl17\nl18\nl19\nl20\n";
    const std::string separator = "           :\n          (10)\n           :\n";
    struct Case {
        const char* name;
        PrintCase run;
        std::string expected;
    } cases[] = {
        {"plain", {lines, {}, {}, {PEEK}, 0, 10}, first + separator + second},
        {"nothing excluded", {lines, {}, {}, {PEEK}, 0, 0}, first + second},
        {"grep", {lines, {{"l"}}, {}, {PEEK, GREP}, 0, 10}, first + second},
        {"queries", {lines, {{"zz"}}, {}, {PEEK}, 0, 10}, first + separator + second},
        // The prefix length moves the separator; a three-digit count centres the colon.
        {"prefix",
         {lines,
          {},
          {},
          {PEEK},
          0,
          100,
          false,
          std::vector<std::string>(10, "\x1b[32m  1)\x1b[0m ")},
         "" /* checked below */},
    };
    // The prefix case is checked on its own below, since its expected text is built from the
    // lines.
    for (const Case& c : cases) {
        if (std::string(c.name) == "prefix") continue;
        Result r = print(c.run);
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
    // The prefix is five characters wide once its escapes are left out. The colon lands after 16
    // blanks, above the middle 0 of "(100)", which starts after 14.
    Result r = print(cases[4].run);
    std::string p = "\x1b[32m  1)\x1b[0m ";
    std::string expected_prefix_run;
    for (int i = 0; i < 5; ++i)
        expected_prefix_run += p + lines[static_cast<std::size_t>(i)] + "\n";
    expected_prefix_run += std::string(15, ' ') + " :\n" + std::string(14, ' ') + "(100)\n" +
                           std::string(15, ' ') + " :\n";
    for (int i = 5; i < 10; ++i)
        expected_prefix_run += p + lines[static_cast<std::size_t>(i)] + "\n";
    EXPECT_EQ(r.out, expected_prefix_run);
}

// In the expected strings, "(" follows 10 + prefix − (digits − 1)/2 blanks, and the colon sits
// over the middle digit (the left one of two). Example: prefix 3 with 12345 gives 11 blanks and
// the colon after 14; with prefix −20, "(5)" starts at column 0 and the colon sits over the 5.
TEST(PeekSeparator, ColonAboveTheMiddleDigit) {
    ColorDic colors = ColorDic::defaults();
    EXPECT_EQ(
        peek_separator(colors, 0, 7),
        "           \x1b[32m:\x1b[0m\n          \x1b[32m(7)\x1b[0m\n           \x1b[32m:\x1b[0m\n");
    ColorDic none = ColorDic::empty();
    EXPECT_EQ(peek_separator(none, 3, 12345), std::string(14, ' ') + ":\n" + std::string(11, ' ') +
                                                  "(12345)\n" + std::string(14, ' ') + ":\n");
    // A prefix shorter than the indentation it would need: no negative blanks.
    EXPECT_EQ(peek_separator(none, -20, 5), " :\n(5)\n :\n");
}

// With a buffer nothing goes to standard output. Message lines join the buffer as plain lines,
// each line is stored behind its prefix, and -M never waits.
TEST(PrintFile, PagerBufferTakesTheLines) {
    auto ctx = make_context({{"a x", "b"}, {{"x"}}, {}, {MORE}});
    WaitCounter waits;
    std::vector<std::string> buffer;
    Captured c = capture([&] { print_file(*ctx, &buffer, 0); });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(buffer,
              (std::vector<std::string>{"a x", "---------- Found:   ('x' 2-3) ----------", "b"}));
    EXPECT_EQ(waits.waits, 0);  // no wait with -M

    auto plain = make_context({{"one", "two"}, {}, {}, {MORE}, 0, 0, false, {"1 ", "2 "}});
    buffer.clear();
    c = capture([&] { print_file(*plain, &buffer, 0); });
    EXPECT_EQ(buffer, (std::vector<std::string>{"1 one", "2 two"}));
}

// No lines print nothing and count as not found. An empty query hits every row, so grep keeps the
// empty first row.
TEST(PrintFile, EmptyContentPrintsNothing) {
    Result r = print({{}, {{"x"}}});
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.found);
    // An empty query is found in every row, also in an empty one.
    r = print({{"", "ab"}, {{""}}, {}, {GREP}});
    EXPECT_EQ(r.out, "\nab\n");
    EXPECT_TRUE(r.found);
}

TEST(PrintRawView, PeekKeepsBothEnds) {
    // Each source has its own shared counter, so copies of the LineSource keep one position. The
    // callback fills line and returns false once n lines are given.
    auto source = [](int n) {
        auto counter = std::make_shared<int>(0);
        return LineSource([counter, n](std::string& line) {
            if (*counter >= n) return false;
            line = "L" + std::to_string(++*counter);
            return true;
        });
    };
    struct Case {
        int lines;
        ArgList args;
        std::string body;
    } cases[] = {
        {3, {}, "L1\nL2\nL3\n"},
        {7,
         {PEEK},
         "L1\nL2\n" + std::string(32, ' ') + ":\n" + std::string(31, ' ') + "(3)\n" +
             std::string(32, ' ') + ":\nL6\nL7\n"},
        {4, {PEEK}, "L1\nL2\nL3\nL4\n"},
        {0, {PEEK}, ""},
    };
    // PEEK_SIZE 2 keeps two lines at each end: 7 lines leave 3 out behind a separator, and 4 lines
    // fit exactly and print whole. With 0 lines only the name line, the header and the final empty
    // line remain.
    for (const Case& c : cases) {
        auto ctx = make_context({{}, {}, {}, c.args});
        ctx->const_dic[DKW::PEEK_SIZE] = 2LL;
        Captured cap =
            capture([&] { print_raw_view_lines(*ctx, "<STDIN>", "HEADER", source(c.lines)); });
        EXPECT_EQ(cap.out, "<STDIN>:\nHEADER\n" + c.body + "\n") << c.lines;
    }
}

/// What `write` writes into a pipe, read by a second thread.
std::string through_pipe(const std::function<void(int)>& write) {
    int ends[2];
    if (::pipe(ends) != 0) return "(no pipe)";
    std::string piped;
    std::thread reader([&] {
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(ends[0], chunk, sizeof chunk)) > 0)
            piped.append(chunk, static_cast<std::size_t>(n));
    });
    write(ends[1]);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    return piped;
}

// Bytes just read from a file go out straight from it into a pipe; into anything else, or when
// the file no longer holds them, the copy in hand is written. Either way the output is the same.
TEST(OutputStream, FileBytesArriveWhateverTheOutputIs) {
    test::TempDir dir;
    std::string bytes;
    // Lines are added until the text reaches at least 300 << 10 = 307200 bytes, several times the
    // 65536-byte chunk the pipe reader takes.
    for (int i = 0; bytes.size() < (300u << 10); ++i) bytes += "line " + std::to_string(i) + "\n";
    const std::string path = dir.write("source.txt", bytes);
    const int source = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(source, 0);
    // Every run sends the same head, the file bytes from offset 0, then tail, so one expected
    // string fits both a pipe and a regular file. The buffered "head" must come before the file
    // bytes.
    const auto write_through = [&](int fd, std::string_view claimed) {
        OutputStream stream(fd);
        stream.write("head\n");  // buffered text goes out first
        stream.write_file_bytes(source, 0, claimed);
        stream.write("tail\n");
        stream.flush();
    };

    EXPECT_TRUE(through_pipe([&](int fd) { write_through(fd, bytes); }) ==
                "head\n" + bytes + "tail\n");

    const std::string target = dir.file("target.txt");
    const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    write_through(file, bytes);
    ::close(file);
    std::ifstream in(target, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_TRUE(written.str() == "head\n" + bytes + "tail\n");

    // the file got shorter after it was read: the rest comes from the copy in hand
    const std::string longer = bytes + std::string(100000, 'x');
    EXPECT_TRUE(through_pipe([&](int fd) { write_through(fd, longer); }) ==
                "head\n" + longer + "tail\n");
    ::close(source);
}

}  // namespace
}  // namespace velmora
