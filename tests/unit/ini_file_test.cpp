/*
 * Checks IniDocument against its reader rules, its error reports, its written format and its
 * editing calls. IniDocument::parse returns a variant holding either a document or an
 * IniParseError with a line and a reason. Serializing and parsing again must give back the same
 * entries and text. Most tests are tables of cases, and SCOPED_TRACE puts each case's name or text
 * on any failure.
 */
#include "persistence/ini_file.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace velmora {
namespace {

// A parse error becomes a non-fatal failure that shows its line and reason. An empty document
// comes back so the caller's own checks still run and fail, instead of reading the wrong variant.
IniDocument parse_ok(std::string_view text) {
    auto parsed = IniDocument::parse(text);
    if (auto* e = std::get_if<IniParseError>(&parsed)) {
        ADD_FAILURE() << "line " << e->line << ": " << e->reason;
        return {};
    }
    return std::get<IniDocument>(parsed);
}

using Entries = std::vector<IniDocument::Entry>;

// Values are kept as written, quotes included; only white space around keys and values is trimmed.
// An indented line after an entry continues its value, joined with "\n" and with its indentation
// removed. Empty lines inside a continued value stay, and trailing ones are dropped. A line
// indented the same as the entry above starts a new entry.
TEST(IniFile, ReadsEntriesWithTheReaderRules) {
    struct Case {
        const char* name;
        const char* text;
        Entries expected;  // entries of section [S]
    };
    const Case cases[] = {
        {"delimiter equals", "[S]\nkey = \"7\"\n", {{"key", "\"7\""}}},
        {"delimiter colon", "[S]\nkey: value\n", {{"key", "value"}}},
        {"first delimiter wins", "[S]\n-x = \"a = b: c\"\n", {{"-x", "\"a = b: c\""}}},
        {"white space trimmed", "[S]\n   key   =   v  w  \t\n", {{"key", "v  w"}}},
        {"keys folded", "[S]\nPeek_SIZE = 1\n", {{"peek_size", "1"}}},
        {"non-ASCII keys folded", "[S]\n-ÄÖ = 1\n", {{"-äö", "1"}}},
        {"comments and empty lines",
         "# c\n[S]\n; c\n\n  # indented comment\na = 1\n\nb = 2\n",
         {{"a", "1"}, {"b", "2"}}},
        {"continuation joined by line break",
         "[S]\nk = \"\n\t\"\nz = 1\n",
         {{"k", "\"\n\""}, {"z", "1"}}},
        {"empty line inside a continued value kept", "[S]\nk = a\n\n\tb\n", {{"k", "a\n\nb"}}},
        {"trailing empty lines dropped", "[S]\nk = a\n\tb\n\n\n", {{"k", "a\nb"}}},
        {"empty value", "[S]\nk =\n", {{"k", ""}}},
        {"CR LF and CR line ends",
         "[S]\r\na = 1\r\nb = 2\rc = 3",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"byte-order mark", "\xEF\xBB\xBF[S]\na = 1\n", {{"a", "1"}}},
        {"percent signs are plain text", "[S]\na = \"%(x)s %%\"\n", {{"a", "\"%(x)s %%\""}}},
        {"same indentation is a new entry", "[S]\n  a = 1\n  b = 2\n", {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument doc = parse_ok(c.text);
        EXPECT_EQ(doc.entries("S"), c.expected);
    }
}

TEST(IniFile, RejectsWhatCannotBeReadAndNamesTheLine) {
    struct Case {
        const char* text;
        std::size_t line;
        const char* reason;
    };
    const Case cases[] = {
        {"a = 1\n[S]\n", 1, "text before the first section header"},
        {"# only a comment\n\nstray\n", 3, "text before the first section header"},
        {"[S]\na = 1\n[T]\n[S]\n", 4, "the section [S] occurs twice"},
        {"[S]\na = 1\nA = 2\n", 3, "the key 'a' occurs twice in [S]"},
        {"[S]\njust words\n", 2, "an entry needs '=' or ':' between key and value"},
        {"[S]\n = 1\n", 2, "an entry needs a key"},
        {"[S]\na = 1\nb = \xff\n", 3, "the text is not valid UTF-8"},
        {"[S]\na = \xc3\x28\n", 2, "the text is not valid UTF-8"},
        {"[S]\na = \xed\xa0\x80\n", 2, "the text is not valid UTF-8"},  // a surrogate
        {"[S]\na = \xc0\xaf\n", 2, "the text is not valid UTF-8"},      // overlong
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = IniDocument::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<IniParseError>(parsed));
        EXPECT_EQ(std::get<IniParseError>(parsed).line, c.line);
        EXPECT_EQ(std::get<IniParseError>(parsed).reason, c.reason);
    }
}

// set creates a missing section, as with CONSTS here. Keys are written folded ("-X" becomes "-x").
// A "\n" in a value is written as a line break plus a tab. An empty value still gets "key = " with
// its trailing space, and each section ends with an empty line.
TEST(IniFile, WritesSectionsEntriesAndContinuationLines) {
    IniDocument doc;
    doc.add_section("COMMANDS");
    doc.set("COMMANDS", "-X", "\"--ln --dec\"");
    doc.set("CONSTS", "peek_size", "\"7\"");
    doc.set("CONSTS", "strings_delimeter", "\"\n\"");
    doc.set("CONSTS", "empty", "");
    EXPECT_EQ(doc.serialize(),
              "[COMMANDS]\n-x = \"--ln --dec\"\n\n"
              "[CONSTS]\npeek_size = \"7\"\nstrings_delimeter = \"\n\t\"\nempty = \n\n");
    EXPECT_EQ(IniDocument().serialize(), "");
}

// The values cover a quoted tab, an empty line inside a continued value, quoted outer spaces that
// trimming must not touch, and non-ASCII text. Reading them back must give the same entries, and
// writing again must give the same text.
TEST(IniFile, WrittenDocumentReadsBackUnchanged) {
    IniDocument doc;
    const Entries values = {
        {"a", "\"\t\""}, {"b", "\"x\n\ny\""}, {"c", "\" lead and trail \""}, {"d", "Fore.RED"},
        {"e", "[1;31m"}, {"f", "\"ä €\""},    {"g", "\"line\nbreaks\""}};
    for (const auto& [k, v] : values) doc.set("S", k, v);
    doc.set("T", "k", "v");
    IniDocument back = parse_ok(doc.serialize());
    EXPECT_EQ(back.entries("S"), values);
    EXPECT_EQ(back.entries("T"), (Entries{{"k", "v"}}));
    EXPECT_EQ(back.serialize(), doc.serialize());
}

// A lone CR and a CR LF inside a value are both written as continuation breaks. Reading back
// therefore gives "a\nb\nc", not the original "a\rb\r\nc".
TEST(IniFile, CarriageReturnInsideAValueIsWrittenAsALineBreak) {
    IniDocument doc;
    doc.set("S", "k", "a\rb\r\nc");
    EXPECT_EQ(doc.serialize(), "[S]\nk = a\n\tb\n\tc\n\n");
    EXPECT_EQ(parse_ok(doc.serialize()).get("S", "k"), "a\nb\nc");
}

// Keys fold on lookup, but section names must match exactly. set replaces an existing key in place
// and appends a new one. remove gives false when the key or the section is absent. add_section on
// an existing section keeps its place, and removing a missing section does nothing.
TEST(IniFile, SetGetRemoveFoldKeysAndKeepOrder) {
    IniDocument doc = parse_ok("[COLORS]\nz = 1\n[CONSTS]\nB = 2\na = 3\nunknown_key = 4\n");
    EXPECT_EQ(doc.get("CONSTS", "b"), "2");
    EXPECT_EQ(doc.get("CONSTS", "B"), "2");
    EXPECT_EQ(doc.get("consts", "b"), std::nullopt);  // section names are case-sensitive
    doc.set("CONSTS", "B", "20");                     // keeps its place
    doc.set("CONSTS", "New", "5");                    // appended
    EXPECT_EQ(doc.entries("CONSTS"),
              (Entries{{"b", "20"}, {"a", "3"}, {"unknown_key", "4"}, {"new", "5"}}));
    EXPECT_TRUE(doc.remove("CONSTS", "A"));
    EXPECT_FALSE(doc.remove("CONSTS", "a"));
    EXPECT_FALSE(doc.remove("MISSING", "a"));
    doc.add_section("COMMANDS");
    doc.add_section("COLORS");  // exists: stays first
    doc.remove_section("CONSTS");
    doc.remove_section("MISSING");
    EXPECT_EQ(doc.serialize(), "[COLORS]\nz = 1\n\n[COMMANDS]\n\n");
}

}  // namespace
}  // namespace velmora
