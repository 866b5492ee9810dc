// The editor's document against a plain vector of rows: random edits with a fixed seed, over
// files in several encodings and with every kind of line end, compared after every step; then
// what it writes, what it does when the file changes under it, and where reading stops at bytes
// that cannot be decoded.

#include "service/document/document.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file_bytes.hpp"
#include "service/text/encoding.hpp"
#include "service/text/utf32.hpp"
#include "temp_dir.hpp"

namespace velmora {
namespace {

using Line = std::u32string;
using Rows = std::vector<Line>;

/// The rows a text splits into: at LF, CR LF and lone CR; one more row than line ends.
Rows reference_rows(const std::string& text) {
    Rows rows(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            rows.emplace_back();
        } else {
            // Build the row from its UTF-8 bytes: decoded at the end.
            std::size_t end = text.find_first_of("\r\n", i);
            if (end == std::string::npos) end = text.size();
            rows.back() += to_u32(std::string_view(text).substr(i, end - i));
            i = end - 1;
        }
    }
    return rows;
}

std::string joined(const Rows& rows, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out += separator;
        out += to_utf8(rows[i]);
    }
    return out;
}

std::string written(const Document& document, std::string_view separator) {
    std::string out;
    document.write(separator, [&out](std::string_view piece) { out += piece; });
    return out;
}

void expect_same(const Document& document, const Rows& rows, const std::string& where) {
    ASSERT_EQ(document.size(), rows.size()) << where;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (document[r] != rows[r]) {
            ASSERT_EQ(to_utf8(document[r]), to_utf8(rows[r])) << where << ", row " << r;
        }
    }
}

/// A text of `rows` rows of varied lengths with characters of one to four bytes, its rows ended
/// by `separators` in turn, with or without a last line end.
std::string sample_text(std::mt19937& random, std::size_t rows,
                        const std::vector<std::string>& separators, bool final_end) {
    static const char* const pieces[] = {"a", "word ", "é", "€", "𝄞", "\t", "x y z", "0123456789"};
    std::string text;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t length = random() % 9 == 0 ? 300 + random() % 3000 : random() % 12;
        for (std::size_t i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        if (r + 1 < rows || final_end) text += separators[r % separators.size()];
    }
    return text;
}

/// One random operation, on both the document and the reference.
void random_step(std::mt19937& random, Document& document, Rows& rows, std::string& what) {
    const std::size_t n = rows.size();
    const std::size_t row = random() % n;
    switch (random() % 7) {
        case 0: {  // type into a row
            const std::size_t col = random() % (rows[row].size() + 1);
            rows[row].insert(col, U"ü!");
            document.edit(row).insert(col, U"ü!");
            what = "type";
            break;
        }
        case 1: {  // delete within a row
            if (rows[row].empty()) return;
            const std::size_t col = random() % rows[row].size();
            rows[row].erase(col, 1);
            document.edit(row).erase(col, 1);
            what = "delete";
            break;
        }
        case 2: {  // split a row
            const std::size_t col = random() % (rows[row].size() + 1);
            Line rest = rows[row].substr(col);
            rows[row].erase(col);
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row) + 1, rest);
            document.edit(row).erase(col);
            document.insert(row + 1, rest);
            what = "split";
            break;
        }
        case 3: {  // join with the next row
            if (row + 1 >= n) return;
            Line next = rows[row + 1];
            rows[row] += next;
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row) + 1);
            document.edit(row) += next;
            document.erase(row + 1, row + 2);
            what = "join";
            break;
        }
        case 4: {  // remove a range of rows
            if (n < 2) return;
            const std::size_t last = std::min(n - 1, row + 1 + random() % 40);
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(row),
                       rows.begin() + static_cast<std::ptrdiff_t>(last));
            document.erase(row, last);
            what = "erase";
            break;
        }
        case 5: {  // paste several rows
            Rows pasted = {U"pasted 1", U"", U"pasted ☃"};
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row), pasted.begin(),
                        pasted.end());
            document.insert(row, pasted);
            what = "paste";
            break;
        }
        case 6: {  // replace a row's whole text
            rows[row] = U"replaced";
            document.edit(row) = U"replaced";
            what = "replace";
            break;
        }
    }
}

struct FileCase {
    const char* name;
    const char* encoding;
    std::vector<std::string> separators;
    bool final_end;
};

const FileCase FILE_CASES[] = {
    {"utf-8, LF", "utf-8", {"\n"}, true},
    {"utf-8, CR LF, no last line end", "utf-8", {"\r\n"}, false},
    {"utf-8, lone CR", "utf-8", {"\r"}, true},
    {"utf-8, mixed line ends", "utf-8", {"\n", "\r\n", "\r", "\n"}, false},
    {"utf-16 with its byte-order mark", "utf-16", {"\r\n"}, true},
    {"utf-8-sig", "utf-8-sig", {"\n"}, true},
    {"latin-1", "latin-1", {"\n"}, false},
    {"cp1252", "cp1252", {"\r\n", "\n"}, true},
};

TEST(Document, RandomEditsMatchAPlainListOfRowsInEveryEncoding) {
    for (const FileCase& c : FILE_CASES) {
        std::mt19937 random(1234);
        // More than the first reads and the read blocks take, so that rows come from several.
        std::string text = sample_text(random, 900, c.separators, c.final_end);
        const bool narrow =
            std::string(c.encoding) == "latin-1" || std::string(c.encoding) == "cp1252";
        if (narrow) {
            // only characters the single-byte encodings hold
            Rows rows = reference_rows(text);
            for (Line& row : rows) {
                for (char32_t& ch : row) {
                    if (ch > 0xFF) ch = U'?';
                }
            }
            std::string narrowed;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (i > 0) narrowed += c.separators[(i - 1) % c.separators.size()];
                narrowed += to_utf8(rows[i]);
            }
            text = narrowed;
        }
        Rows rows = reference_rows(text);
        test::TempDir dir;
        const std::string path = dir.write("text", encode(text, c.encoding, ErrorMode::STRICT));
        Document document;
        document.open(RowSource::open_file(path, c.encoding));
        // The rows come into view a few at a time, as the editor asks for them.
        for (std::size_t shown = 5; shown < rows.size(); shown += 97) {
            document.load_upto(shown);
            ASSERT_EQ(document.size(), shown) << c.name;
            ASSERT_EQ(to_utf8(document[shown - 1]), to_utf8(rows[shown - 1])) << c.name;
        }
        document.load_upto(SIZE_MAX);
        ASSERT_TRUE(document.fully_loaded()) << c.name;
        expect_same(document, rows, c.name);
        for (int step = 0; step < 400; ++step) {
            std::string what;
            random_step(random, document, rows, what);
            expect_same(document, rows,
                        std::string(c.name) + ", step " + std::to_string(step) + " (" + what + ")");
        }
        EXPECT_TRUE(written(document, "\n") == joined(rows, "\n")) << c.name;
        EXPECT_TRUE(written(document, "\r\n") == joined(rows, "\r\n")) << c.name;
        EXPECT_TRUE(document.source()->failure().empty()) << c.name;
    }
}

TEST(Document, EditsBeforeTheRestOfTheFileIsReadKeepTheirPlace) {
    std::mt19937 random(99);
    std::string text = sample_text(random, 3000, {"\n"}, true);
    Rows rows = reference_rows(text);
    test::TempDir dir;
    const std::string path = dir.write("text", text);
    Document document;
    document.open(RowSource::open_file(path, "utf-8"));
    document.load_upto(30);
    Rows shown(rows.begin(), rows.begin() + 30);
    for (int step = 0; step < 200; ++step) {
        std::string what;
        random_step(random, document, shown, what);
        expect_same(document, shown, "step " + std::to_string(step) + " (" + what + ")");
    }
    // The rest of the file comes after whatever became of the rows shown so far.
    document.load_upto(SIZE_MAX);
    shown.insert(shown.end(), rows.begin() + 30, rows.end());
    expect_same(document, shown, "after reading the rest");
    EXPECT_TRUE(written(document, "\n") == joined(shown, "\n"));
}

TEST(Document, TextOfASavedViewKeepsCarriageReturnsInsideRows) {
    Document document;
    document.open(RowSource::of_text("a\rb\nc\r\n\nd", LineEnds::LF_ONLY));
    document.load_upto(SIZE_MAX);
    expect_same(document, {U"a\rb", U"c\r", U"", U"d"}, "saved view");
    EXPECT_EQ(written(document, "\n"), "a\rb\nc\r\n\nd");
}

TEST(Document, UndecodableBytesStopReadingAfterTheRowsBeforeThem) {
    struct Case {
        const char* name;
        std::size_t good_rows;  // rows before the bad byte's row
        std::size_t row_length;
    } cases[] = {
        {"bad byte on row 61 of a small file", 60, 20},
        // the bad byte lies past the first reads, so rows come from several of them
        {"bad byte after the first megabyte", 20000, 80},
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t r = 0; r < c.good_rows; ++r) text += std::string(c.row_length, 'a') + "\n";
        text += "bad \xff here\n";
        for (int r = 0; r < 40; ++r) text += "after\n";
        test::TempDir dir;
        const std::string path = dir.write("text", text);
        Document document;
        document.open(RowSource::open_file(path, "utf-8"));
        document.load_upto(SIZE_MAX);
        EXPECT_EQ(document.size(), c.good_rows) << c.name;
        EXPECT_TRUE(document.fully_loaded()) << c.name;
        const std::size_t position = c.good_rows * (c.row_length + 1) + 4;
        EXPECT_EQ(document.source()->failure(),
                  "'utf-8' codec can't decode byte 0xff in position " + std::to_string(position) +
                      ": invalid start byte")
            << c.name;
    }
}

TEST(Document, FileChangedOnDiskIsNotReadFurtherAndNeverWrittenMixed) {
    std::string text;
    for (int r = 0; r < 50000; ++r) text += "row " + std::to_string(r) + "\n";
    test::TempDir dir;
    const std::string path = dir.write("text", text);
    Document document;
    document.open(RowSource::open_file(path, "utf-8"));
    document.load_upto(30);
    const std::string first = to_utf8(document[0]);
    // Another program rewrites the file in place while it is open.
    dir.write("text", std::string(text.size() + 10, 'Z'));
    EXPECT_FALSE(document.load_upto(SIZE_MAX));
    EXPECT_TRUE(document.source()->out_of_sync());
    EXPECT_EQ(document.source()->failure(), RowSource::OUT_OF_SYNC);
    EXPECT_EQ(document.size(), 30u);
    EXPECT_EQ(to_utf8(document[0]), first);  // read before the change
    std::string out;
    EXPECT_THROW(document.write("\n", [&out](std::string_view piece) { out += piece; }), IoError);
    EXPECT_EQ(out.find('Z'), std::string::npos);
}

}  // namespace
}  // namespace velmora
