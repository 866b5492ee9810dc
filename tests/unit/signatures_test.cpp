/*
 * Tests the file signature lookup, which matches a file's bytes against a JSON table of hex
 * signatures and reports the MIME types that match. The fixture points Signatures at a table
 * written into a temporary directory and clears that path after each test, since the path is
 * static state shared by all tests. A result is a string: the entry chosen by the file's
 * extension, then other matches in brackets, "-" when nothing matches, or "lookup failed:"
 * followed by a reason.
 */
#include "service/report/signatures.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace velmora {
namespace {

class SignaturesTest : public ::testing::Test {
  protected:
    void TearDown() override { Signatures::set_table_path(std::nullopt); }
    void use_table(const std::string& json) {
        Signatures::set_table_path(dir.write("signatures.json", json));
    }
    velmora::test::TempDir dir;
};

// Each sign is "offset,hex", and each ? stands for one hex digit. zip and jar share a signature,
// docx extends it, far sits at offset 400, and ext sits at an offset no test file reaches.
const char* TABLE = R"({
  "png":  {"mime": "image/png", "signs": ["0,89504E47"]},
  "zip":  {"mime": "application/zip", "signs": ["0,504B0304"]},
  "docx": {"mime": "application/docx", "signs": ["0,504B030414000600"]},
  "jar":  {"mime": "application/java-archive", "signs": ["0,504B0304"]},
  "wav":  {"mime": "audio/wav", "signs": ["0,52494646????????57415645"]},
  "far":  {"mime": "application/far", "signs": ["400,46415221"]},
  "ext":  {"mime": "text/ext", "signs": ["1000000000000,41"]}
})";

TEST_F(SignaturesTest, DescribesPrimaryAndSecondaryMatches) {
    use_table(TABLE);
    // These bytes match both the zip signature and the longer docx one.
    const std::string zip_docx = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "rest";
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"a.png", "\x89PNG\r\n", "image/png (png)"},
        // Extension decides the primary entry; the other matches follow, longest signature
        // first, and an entry with an already matched signature is not repeated.
        {"a.zip", zip_docx, "application/zip (zip) [application/docx (docx)]"},
        {"a.docx", zip_docx, "application/docx (docx) [application/zip (zip)]"},
        {"a.jar", std::string("PK\x03\x04xx", 6),
         "application/java-archive (jar) [application/zip (zip)]"},
        {"noext", zip_docx, "[application/docx (docx);application/zip (zip)]"},
        {"a.png", "plain text", "-"},
        {"a.wav", "RIFF\x01\x02\x03\x04WAVEfmt ", "audio/wav (wav)"},
        {"a.wav", "RIFF\x01\x02\x03\x04WAVX", "-"},
        {"short.wav", "RIFF", "-"},  // too short for the signature
        {"", "", "-"},
        // A signature beyond the first 348 bytes is read on demand.
        {"x.far", std::string(400, 'x') + "FAR!", "application/far (far)"},
        {"x.far", std::string(399, 'x') + "FAR!", "-"},
    };
    for (const auto& c : cases) {
        // A file cannot be written under an empty name, so that case is stored as "empty", which
        // also has no extension.
        std::string name = *c.name ? c.name : "empty";
        EXPECT_EQ(Signatures::read_signature(dir.write(name, c.bytes)), c.expected) << c.name;
    }
}

TEST_F(SignaturesTest, MissingOrBrokenTableIsReportedAndRetried) {
    std::string file = dir.write("a.png", "\x89PNG");
    Signatures::set_table_path(dir.file("none.json"));
    // A missing table and an unparsable one give the same message.
    EXPECT_EQ(Signatures::read_signature(file), "lookup failed: Signatures not loaded");
    use_table("{ not json");
    EXPECT_EQ(Signatures::read_signature(file), "lookup failed: Signatures not loaded");
    // The table is loaded again on the next lookup once it is fixed.
    dir.write("signatures.json", TABLE);
    EXPECT_EQ(Signatures::read_signature(file), "image/png (png)");
}

TEST_F(SignaturesTest, UnreadableFileGivesTheSystemReason) {
    use_table(TABLE);
    // The text after "lookup failed:" is the system's error message for the failed open or read.
    EXPECT_EQ(Signatures::read_signature(dir.file("missing.png")),
              "lookup failed: No such file or directory");
    EXPECT_EQ(Signatures::read_signature(dir.path().string()), "lookup failed: Is a directory");
}

TEST(SignatureMatch, WildcardsAndLengths) {
    // match(data, signature) compares hex text from the start. A signature longer than the data
    // never matches, and an empty signature matches empty data.
    EXPECT_TRUE(Signatures::match("504B0304FF", "504B"));
    EXPECT_TRUE(Signatures::match("504B0304",
                                  "50??03"
                                  "04"));
    EXPECT_FALSE(Signatures::match("504B", "504B03"));
    EXPECT_FALSE(Signatures::match("504B", "514B"));
    EXPECT_TRUE(Signatures::match("", ""));
}

TEST(FileExtension, TakesTheTextAfterTheLastDotOfTheName) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {{"a.tar.gz", "gz"},        {"dir.d/file", ""}, {".bashrc", ""},  {"..x", ""},
                 {"/p/.hidden.txt", "txt"}, {"name.", ""},      {"Makefile", ""}, {"A.PNG", "PNG"}};
    // Only the last path component counts. A leading dot or a trailing dot gives no extension, and
    // letter case is kept.
    for (const auto& c : cases) EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
}

TEST(ShippedTable, LoadsAndRecognisesCommonFormats) {
    // With no path set, the lookup uses the table that ships with the program. The ELF check looks
    // only for the entry name in parentheses.
    Signatures::set_table_path(std::nullopt);
    velmora::test::TempDir dir;
    EXPECT_EQ(Signatures::read_signature(dir.write("x.png", "\x89PNG\r\n\x1a\n....")),
              "image/png (png)");
    EXPECT_EQ(Signatures::read_signature(dir.write("x.pdf", "%PDF-1.7\n")),
              "application/pdf (pdf)");
    std::string elf = Signatures::read_signature(dir.write("prog",
                                                           "\x7F"
                                                           "ELF\x02\x01\x01"));
    EXPECT_NE(elf.find("(elf)"), std::string::npos) << elf;
}

}  // namespace
}  // namespace velmora
