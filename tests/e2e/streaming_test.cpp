// Files are printed a piece at a time whenever the options allow it. These inputs put piece
// borders inside lines, characters and line ends; the outputs they must give were recorded from
// the whole-content path while both paths were compared on them, and are kept as digests.

#include <gtest/gtest.h>

#include <filesystem>

#include "run_binary.hpp"
#include "service/text/encoding.hpp"
#include "stored_outputs.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

const StoredOutputs& stored() {
    static const StoredOutputs outputs(
        (std::filesystem::path(__FILE__).parent_path() / "data" / "piece_outputs.tsv").string());
    return outputs;
}

/// Runs vlx with `args` inside `dir` (the files named by their names alone, so that no
/// temporary path shows in the output) and `config_dir` as its settings folder when given.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& config_dir = {}) {
    RunOptions o;
    o.cwd = dir.path().string();
    if (!config_dir.empty()) o.env.emplace("VELMORA_CONFIG_DIR", config_dir);
    return run_vlx(args, o);
}

/// `file` followed by `options`: the arguments of a run.
std::vector<std::string> file_with(const std::string& file,
                                   const std::vector<std::string>& options) {
    std::vector<std::string> args{file};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

/// A settings file that sets the given constants ("key = \"value\"" lines).
std::string settings(const std::string& consts) { return "[COMMANDS]\n\n[CONSTS]\n" + consts; }

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

/// Runs `args` as run_in does and expects the output, messages and status stored under
/// `input` followed by the arguments, with the folder's path (file name prefixes show it)
/// written as "DIR"; returns the result.
RunResult expect_stored(const std::string& input, const TempDir& dir,
                        const std::vector<std::string>& args, const std::string& config = {}) {
    std::string label = input + ":";
    for (const std::string& a : args) label += " " + a;
    RunResult result = run_in(dir, args, config);
    RunResult shown = result;
    replace_all(shown.out, dir.path().string(), "DIR");
    replace_all(shown.err, dir.path().string(), "DIR");
    stored().expect(label, shown);
    return result;
}

/// Lines of many kinds; `lf_only` leaves out the lines with other line ends (CR, FF, LS), which
/// send a piece down the slower splitting path.
std::string mixed_text(std::size_t approx_size, bool lf_only = false) {
    const char* samples[] = {"plain ascii line with the word error",
                             "zürich naïve 日本語 🎉 emoji line",
                             "\x1b[31mred\x1b[0m colored line",
                             "",
                             "   ",
                             "tab\there",
                             "crlf line\r",
                             "form\ffeed",
                             "line sep\xe2\x80\xa8inside",
                             "value 12345 ERROR warning"};
    std::string text;
    for (std::size_t i = 0; text.size() < approx_size; ++i) {
        if (lf_only && (i % 10 == 6 || i % 10 == 7 || i % 10 == 8)) continue;
        text += samples[i % 10];
        text += '\n';
    }
    return text;
}

/// Text read in four pieces (of 128 KiB) whose borders fall inside lines, one of them a line
/// longer than a piece whose border cuts a four-byte character; the last line has no line end.
std::string text_across_pieces(bool lf_only) {
    constexpr std::size_t PIECE = 128u << 10;
    std::string text = mixed_text(200000, lf_only);
    // the long line starts at an offset of 1 modulo 4, and so does every emoji in it: the piece
    // border at 2 * PIECE, a multiple of 4, falls three bytes into one
    text.append((4 - text.size() % 4) % 4, 'x');
    text += '\n';
    const std::string emoji = "\xf0\x9f\x8e\x89";
    for (std::size_t i = 0; i < (PIECE + 30000) / emoji.size(); ++i) text += emoji;
    text += '\n';
    // numbers and expressions for the conversions, some across the next piece border
    for (int i = 0; i < 400; ++i) text += "255\n0x1f\n-0b101\n3 + 4 * 2\n1/0\n0o17\n";
    return text + mixed_text(150000, lf_only) + "no final line end";
}

// One test per kind of text, so that each has its own time limit and they run side by side.
class PiecesOfText : public testing::TestWithParam<bool> {};

TEST_P(PiecesOfText, GiveTheSameOutputAsTheWholeFile) {
    const bool lf_only = GetParam();
    TempDir dir;
    dir.write("text.txt", text_across_pieces(lf_only));
    dir.age("text.txt");
    const std::string input = lf_only ? "lf-only text" : "mixed text";
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-n"},
        {"-n", "-l", "--fp"},
        {"-e", "-b"},
        {"--eol"},
        {"find=error", "--nb"},
        {"match=[0-9]+", "-g"},
        {"FIND=error", "-G"},
        {"find=error", "--nk"},
        {"[2:8]", "[a,A]"},
        {"find=line", "r=LINE", "--nb"},
        {"-r"},
        {"-u"},
        {"--sf"},
        {"--sf", "-n", "find=line", "--nb"},
        {"-p"},
        {"-n", "-p"},
        {"--dec", "-n"},
        {"--HEX", "--bin"},
        {"--oct"},
        {"--eval", "find=1", "--nb"},
        // line ranges counted from the start, some ending inside a piece
        {"trunc=3:9000"},
        {"trunc=100::7", "-n"},
        {"trunc=:4000:3", "find=error", "-g", "-n"},
        {"trunc=5000:", "-e"},
        {"trunc=0:0"},
        {"trunc=2::9223372036854775807"},
        // counted from the end: the lines are counted first, then the range goes forward
        {"trunc=-50:"},
        {"trunc=-9000:-100:7", "-n"},
        {"trunc=:-3", "find=line", "--nb"},
        {"trunc=10:-10:1000"},
        {"trunc=-999999999:"},
    };
    // Highlighted queries in color (the lines without escape sequences mark bytes directly), and
    // grep with context lines, which reach across piece borders.
    struct Configured {
        const char* label;
        const char* consts;  // settings, or none
        std::vector<std::vector<std::string>> sets;
    };
    const Configured configured[] = {
        {"", "", option_sets},
        {" in color",
         "strip_color_on_pipe = \"no\"\n",
         {
             {"find=e", "-n", "--nb"},
             {"find=line", "match=[0-9]+|\\w+ch", "-g", "-n"},
             {"FIND=ERROR", "find=", "--nb"},
             {"find=error", "--nc", "-g"},
             {"find=日本", "-G"},
         }},
        {" with context",
         "grep_context_lines = \"2\"\n",
         {
             {"find=error", "-g"},
             {"match=[0-9]+", "-g", "-n"},
             {"FIND=ERROR", "-G", "-n"},
             {"find=zürich", "-g", "trunc=100:9000"},
             {"find=1/0", "-g", "-e"},
             {"find=🎉", "-g"},
         }},
    };
    for (const Configured& c : configured) {
        TempDir config;
        if (*c.consts != '\0') config.write("velmora/vlx.config", settings(c.consts));
        for (const auto& options : c.sets) {
            std::vector<std::string> args = file_with("text.txt", options);
            const RunResult r = expect_stored(input + c.label, dir, args,
                                              *c.consts != '\0' ? config.path().string() : "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streaming, PiecesOfText, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("LfOnly") : std::string("Mixed");
                         });

TEST(Streaming, TextInOtherEncodingsGoesInPiecesLikeTheWholeFile) {
    // Decoded a piece at a time, split after the decoded text's line ends; a file that does not
    // decode strictly is left to the whole path (its fallback decoding).
    std::string latin;  // characters that every encoding below can hold
    std::string wide;   // and some that only the Unicode ones and Shift JIS can
    for (int i = 0; latin.size() < 300000; ++i) {
        latin += "line " + std::to_string(i) + (i % 7 == 0 ? " caf\xc3\xa9\r\n" : " plain\n");
        wide += "line " + std::to_string(i) + (i % 5 == 0 ? " \xe6\x97\xa5\xe6\x9c\xac\n" : " x\n");
    }
    struct Case {
        const char* encoding;
        const std::string* text;
        std::string tail;  // raw bytes added after the encoded text
    };
    const Case cases[] = {
        {"latin-1", &latin, ""},      {"cp1252", &latin, ""},   {"utf-16", &wide, ""},
        {"utf-16-le", &wide, "\x41"},  // an odd byte at the end: not strict
        {"utf-32", &wide, ""},        {"utf-8-sig", &wide, ""}, {"shift_jis", &wide, ""},
        {"shift_jis", &wide, "\x81"},  // a cut character at the end
    };
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-n"}, {"find=caf\xc3\xa9", "--nb"}, {"-e"}, {"trunc=5:9000:3"}, {"-u"}, {"-p"}};
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "text" + std::to_string(n++);
        dir.write(name, encode(*c.text, c.encoding) + c.tail);
        dir.age(name);
        for (const std::vector<std::string>& options : option_sets) {
            std::vector<std::string> args = file_with(name, options);
            args.push_back(std::string("enc=") + c.encoding);
            EXPECT_EQ(expect_stored("encoded text", dir, args).status, 0) << c.encoding;
        }
    }
}

// The smallest files go the same route as any other; their output is plain to see.
TEST(Streaming, TinyFilesOfEveryLineEnd) {
    struct Case {
        const char* name;
        std::string content;
        const char* plain;     // vlx FILE
        const char* numbered;  // -n
        const char* reversed;  // -r
        const char* marked;    // -e
    };
    const Case cases[] = {
        {"empty", "", "", "", "", ""},
        {"one", "a", "a\n", "1) a\n", "a\n", "a$\n"},
        {"one_lf", "a\n", "a\n", "1) a\n", "a\n", "a$\n"},
        {"lf", "\n", "\n", "1) \n", "\n", "$\n"},
        {"crlf", "a\r\nb", "a\nb\n", "1) a\n2) b\n", "b\na\n", "a$\nb$\n"},
        {"cr", "a\rb\r", "a\nb\n", "1) a\n2) b\n", "b\na\n", "a$\nb$\n"},
        {"bad", "x\xffy\n", "x\xef\xbf\xbdy\n", "1) x\xef\xbf\xbdy\n", "x\xef\xbf\xbdy\n",
         "x\xef\xbf\xbdy$\n"},
        {"cut", "\xc3", "\xef\xbf\xbd\n", "1) \xef\xbf\xbd\n", "\xef\xbf\xbd\n", "\xef\xbf\xbd$\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write(c.name, c.content);
        dir.age(c.name);  // a file changed just now may be the output piped into itself
        EXPECT_EQ(run_in(dir, {c.name}).out, c.plain) << c.name;
        EXPECT_EQ(run_in(dir, {c.name, "-n"}).out, c.numbered) << c.name;
        EXPECT_EQ(run_in(dir, {c.name, "-r"}).out, c.reversed) << c.name;
        EXPECT_EQ(run_in(dir, {c.name, "-e"}).out, c.marked) << c.name;
    }
}

TEST(Streaming, PeekKeepsBothEndsLikeTheWholePath) {
    // around twice the peek size (5): all lines, the separator, or one line left out
    TempDir dir;
    std::vector<std::string> files;
    for (int lines : {1, 5, 9, 10, 11, 40, 40000}) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
        files.push_back("lines" + std::to_string(lines));
        dir.write(files.back(), text);
    }
    // queries and grep print the kept lines; with grep no separator stands between them
    const std::vector<std::vector<std::string>> option_sets = {
        {"-p"},
        {"-p", "-n"},
        {"-p", "find=1", "--nb"},
        {"-n", "find=line", "-p", "-g"},
        {"-p", "match=[0-9]+", "-G"},
        {"-p", "find=3", "--nk"},
        {"-p", "-g"},
        {"-p", "find=line 1"},
    };
    TempDir context;
    context.write("velmora/vlx.config", settings("grep_context_lines = \"1\"\n"));
    for (const std::string& file : files) {
        for (const auto& options : option_sets) {
            std::vector<std::string> args = file_with(file, options);
            expect_stored("peek", dir, args);
        }
        expect_stored("peek with context", dir, {file, "-p", "find=0", "-g"},
                      context.path().string());
    }
    EXPECT_EQ(run_in(dir, {files[3], "-p"}).out,
              "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10\n");
    const std::string eleven = run_in(dir, {files[4], "-p"}).out;
    EXPECT_NE(eleven.find("line 5\n"), std::string::npos);
    EXPECT_NE(eleven.find("(1)"), std::string::npos) << eleven;
    EXPECT_EQ(eleven.find("line 6\n"), std::string::npos) << eleven;
}

TEST(Streaming, FormattableFilesAreStillFormatted) {
    // --sf lets a file go in pieces only once it is known to be neither JSON nor XML.
    TempDir dir;
    dir.write("data.json", "{\"a\": [1, 2],\n\"b\": null}\n");
    dir.write("doc.xml", "<a><b/></a>\n");
    dir.write("text.txt", "{ not json\n< not xml\n");
    for (const std::string file : {"data.json", "doc.xml", "text.txt"}) {
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--sf"}, {"--sf", "-n"}, {"--sf", "find=a", "--nb"}}) {
            std::vector<std::string> args = file_with(file, options);
            expect_stored("formattable", dir, args);
        }
    }
    EXPECT_EQ(run_in(dir, {"data.json", "--sf"}).out,
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": null\n}\n");
    EXPECT_EQ(run_in(dir, {"text.txt", "--sf"}).out, "{ not json\n< not xml\n");
}

TEST(Streaming, InvalidTextAfterTheFirstPieceGivesTheWholePathOutput) {
    TempDir dir;
    // the first piece (128 KiB) is valid: the bad byte comes once printing has started
    std::string text = mixed_text(300000) + "bad \xff byte\n" + mixed_text(100000);
    dir.write("bad.txt", text);
    dir.age("bad.txt");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"bad.txt", "-n"}, {"bad.txt"}, {"bad.txt", "find=bad"}}) {
        expect_stored("invalid text", dir, args);
    }
    EXPECT_NE(run_in(dir, {"bad.txt"}).out.find("bad \xef\xbf\xbd byte\n"), std::string::npos);
    EXPECT_EQ(run_in(dir, {"bad.txt", "--plain"}).out, "");  // not text: skipped whole
}

/// Bytes that are not UTF-8 from the first one on, mixed with lines of text: bad bytes next to
/// every kind of line end, NUL bytes, escape sequences, and piece borders inside runs of them.
std::string binary_with_text(std::size_t approx_size) {
    const char* texts[] = {"readable line with error in it\n",
                           "\x1b[31mcolored\x1b[0m text\r\n",
                           "caf\xc3\xa9 \xe2\x82\xac and a cut \xe2\x82\n",
                           "lone \x80\x80 continuation\r",
                           "nul \x00 byte\n",
                           "255\n0x1f\n"};
    std::string bytes = "\xff\xfe bad start\n";
    for (std::size_t i = 0; bytes.size() < approx_size; ++i) {
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 13));
        if (i % 5 == 0) bytes += texts[i % 6];
    }
    return bytes;
}

TEST(Streaming, BytesThatAreNotUtf8FromTheStart) {
    TempDir dir;
    dir.write("data.bin", binary_with_text(400000));
    dir.age("data.bin");
    TempDir ignoring;  // settings that drop bad bytes instead of replacing them
    ignoring.write("velmora/vlx.config", settings("ignore_unknown_bytes = \"yes\"\n"));
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-n"},
        {"find=error", "--nb"},
        {"match=[a-z]+", "-g"},
        {"-e"},
        {"--chr"},
        {"--eol"},
        {"[2:8]"},
        {"--dec"},
        {"-u"},
        {"-r"},
        {"-p"},
        {"-b", "-n"},
        {"trunc=5:4000:3"},
        {"trunc=-20:"},
        {"-l", "--fp"},
    };
    for (const auto& options : option_sets) {
        std::vector<std::string> args = file_with("data.bin", options);
        EXPECT_EQ(expect_stored("not utf-8", dir, args).status, 0);
    }
    for (const auto& options : {std::vector<std::string>{}, {"-n"}, {"find=error", "-g"}}) {
        std::vector<std::string> args = file_with("data.bin", options);
        expect_stored("not utf-8, bad bytes dropped", dir, args, ignoring.path().string());
    }
    EXPECT_EQ(run_in(dir, {"data.bin", "--plain"}).out, "");  // not text: skipped whole
    const std::string shown = run_in(dir, {"data.bin"}).out;
    EXPECT_EQ(shown.substr(0, 17), "\xef\xbf\xbd\xef\xbf\xbd bad start\n");
}

// -r, -u and --sort alone print from one table of views over the file.
TEST(Streaming, ReorderedLinesMatchTheWholePath) {
    TempDir dir;
    const char* samples[] = {"beta",    "beta",    "Alpha",       "alpha",   "alpha",
                             "Ünïcödé", "ünïcödé", "ßtraße",      "STRASSE", "\x1b[31mred\x1b[0m",
                             "",        "",        "zeta 日本語", "Zeta"};
    const std::vector<std::vector<std::string>> option_sets = {
        {"-r"},
        {"-u"},
        {"--sort"},
        {"--sort", "-u", "-r"},
        {"-u", "--sort"},
        {"-r", "-u"},
        {"-u", "-u"},
        {"-r", "--dot"},
        {"--sortl"},
        {"--sortl", "-u", "-r"},
        {"-r", "--sortl", "--sort"},
        {"-n", "-r"},
        {"-u", "-n", "--sort"},
        // queries print the reordered rows
        {"-u", "find=alpha", "--nb"},
        {"--sort", "-g", "find=a"},
        {"-r", "-n", "match=[0-9]+|zeta", "-g"},
        {"-u", "FIND=BETA", "-G"},
        {"--sortl", "find=\xc3\x9f", "--nk"},
        {"-r", "-g"},
        {"-u", "-r", "find=e", "find=a", "-n", "--nb"},
        {"--sort", "find=nothing here"},
    };
    // colors kept on the pipe, and grep with context lines
    TempDir colored;
    colored.write("velmora/vlx.config", settings("strip_color_on_pipe = \"no\"\n"));
    TempDir context;
    context.write("velmora/vlx.config", settings("grep_context_lines = \"1\"\n"));
    const std::vector<std::vector<std::string>> configured_sets = {
        {"-u", "find=alpha", "--nb"}, {"--sort", "-n", "-g", "find=e"}, {"-r", "-u"}};
    // LF line ends only, other line ends among them, and each without a final line end
    for (const char* extra : {"", "crlf\r\n", "", "form\ffeed\n"}) {
        std::string text;
        for (int round = 0; round < 3; ++round) {
            for (const char* sample : samples) text += std::string(sample) + "\n";
            text += extra;
        }
        if (text.size() % 2 == 0) text += "last without end";
        const std::string name = "rows" + std::to_string(text.size());
        dir.write(name, text);
        dir.age(name);
        for (const auto& options : option_sets) {
            std::vector<std::string> args = file_with(name, options);
            EXPECT_EQ(expect_stored("reordered", dir, args).status, 0) << extra;
        }
        for (const auto& options : configured_sets) {
            std::vector<std::string> args = file_with(name, options);
            expect_stored("reordered in color", dir, args, colored.path().string());
            expect_stored("reordered with context", dir, args, context.path().string());
        }
        // the counters of -u
        EXPECT_NE(run_in(dir, {name, "-u"}).out.find("beta [x2]\nAlpha\nalpha [x2]\n"),
                  std::string::npos);
    }
}

TEST(Streaming, ReversedLinesLongerThanAPiece) {
    TempDir dir;
    std::string text =
        "first\n" + std::string(700000, 'x') + "\n" + mixed_text(300000) + std::string(300000, 'y');
    dir.write("long.txt", text);
    dir.age("long.txt");
    const RunResult r = expect_stored("long lines", dir, {"long.txt", "-r"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 300001), std::string(300000, 'y') + "\n");
}

/// A line of `size` bytes with no line end: characters of every length, invalid bytes and
/// escape sequences (some wrapped in \x01 and \x02) at every offset, so that any cut falls in
/// the middle of one of them somewhere.
std::string long_line(std::size_t size) {
    const char* parts[] = {"word ",
                           "caf\xc3\xa9 ",
                           "\xe6\x97\xa5\xe6\x9c\xac",
                           "\xf0\x9f\x8e\x89",
                           "\x1b[31mred\x1b[0m",
                           "\x01\x1b[1;32m\x02bold",
                           "\xff",
                           "\x1b[1234;5678 ",
                           "\x1b]x",
                           "tab\t"};
    std::string line;
    for (std::size_t i = 0; line.size() < size; ++i) line += parts[(i * 7 + i / 10) % 10];
    return line;
}

TEST(Streaming, LinesLongerThanManyPieces) {
    TempDir dir;
    dir.write("long.txt", long_line(3000000) + "\nshort\n" + long_line(2500000));
    dir.age("long.txt");
    // no LF at all: lines end in CR alone, CR LF split where a piece may end, and the rarer ends
    std::string other_ends;
    for (int i = 0; other_ends.size() < 3000000; ++i) {
        other_ends += long_line(static_cast<std::size_t>(100 + i % 7000));
        other_ends += i % 50 == 0 ? "\r\n" : i % 13 == 0 ? "\f" : i % 17 == 0 ? "\xc2\x85" : "\r";
    }
    dir.write("other_ends.txt", other_ends + long_line(1500000) + "\r");
    dir.age("other_ends.txt");
    TempDir colored;
    colored.write("velmora/vlx.config", settings("strip_color_on_pipe = \"no\"\n"));
    for (const std::string file : {"long.txt", "other_ends.txt"}) {
        for (const auto& options :
             {std::vector<std::string>{}, {"-n"}, {"find=red", "--nb"}, {"-r"}}) {
            std::vector<std::string> args = file_with(file, options);
            EXPECT_EQ(expect_stored("very long lines", dir, args).status, 0);
            expect_stored("very long lines in color", dir, args, colored.path().string());
        }
    }
}

// A long line goes out in parts at a megabyte; what stands right at that cut must come out as
// if the line had been read whole (colors are stripped on the pipe).
TEST(Streaming, PartsOfALongLineCutNothing) {
    const std::string mib(1u << 20, 'a');
    // `tail` ends the first megabyte, where the line is first cut
    const auto at_cut = [&mib](const std::string& tail) {
        return std::make_pair(mib.substr(tail.size()) + tail, mib.substr(tail.size()));
    };
    struct Case {
        const char* name;
        std::string content;
        std::string printed;
        std::string from_stdin = printed;  // text mode turns CR into LF before colors go
    };
    const auto [colors, colors_start] = at_cut("\r\x1b[0m\x1b[1m");
    const auto [wrapped, wrapped_start] = at_cut("\r\x1b[0m\x02");
    const auto [wrapper, wrapper_start] = at_cut("\x01");
    const auto [color, color_start] = at_cut("\x1b[3");
    const auto [character, character_start] = at_cut("\xe2\x82");
    const auto [cr, cr_start] = at_cut("\r");
    const Case cases[] = {
        {"stripped to nothing at the end", mib + "\x1b[0m", mib + "\n"},
        {"CR, colors, LF", colors + "\nnext\n", colors_start + "\nnext\n",
         colors_start + "\n\nnext\n"},
        {"CR, wrapped color, LF", wrapped + "\nnext\n", wrapped_start + "\nnext\n",
         wrapped_start + "\n\nnext\n"},
        {"wrapper before the cut", wrapper + "\x1b[0mtail\n", wrapper_start + "tail\n"},
        {"color cut", color + "1mred\n", color_start + "red\n"},
        {"character cut", character + "\xac\n", character_start + "\xe2\x82\xac\n"},
        {"CR LF cut", cr + "\nnext", cr_start + "\nnext\n"},
        {"lone CR", cr + "next", cr_start + "\nnext\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("line.txt", c.content);
        dir.age("line.txt");
        const RunResult r = run_in(dir, {"line.txt"});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(r.out == c.printed) << c.name << ": " << r.out.size() << " bytes";
        RunOptions piped;
        piped.stdin_text = c.content;
        EXPECT_TRUE(run_vlx({"-"}, piped).out == c.from_stdin) << c.name << " (standard input)";
    }
    // a bad byte that the settings drop, between a CR and its LF
    TempDir dropping;
    dropping.write("velmora/vlx.config", settings("ignore_unknown_bytes = \"yes\"\n"));
    const auto [dropped, dropped_start] = at_cut("\r\x80");
    dir.write("dropped.txt", dropped + "\nnext\n");
    dir.age("dropped.txt");
    EXPECT_TRUE(run_in(dir, {"dropped.txt"}, dropping.path().string()).out ==
                dropped_start + "\nnext\n");
    // -r: the last line, with nothing left of it once stripped, starts no line
    dir.write("reversed.txt", "abc\n\x1b[0m");
    dir.age("reversed.txt");
    EXPECT_EQ(run_in(dir, {"reversed.txt", "-r"}).out, "abc\n");
}

TEST(Streaming, CollapsedRunsAcrossPieces) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "same\n";
    text += "other\nsame\nsame\nsame";
    dir.write("runs.txt", text);
    dir.age("runs.txt");
    EXPECT_EQ(run_in(dir, {"runs.txt", "-u"}).out, "same [x100000]\nother\nsame [x3]\n");
}

TEST(Streaming, RawBytesAndBase64InPiecesMatchTheWholeFile) {
    TempDir dir;
    std::string bytes;
    for (std::size_t i = 0; i < (1u << 20) + 2; ++i)
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 13));
    for (const auto& [name, content] :
         {std::pair<std::string, std::string>{"bin", bytes}, {"empty", ""}, {"one", "a"}}) {
        dir.write(name, content);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-B", "--b64e", name}, {"-B", name}, {"-B", "-n", name}}) {
            EXPECT_EQ(expect_stored("raw bytes", dir, args).status, 0) << name << " " << args[1];
        }
    }
    EXPECT_EQ(run_in(dir, {"-B", "--b64e", "one"}).out, "YQ==\n");
    EXPECT_TRUE(run_in(dir, {"-B", "bin"}).out == bytes);
}

TEST(Streaming, StringsOfRawPiecesMatchTheDecodedText) {
    TempDir dir;
    std::string bytes;
    const char* texts[] = {"readable words here", "\x1b[31mcolored\x1b[0m text",
                           "caf\xc3\xa9 latte",   "bad \xff\xfe bytes",
                           "nel\xc2\x85split",    "ls\xe2\x80\xa8split",
                           "cr\rsplit",           "ab"};
    for (std::size_t i = 0; bytes.size() < (1u << 20); ++i) {
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 11));
        if (i % 7 == 0) bytes += texts[i % 8];
    }
    dir.write("mixed.bin", bytes);
    dir.age("mixed.bin");
    const RunResult r = expect_stored("strings", dir, {"mixed.bin", "--strings"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\ncolored text\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST(Streaming, APieceWhoseBadBytesAreAllDroppedIsNoEmptyFile) {
    // a file written a moment ago whose last piece holds only bytes that decoding drops: the
    // file is not empty, so no warning about a file piped into itself
    TempDir dir;
    std::string text;
    for (int i = 0; i < 70000; ++i) text += "a\n";
    text += std::string(200, '\xff');
    dir.write("tail.txt", text);
    dir.write("cfg/velmora/vlx.config", settings("ignore_unknown_bytes = \"True\"\n"));
    for (const char* option : {"--chr", "-e"}) {
        const RunResult r = run_in(dir, {"tail.txt", option}, (dir.path() / "cfg").string());
        EXPECT_EQ(r.err, "") << option;
        EXPECT_EQ(r.status, 0) << option;
    }
}

}  // namespace
}  // namespace velmora::test
