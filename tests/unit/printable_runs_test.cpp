// Runs written as they are found must not depend on where the input is cut into pieces, and
// must equal the runs of the text with its color sequences stripped first.
#include "processor/printing/printable_runs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "service/io/output.hpp"
#include "service/query/ansi_line.hpp"

namespace velmora {
namespace {

/// What the writer prints for `text` cut into two pieces at `cut` (npos: one piece).
std::string written(std::string_view text, std::size_t cut, bool strip, std::size_t min) {
    std::FILE* file = std::tmpfile();
    {
        OutputStream output(fileno(file));
        PrintableRunWriter runs(output, min, strip);
        std::string pending(text.substr(0, cut == std::string::npos ? text.size() : cut));
        std::size_t used = runs.feed(pending, cut != std::string::npos);
        if (cut != std::string::npos) {
            // the unused bytes come again, with the rest
            std::string rest = pending.substr(used) + std::string(text.substr(cut));
            EXPECT_EQ(runs.feed(rest, false), rest.size());
        }
        runs.finish();
    }
    std::string out(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    std::size_t n = std::fread(out.data(), 1, out.size(), file);
    out.resize(n);
    std::fclose(file);
    return out;
}

/// The reference: strip first (when asked), then every run of at least `min` printable bytes.
std::string reference(std::string_view text, bool strip, std::size_t min) {
    std::string t = strip ? strip_ansi_text(text) : std::string(text);
    std::string out;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t start = i;
        while (i < t.size() && t[i] >= 32 && t[i] <= 126) ++i;
        if (i - start >= min) out += t.substr(start, i - start) + "\n";
        if (i == start) ++i;
    }
    return out;
}

TEST(PrintableRuns, AnyCutGivesTheRunsOfTheStrippedText) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "abc\x1b[31mdef\x1b[0m ghi\x01\x1b[1;32m\x02jkl\n\x1b[",
        "ab\x1b[31mcd\x1b[xno\x01yes\x1b[12;34Hend\x1b[0m",
        "\x1b[0m\x1b[1mstart\x00zz\xc3\xa4long enough\xffx\x1b"s,
        "plain words only",
        "\x01",
    };
    for (const std::string& text : texts) {
        for (bool strip : {true, false}) {
            for (std::size_t min : {1u, 4u}) {
                const std::string expected = reference(text, strip, min);
                ASSERT_EQ(written(text, std::string::npos, strip, min), expected) << text;
                for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                    ASSERT_EQ(written(text, cut, strip, min), expected)
                        << text << " cut at " << cut;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
