// Large files are processed in pieces; the output must be byte-identical to the whole-content
// path. VELMORA_STREAM_MIN_SIZE forces one path or the other on the same input.

#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "service/text/encoding.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

/// `config_dir`: a settings folder to use instead of a fresh one.
RunResult run_path(const std::vector<std::string>& args, bool pieces,
                   const std::string& config_dir = {}) {
    RunOptions o;
    o.env.emplace("VELMORA_STREAM_MIN_SIZE", pieces ? "0" : "1000000000000");
    if (!config_dir.empty()) o.env.emplace("VELMORA_CONFIG_DIR", config_dir);
    return run_vlx(args, o);
}

/// Runs `file` with `options` through the whole-content path and through the pieces, and
/// expects the same output, messages and status; returns the whole path's result.
RunResult expect_both_paths_alike(const std::string& file, const std::vector<std::string>& options,
                                  const std::string& config = {}) {
    std::vector<std::string> args{file};
    args.insert(args.end(), options.begin(), options.end());
    std::string label = file + ":";
    for (const std::string& o : options) label += " " + o;
    RunResult whole = run_path(args, false, config);
    RunResult pieces = run_path(args, true, config);
    // compared as a whole: a difference in megabytes of output is told by its sizes
    EXPECT_TRUE(whole.out == pieces.out) << label << ": outputs differ (" << whole.out.size()
                                         << " vs " << pieces.out.size() << " bytes)";
    EXPECT_EQ(whole.err, pieces.err) << label;
    EXPECT_EQ(whole.status, pieces.status) << label;
    return whole;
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
    const std::string file = dir.write("text.txt", text_across_pieces(lf_only));
    dir.age("text.txt");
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
    // Highlighted queries in color: the lines without escape sequences mark bytes directly.
    TempDir colored;
    colored.write("velmora/vlx.config", "[COMMANDS]\n\n[CONSTS]\nstrip_color_on_pipe = \"no\"\n");
    const std::vector<std::vector<std::string>> colored_sets = {
        {"find=e", "-n", "--nb"},
        {"find=line", "match=[0-9]+|\\w+ch", "-g", "-n"},
        {"FIND=ERROR", "find=", "--nb"},
        {"find=error", "--nc", "-g"},
        {"find=日本", "-G"},
    };
    const std::size_t uncolored = option_sets.size();
    std::vector<std::vector<std::string>> all_sets = option_sets;
    all_sets.insert(all_sets.end(), colored_sets.begin(), colored_sets.end());
    for (std::size_t set = 0; set < all_sets.size(); ++set) {
        const auto& options = all_sets[set];
        const std::string config = set < uncolored ? std::string() : colored.path().string();
        EXPECT_EQ(expect_both_paths_alike(file, options, config).status, 0);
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
        const std::string file = dir.write(name, encode(*c.text, c.encoding) + c.tail);
        dir.age(name);
        for (const std::vector<std::string>& options : option_sets) {
            std::vector<std::string> with_encoding = options;
            with_encoding.push_back(std::string("enc=") + c.encoding);
            EXPECT_EQ(expect_both_paths_alike(file, with_encoding).status, 0) << c.encoding;
        }
    }
}

TEST(Streaming, PeekKeepsBothEndsLikeTheWholePath) {
    // around twice the peek size (5): all lines, the separator, or one line left out
    TempDir dir;
    std::vector<std::string> files;
    for (int lines : {1, 5, 9, 10, 11, 40}) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
        files.push_back(dir.write("lines" + std::to_string(lines), text));
    }
    for (const std::string& file : files) {
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-p"}, {"-p", "-n"}}) {
            expect_both_paths_alike(file, options);
        }
    }
    EXPECT_EQ(run_path({files[3], "-p"}, true).out,
              "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10\n");
    const std::string eleven = run_path({files[4], "-p"}, true).out;
    EXPECT_NE(eleven.find("line 5\n"), std::string::npos);
    EXPECT_NE(eleven.find("(1)"), std::string::npos) << eleven;
    EXPECT_EQ(eleven.find("line 6\n"), std::string::npos) << eleven;
}

TEST(Streaming, FormattableFilesAreStillFormatted) {
    // --sf lets a file go in pieces only once it is known to be neither JSON nor XML.
    TempDir dir;
    const std::string json = dir.write("data.json", "{\"a\": [1, 2],\n\"b\": null}\n");
    const std::string xml = dir.write("doc.xml", "<a><b/></a>\n");
    const std::string text = dir.write("text.txt", "{ not json\n< not xml\n");
    for (const std::string& file : {json, xml, text}) {
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--sf"}, {"--sf", "-n"}, {"--sf", "find=a", "--nb"}}) {
            expect_both_paths_alike(file, options);
        }
    }
    EXPECT_EQ(run_path({json, "--sf"}, true).out,
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": null\n}\n");
    EXPECT_EQ(run_path({text, "--sf"}, true).out, "{ not json\n< not xml\n");
}

TEST(Streaming, InvalidTextAfterTheFirstPieceGivesTheWholePathOutput) {
    TempDir dir;
    // the first piece (128 KiB) is valid: the bad byte comes once printing has started
    std::string text = mixed_text(300000) + "bad \xff byte\n" + mixed_text(100000);
    std::string file = dir.write("bad.txt", text);
    dir.age("bad.txt");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-n"}, {}, {"--plain"}, {"find=bad"}}) {
        expect_both_paths_alike(file, options);
    }
    EXPECT_NE(run_path({file}, true).out.find("bad \xef\xbf\xbd byte\n"), std::string::npos);
    EXPECT_EQ(run_path({file, "--plain"}, true).out, "");  // not text: skipped whole
}

// -r, -u and --sort alone print from one buffer of views; the whole path is the reference.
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
    };
    // LF line ends only, other line ends among them, and each without a final line end
    for (const char* extra : {"", "crlf\r\n", "", "form\ffeed\n"}) {
        std::string text;
        for (int round = 0; round < 3; ++round) {
            for (const char* sample : samples) text += std::string(sample) + "\n";
            text += extra;
        }
        if (text.size() % 2 == 0) text += "last without end";
        std::string file = dir.write("rows.txt", text);
        dir.age("rows.txt");
        for (const auto& options : option_sets) {
            EXPECT_EQ(expect_both_paths_alike(file, options).status, 0) << extra;
        }
        // the counters of -u, as the whole path prints them
        EXPECT_NE(run_path({file, "-u"}, true).out.find("beta [x2]\nAlpha\nalpha [x2]\n"),
                  std::string::npos);
    }
}

TEST(Streaming, ReversedLinesLongerThanAPiece) {
    TempDir dir;
    std::string text =
        "first\n" + std::string(700000, 'x') + "\n" + mixed_text(300000) + std::string(300000, 'y');
    std::string file = dir.write("long.txt", text);
    dir.age("long.txt");
    RunResult whole = run_path({file, "-r"}, false);
    RunResult fast = run_path({file, "-r"}, true);
    EXPECT_EQ(whole.status, 0);
    EXPECT_TRUE(fast.out == whole.out) << fast.out.size() << " vs " << whole.out.size() << " bytes";
    EXPECT_EQ(fast.out.substr(0, 300001), std::string(300000, 'y') + "\n");
}

TEST(Streaming, CollapsedRunsAcrossPieces) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "same\n";
    text += "other\nsame\nsame\nsame";
    std::string file = dir.write("runs.txt", text);
    dir.age("runs.txt");
    RunResult whole = run_path({file, "-u"}, false);
    RunResult fast = run_path({file, "-u"}, true);
    EXPECT_EQ(whole.out, "same [x100000]\nother\nsame [x3]\n");
    EXPECT_EQ(fast.out, whole.out);
}

TEST(Streaming, RawBytesAndBase64InPiecesMatchTheWholeFile) {
    TempDir dir;
    std::string bytes;
    for (std::size_t i = 0; i < (1u << 20) + 2; ++i)
        bytes.push_back(static_cast<char>((i * 2654435761u) >> 13));
    for (const auto& [name, content] :
         {std::pair<std::string, std::string>{"bin", bytes}, {"empty", ""}, {"one", "a"}}) {
        std::string file = dir.write(name, content);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-B", "--b64e", file}, {"-B", file}, {"-B", "-n", file}}) {
            RunResult whole = run_path(args, false);
            RunResult fast = run_path(args, true);
            EXPECT_EQ(whole.status, 0) << name << " " << args[1];
            EXPECT_TRUE(fast.out == whole.out) << name << " " << args[1];
            EXPECT_EQ(fast.err, whole.err) << name << " " << args[1];
        }
    }
    EXPECT_EQ(run_path({"-B", "--b64e", dir.file("one")}, true).out, "YQ==\n");
    EXPECT_TRUE(run_path({"-B", dir.file("bin")}, true).out == bytes);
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
    std::string file = dir.write("mixed.bin", bytes);
    dir.age("mixed.bin");
    RunResult whole = run_path({file, "--strings"}, false);
    RunResult fast = run_path({file, "--strings"}, true);
    EXPECT_EQ(whole.status, 0);
    EXPECT_TRUE(fast.out == whole.out) << fast.out.size() << " vs " << whole.out.size() << " bytes";
    EXPECT_NE(fast.out.find("\ncolored text\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
