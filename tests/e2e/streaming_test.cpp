// Large files are processed in pieces; the output must be byte-identical to the whole-content
// path. VELMORA_STREAM_MIN_SIZE forces one path or the other on the same input.

#include <gtest/gtest.h>

#include "run_binary.hpp"
#include "temp_dir.hpp"

namespace velmora::test {
namespace {

RunResult run_path(const std::vector<std::string>& args, bool pieces) {
    RunOptions o;
    o.env["VELMORA_STREAM_MIN_SIZE"] = pieces ? "0" : "1000000000000";
    return run_vlx(args, o);
}

std::string mixed_text(std::size_t approx_size) {
    const char* samples[] = {"plain ascii line with the word error", "zürich naïve 日本語 🎉 emoji line",
                             "\x1b[31mred\x1b[0m colored line", "", "   ", "tab\there", "crlf line\r",
                             "form\ffeed", "line sep\xe2\x80\xa8inside", "value 12345 ERROR warning"};
    std::string text;
    for (std::size_t i = 0; text.size() < approx_size; ++i) {
        text += samples[i % 10];
        text += '\n';
    }
    return text;
}

TEST(Streaming, PiecesGiveTheSameOutputAsTheWholeFile) {
    TempDir dir;
    // over 4 MiB so that more than one piece is read, and a last line without line end
    std::string text = mixed_text(5u << 20) + "no final line end";
    std::string file = dir.write("big.txt", text);
    dir.age("big.txt");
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
    };
    for (const auto& options : option_sets) {
        std::vector<std::string> args{file};
        args.insert(args.end(), options.begin(), options.end());
        RunResult whole = run_path(args, false);
        RunResult pieces = run_path(args, true);
        std::string label = options.empty() ? "(none)" : options[0];
        EXPECT_EQ(whole.status, 0) << label;
        EXPECT_EQ(pieces.status, 0) << label;
        EXPECT_TRUE(whole.out == pieces.out) << label << ": outputs differ (" << whole.out.size() << " vs "
                                             << pieces.out.size() << " bytes)";
        EXPECT_EQ(whole.err, pieces.err) << label;
    }
}

TEST(Streaming, InvalidTextFallsBackToTheWholePath) {
    TempDir dir;
    std::string text = mixed_text(5u << 20) + "bad \xff byte\n";
    std::string file = dir.write("bad.txt", text);
    dir.age("bad.txt");
    RunResult whole = run_path({file, "-n"}, false);
    RunResult pieces = run_path({file, "-n"}, true);
    EXPECT_TRUE(whole.out == pieces.out);
    EXPECT_NE(pieces.out.find("bad \xef\xbf\xbd byte\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
