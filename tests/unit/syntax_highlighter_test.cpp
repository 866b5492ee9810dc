// Syntax highlighting: the registry and suffix rule, the tokenizer with its multi-line state, one
// golden token list per built-in language, the color pairs, the editor's row cache, and the
// editor drawing colored text and running the F4 language dialog on a recording screen.

#include "service/syntax/syntax_highlighter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "domain/errors.hpp"
#include "editor_fixture.hpp"
#include "fullscreen/editor/editor_syntax.hpp"
#include "service/text/utf32.hpp"

namespace velmora {
namespace {

// Looks up a built-in language through the same get_plugin path the editor uses; an unknown name
// records a failure naming it and returns null.
std::shared_ptr<const SyntaxHighlighter> language(std::string_view name) {
    auto highlighter = SyntaxRegistry::builtin().get_plugin(name);
    EXPECT_NE(highlighter, nullptr) << name;
    return highlighter;
}

/// Tokens as "type text", the text cut from the line by the token's columns.
std::vector<std::string> described(std::string_view line, const std::vector<SyntaxToken>& tokens) {
    // Token columns count characters (UTF-32 code units), not UTF-8 bytes, so the line is widened
    // before cutting. In "é1" the number token spans columns 1 to 2, while in UTF-8 byte 1 is the
    // middle of "é".
    std::u32string text = to_u32(line);
    std::vector<std::string> out;
    for (const SyntaxToken& t : tokens) {
        // Each entry is the type's name, one space, then the covered text, e.g. "number 12", so
        // golden lists compare both type and extent at once.
        out.push_back(token_type_name(t.type) + " " +
                      to_utf8(text.substr(t.start, t.end - t.start)));
    }
    return out;
}

/// Tokenizes lines one after the other, each starting in the state the previous one ended in.
struct Lines {
    // One described token list per input line, in input order.
    std::vector<std::vector<std::string>> tokens;
    // Parallel to tokens: states[i] is the end state of line i and so the start state of line i +
    // 1.
    std::vector<SyntaxState> states;
};
Lines tokenize_lines(const SyntaxHighlighter& highlighter, const std::vector<std::string>& lines) {
    Lines out;
    // The first line always starts outside any multi-line region.
    SyntaxState state = NO_SYNTAX_STATE;
    for (const std::string& line : lines) {
        TokenizedLine result = highlighter.tokenize_line(std::string_view(line), state);
        out.tokens.push_back(described(line, result.tokens));
        out.states.push_back(result.state);
        // Feeding each end state into the next call is what lets a triple quote or block comment
        // opened on one line color the lines after it.
        state = result.state;
    }
    return out;
}

using Tokens = std::vector<std::string>;

/// A language with a name and suffixes and nothing else yet.
LanguageDefinition named(std::string name, std::vector<std::string> extensions = {".t"}) {
    // Only name and extensions are set; every keyword list, pattern and delimiter stays empty, so
    // each test adds exactly the parts it checks. The default ".t" meets register_language's need
    // for at least one extension.
    LanguageDefinition language;
    language.name = std::move(name);
    language.extensions = std::move(extensions);
    return language;
}

// ---------------------------------------------------------------------------------------------
// Registry

TEST(SyntaxRegistry, LooksUpSuffixesBeforeNamesCaseFolded) {
    // A fresh registry rather than builtin(), so nothing registered here is seen by other tests.
    SyntaxRegistry registry;
    // "Alpha" claims the suffix ".beta", which has the same letters as the next language's name,
    // to show suffixes are tried first.
    auto first = registry.register_language(named("Alpha", {".A", ".beta"}));
    auto beta = registry.register_language(named("Beta", {".b"}));
    // Suffixes are case-folded: ".a" finds the one registered as ".A".
    EXPECT_EQ(registry.get_plugin(".a"), first);
    EXPECT_EQ(registry.get_plugin("ALPHA"), first);
    EXPECT_EQ(registry.get_plugin(".BETA"), first);  // the suffix, not the language "beta"
    EXPECT_EQ(registry.get_plugin("beta"), beta);
    EXPECT_EQ(registry.get_plugin(""), nullptr);
    // "a" has no dot and is neither a registered name nor a registered suffix, so lookup finds
    // nothing.
    EXPECT_EQ(registry.get_plugin("a"), nullptr);

    // A later language of the same name replaces it; its suffixes stay as registered.
    auto second = registry.register_language(named("alpha", {".Al"}));
    EXPECT_EQ(registry.get_plugin("Alpha"), second);
    // available returns entries sorted by name; the earlier "Alpha" entry was replaced, so two
    // remain.
    std::vector<SyntaxRegistry::Entry> all = registry.available();
    ASSERT_EQ(all.size(), 2u);
    // The stored name is the one given by the latest registration.
    EXPECT_EQ(all[0].name, "alpha");
    EXPECT_EQ(all[0].highlighter, second);
    // Only the replacement's suffixes are listed; ".A" and ".beta" from the first registration are
    // not.
    EXPECT_EQ(all[0].extensions, std::vector<std::string>{".Al"});
    EXPECT_EQ(all[1].name, "beta");
}

TEST(SyntaxRegistry, RegisterNeedsNameAndExtensions) {
    SyntaxRegistry registry;
    struct Case {
        LanguageDefinition language;
        std::string message;
    } cases[] = {
        {named("", {".x"}), "register requires 'name'"},
        {named("x", {}), "register requires 'extensions'"},
    };
    // Each case must throw VelmoraError with exactly the given message; reaching ADD_FAILURE means
    // the definition was accepted.
    for (const Case& c : cases) {
        try {
            registry.register_language(c.language);
            ADD_FAILURE() << c.message;
        } catch (const VelmoraError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A rejected registration leaves no entry behind.
    EXPECT_TRUE(registry.available().empty());
}

TEST(SyntaxRegistry, BuiltinLanguagesAreSortedByName) {
    std::vector<std::string> names;
    // The expected list is alphabetical, which is the order the editor's language dialog shows.
    for (const auto& entry : SyntaxRegistry::builtin().available()) names.push_back(entry.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"autoit", "c/c++", "java", "lua", "python", "rust"}));
    // The suffix lookup folds case, so ".H++" reaches C/C++, and it returns the very same shared
    // pointer as the lookup by name.
    EXPECT_EQ(SyntaxRegistry::builtin().get_plugin(".H++"), language("c/c++"));
    EXPECT_EQ(SyntaxRegistry::builtin().get_plugin(".pyi"), language("python"));
}

// The suffix runs from the last dot of the last path component and keeps its case. A dot that
// starts the component (hidden file), ends it, or sits in a directory name gives no suffix, but a
// hidden file with a later dot, as in ".hidden.lua", still has one.
TEST(SyntaxRegistry, SuffixIsTheLastDotOfTheLastComponent) {
    struct Case {
        std::string path;
        std::string suffix;
    } cases[] = {
        {"main.py", ".py"},
        {"/src/x.tar.gz", ".gz"},
        {".bashrc", ""},
        {"notes.", ""},
        {"Makefile", ""},
        {"dir.d/README", ""},
        {"dir/.hidden.lua", ".lua"},
        {"a/b/C.JAVA", ".JAVA"},
        {"..", ""},
    };
    // The path is streamed so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(file_suffix(c.path), c.suffix) << c.path;
}

// ---------------------------------------------------------------------------------------------
// Building the plain pattern

TEST(SyntaxHighlighter, PlainPatternPutsLongerWordsFirstAndKeepsThePartsInOrder) {
    LanguageDefinition t = named("t");
    // The expected pattern shows keywords ordered longest first, ties alphabetical: "aa" comes
    // before "ab" although given the other way. Alternation takes the first alternative that
    // matches, so a longer word must not be shadowed by its prefix.
    t.keywords = {"b", "ab", "aa", "abc"};
    // Case-insensitivity applies only to the keyword alternation, as a scoped (?i:...) group, not
    // to the whole pattern.
    t.keywords_case_insensitive = true;
    // A builtin only matches with an opening parenthesis ahead, spaces allowed between, through
    // the look-ahead in the expected text.
    t.builtins = {"f"};
    // The number pattern is wrapped in (?x:...), verbose mode, where whitespace is ignored, so "\d
    // + x" acts as "\d+x".
    t.number_pattern = "\\d + x";
    // The empty extra pattern is dropped instead of adding an empty alternative; the non-empty one
    // is appended as written, after the number part.
    t.extra_plain_patterns = {"", "(?P<op>!)"};
    SyntaxHighlighter h(t);
    EXPECT_EQ(h.plain_pattern_text(),
              "(?P<keyword>\\b(?i:abc|aa|ab|b)\\b)|(?P<builtin>\\b(?:f)\\b(?=\\s*\\())|"
              "(?P<number>(?x:\\d + x))|(?P<op>!)");
    // A language with no parts yields an empty pattern text.
    EXPECT_EQ(SyntaxHighlighter(named("t")).plain_pattern_text(), "");
}

TEST(SyntaxHighlighter, FirstMatchingPartWinsAndUnmappedGroupsGiveNoToken) {
    LanguageDefinition t = named("t");
    t.keywords = {"if"};
    t.number_pattern = "\\d+";
    t.extra_plain_patterns = {"(?P<word>\\w+)", "(?P<bang>!)"};
    // Only the group "word" maps to a token type; "bang" stays unmapped, and "keyword" and
    // "number" map without an entry here.
    t.extra_group_to_token = {{"word", "word"}};
    SyntaxHighlighter h(t);
    // At "12ab" the number part comes before the word part and wins, although the word part
    // would match more; "!" has no token type.
    std::string line = "if 12ab x!";
    // Alternatives are tried in order at each position: "if" is a keyword, "12" a number because
    // the number part precedes the word part, then "ab" and "x" are words, and "!" matches but
    // yields nothing.
    EXPECT_EQ(described(line, h.tokenize_line(std::string_view(line), NO_SYNTAX_STATE).tokens),
              (Tokens{"keyword if", "number 12", "word ab", "word x"}));
}

// ---------------------------------------------------------------------------------------------
// Tokenizing

TEST(SyntaxTokenizer, PythonCallAssignmentAndComment) {
    auto py = language("python");
    std::string line = "value = compute(1)  # the answer";
    // "value" and "compute" match no part and get no token, nor do spaces; the comment token runs
    // to the end of the line, its "#" included.
    EXPECT_EQ(tokenize_lines(*py, {line}).tokens[0],
              (Tokens{"symbols =", "symbols (", "number 1", "symbols )", "comment # the answer"}));
}

TEST(SyntaxTokenizer, BuiltinNeedsAnOpeningParenthesis) {
    auto py = language("python");
    struct Case {
        std::string line;
        Tokens tokens;
    } cases[] = {
        {"print (x)", {"builtin print", "symbols (", "symbols )"}},
        {"print", {}},
        {"print.x", {"symbols ."}},
        {"True(1)", {"keyword True", "symbols (", "number 1", "symbols )"}},  // keywords first
    };
    // "print (x)" is a builtin because the look-ahead allows spaces; a bare "print" or "print.x"
    // has no parenthesis; in "True(1)" the keyword part comes before the builtin part and wins.
    for (const Case& c : cases)
        EXPECT_EQ(tokenize_lines(*py, {c.line}).tokens[0], c.tokens) << c.line;
}

TEST(SyntaxTokenizer, PythonTripleQuotesCarryTheStateOverLines) {
    auto py = language("python");
    // The first line opens a triple-quoted string, the empty and comment-like lines lie inside it,
    // and the last closes it.
    Lines r = tokenize_lines(*py, {"s = \"\"\"doc", "", "  # not a comment", "end\"\"\" + 1"});
    EXPECT_EQ(r.tokens[0], (Tokens{"symbols =", "string \"\"\"doc"}));
    // State values are opaque; the tests only compare them with each other and with
    // NO_SYNTAX_STATE.
    EXPECT_NE(r.states[0], NO_SYNTAX_STATE);
    EXPECT_EQ(r.tokens[1], Tokens{});  // an empty line passes the state on unchanged
    EXPECT_EQ(r.states[1], r.states[0]);
    // Inside a region the whole line is one string token, leading spaces included, and "#" starts
    // no comment.
    EXPECT_EQ(r.tokens[2], Tokens{"string   # not a comment"});
    // The closing delimiter belongs to the string token; plain tokenizing resumes right after it.
    EXPECT_EQ(r.tokens[3], (Tokens{"string end\"\"\"", "symbols +", "number 1"}));
    EXPECT_EQ(r.states[3], NO_SYNTAX_STATE);
    // The two kinds of triple quotes are different states, and a region may close at once.
    Lines other = tokenize_lines(*py, {"'''x", "''' '''", "x = '''''' + 1"});
    EXPECT_NE(other.states[0], r.states[0]);
    EXPECT_EQ(other.tokens[1], (Tokens{"string '''", "string '''"}));
    EXPECT_EQ(other.states[1], other.states[0]);
    EXPECT_EQ(other.tokens[2], (Tokens{"string x = '''", "string ''' + 1"}));
    EXPECT_EQ(other.states[2], other.states[0]);
    // Starting outside any region, "''''''" opens and closes a triple-quoted string at once,
    // giving one empty-bodied string token.
    EXPECT_EQ(tokenize_lines(*py, {"x = '''''' + 1"}).tokens[0],
              (Tokens{"symbols =", "string ''''''", "symbols +", "number 1"}));
}

TEST(SyntaxTokenizer, EscapeCharacterKeepsARegionClosed) {
    auto java = language("java");
    Lines escaped = tokenize_lines(*java, {"a \\/* b */ c"});
    EXPECT_EQ(escaped.tokens[0], (Tokens{"symbols /", "symbols *", "symbols *", "symbols /"}));
    EXPECT_EQ(escaped.states[0], NO_SYNTAX_STATE);
    // Rust has no escape character: the same text opens a comment there.
    auto rust = language("rust");
    EXPECT_EQ(tokenize_lines(*rust, {"a \\/* b */ c"}).tokens[0], (Tokens{"comment /* b */"}));
    // An escaped delimiter at one step may still open a region further on.
    EXPECT_EQ(tokenize_lines(*java, {"\\/* x /* y"}).tokens[0],
              (Tokens{"symbols /", "symbols *", "comment /* y"}));
}

TEST(SyntaxTokenizer, LuaLongCommentEndsOnlyWithTheSameLevel) {
    // A Lua long comment "--[==[" closes only with a bracket of the same number of "=", here
    // "]==]".
    auto lua = language("lua");
    Lines r = tokenize_lines(*lua, {"x = 1 --[==[ open", "still ]] inside ]=] too", "]==] print(2)",
                                    "--[[ a ]] y -- rest"});
    // "x" gets no token; the comment starts at "--[==[" and runs to the end of the line while the
    // region stays open.
    EXPECT_EQ(r.tokens[0], (Tokens{"symbols =", "number 1", "comment --[==[ open"}));
    EXPECT_EQ(r.tokens[1], Tokens{"comment still ]] inside ]=] too"});
    // After "]==]" closes the region, plain tokenizing resumes: "print" followed by "(" is a
    // builtin.
    EXPECT_EQ(r.tokens[2],
              (Tokens{"comment ]==]", "builtin print", "symbols (", "number 2", "symbols )"}));
    // At "--[[" the region start and the comment prefix tie; the region wins.
    EXPECT_EQ(r.tokens[3], (Tokens{"comment --[[ a ]]", "comment -- rest"}));
    EXPECT_EQ(r.states[3], NO_SYNTAX_STATE);
    // Levels are states of their own; the same level is the same state.
    Lines levels = tokenize_lines(*lua, {"--[=[", "--[=[ again"});
    EXPECT_EQ(levels.tokens[1], Tokens{"comment --[=[ again"});  // inside the first region
    EXPECT_EQ(levels.states[1], levels.states[0]);
    // A fresh line opening level one gives the same state as the one carried over, so the state
    // depends on the level alone.
    EXPECT_EQ(lua->tokenize_line(std::string_view("--[=["), NO_SYNTAX_STATE).state,
              levels.states[0]);
    // The level-two region of the first block and the level-one region differ as states.
    EXPECT_NE(r.states[0], levels.states[0]);
}

TEST(SyntaxTokenizer, AutoitRegionDelimitersIgnoreCase) {
    // AutoIt block comments "#cs"/"#ce" match in any case; lines between them, keywords included,
    // are all comment.
    auto au3 = language("autoit");
    Lines r = tokenize_lines(*au3, {"#CS", "Local $x", "#ce", "Local $x"});
    EXPECT_EQ(r.tokens[0], Tokens{"comment #CS"});
    EXPECT_EQ(r.tokens[1], Tokens{"comment Local $x"});
    EXPECT_EQ(r.tokens[2], Tokens{"comment #ce"});
    // After "#ce" the region is closed: "Local" is a keyword and "$x" a variable again.
    EXPECT_EQ(r.tokens[3], (Tokens{"keyword Local", "variable $x"}));
    EXPECT_EQ(r.states[3], NO_SYNTAX_STATE);
}

TEST(SyntaxTokenizer, PlainSegmentsEndAtStringsForLookArounds) {
    // Plain text is cut into segments at strings and the plain pattern runs on each segment alone,
    // so anchors and look-arounds see a segment's start rather than the quote before it.
    auto py = language("python");
    struct Case {
        std::string line;
        Tokens tokens;
    } cases[] = {
        // After a string the number's look-behind sees the start of a segment, not the quote.
        {"'a'1", {"string 'a'", "number 1"}},
        {"a1", {}},
        {"'it\\'s' #", {"string 'it\\'s'", "comment #"}},
        {"\"unclosed", {}},
        {"x = '#' # c", {"symbols =", "string '#'", "comment # c"}},
    };
    // "a1" shows the number's look-behind rejecting a digit after a letter; an escaped quote keeps
    // the string open; an unclosed quote gives no token; "#" inside a string starts no comment.
    for (const Case& c : cases)
        EXPECT_EQ(tokenize_lines(*py, {c.line}).tokens[0], c.tokens) << c.line;
}

TEST(SyntaxTokenizer, ColumnsCountCharacters) {
    auto py = language("python");
    // "é" and the character after it, which lies outside the Basic Multilingual Plane, are one
    // column each, so the string spans columns 0 to 4 though it is 8 bytes in UTF-8. "+" lands at
    // 5 and "1" at 7.
    std::u32string line = U"\"\u00e9\U0001F600\" + 1";
    // The UTF-32 overload takes characters directly, with no conversion from UTF-8.
    TokenizedLine r = py->tokenize_line(std::u32string_view(line), NO_SYNTAX_STATE);
    // "symbols" is resolved with token_type by name.
    EXPECT_EQ(r.tokens,
              (std::vector<SyntaxToken>{
                  {0, 4, TOKEN_STRING}, {5, 6, token_type("symbols")}, {7, 8, TOKEN_NUMBER}}));
}

TEST(SyntaxTokenizer, PatternsThatMatchEmptyTextStillEndTheLine) {
    LanguageDefinition t = named("t");
    // All three parts can match empty text; the tokenizer must step past an empty match rather
    // than stall, and empty matches give no token.
    t.extra_plain_patterns = {"(?P<w>x*)"};
    t.extra_group_to_token = {{"w", "w"}};
    t.simple_string_pattern = "y*";
    t.multiline_delimiters = {"z*"};
    SyntaxHighlighter h(t);
    std::string line = "a xx yy zz b";
    TokenizedLine r = h.tokenize_line(std::string_view(line), NO_SYNTAX_STATE);
    // "a", "b" and the spaces give nothing, while the nonempty runs of each part become tokens;
    // the delimiter run "zz" is a string token.
    EXPECT_EQ(described(line, r.tokens), (Tokens{"w xx", "string yy", "string zz"}));
}

TEST(SyntaxTokenizer, EndStateAloneAgreesWithTokenizing) {
    // Lines not drawn are only followed for their end state; it must be the state that
    // tokenizing them gives, whatever the line holds.
    const std::vector<std::string> lines = {
        "x = \"\"\"a",
        "'''",
        "b \"\"\" c '''",
        "# \"\"\" in a comment",
        "s = '\"\"\"' + \"'''\"",
        "\\\"\"\" escaped",
        "/* open",
        "still",
        "*/ x /* again */ y /*",
        "// */ comment",
        "\"/*\" '/*'",
        "#cs",
        "#CE",
        "#comments-start x #comments-end y #cs",
        "--[[ a",
        "]] b --[==[",
        "]=] ]==] --[[ c ]] d",
        "\\/* e",
        "",
        "r#\"x\"# /* z",
        "end */",
        "'\\'' \"\\\"\" /* f",
    };
    // Then lines of random delimiter pieces, where most lines hold no delimiter at all or only
    // part of one, which the quick test for a delimiter's text must not misjudge.
    std::vector<std::string> all = lines;
    // Pieces include partial delimiters ("--", "]]", "\\", "r#\""), a lone backslash and a
    // non-ASCII character, so the UTF-8 and UTF-32 paths see different lengths.
    const std::vector<std::string> pieces = {
        "\"\"\"", "'''", "/*", "*/", "#cs",  "#CE", "#comments-end", "--[[", "]]",  "[==[",
        "]==]",   "\\",  "x",  " ",  "\"",   "'",   "#",             "//",   "--",  "r#\"",
        "\"#",    "*",   "/",  "\u00e9"};
    // The fixed seed makes the 3000 random lines the same on every run, so a failing line is
    // reproducible.
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        // Zero to four pieces per line, so empty lines are included.
        const int count = static_cast<int>(rng() % 5);
        for (int k = 0; k < count; ++k) line += pieces[rng() % pieces.size()];
        all.push_back(line);
    }
    // Every built-in language follows the whole sequence, the hand-written lines first, each line
    // starting in the previous line's state.
    for (const auto& entry : SyntaxRegistry::builtin().available()) {
        SyntaxState tokenized = NO_SYNTAX_STATE, followed = NO_SYNTAX_STATE;
        SyntaxState followed_utf8 = NO_SYNTAX_STATE;
        // Three chains run side by side from their own previous states; ASSERT stops at the first
        // disagreeing line, since every later state would differ as well.
        for (const std::string& line : all) {
            std::u32string text = to_u32(line);
            tokenized =
                entry.highlighter->tokenize_line(std::u32string_view(text), tokenized).state;
            followed = entry.highlighter->end_state(text, followed);
            followed_utf8 = entry.highlighter->end_state(std::string_view(line), followed_utf8);
            ASSERT_EQ(followed, tokenized) << entry.name << ": " << line;
            ASSERT_EQ(followed_utf8, tokenized) << entry.name << ": " << line;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One line per language, every token checked

TEST(SyntaxGolden, EachLanguageTokenizesItsTypicalLine) {
    // One or two dense lines per language, each tokenized alone from the closed state; every token
    // of the line is listed, so a change to any pattern, keyword list or token name shows here.
    struct Case {
        std::string language;
        std::string line;
        Tokens tokens;
    } cases[] = {
        {"python",
         "def f(x=0x1F, *a): return print (x) if x else None  # done",
         {"decl_keyword def", "symbols (", "symbols =", "number 0x1F", "symbols *", "symbols )",
          "keyword return", "builtin print", "symbols (", "symbols )", "keyword if", "keyword else",
          "keyword None", "comment # done"}},
        {"python",
         "n = 1_000 + 0b101 + 3.14e-2 + 2j + .5 + 00 + 1.real",
         {"symbols =", "number 1_000", "symbols +", "number 0b101", "symbols +", "number 3.14e-2",
          "symbols +", "number 2j", "symbols +", "number .5", "symbols +", "symbols +",
          "symbols ."}},
        {"java",
         "public non-sealed class A extends B { long x = 10_000L; }",
         {"object_keyword public", "keyword non-sealed", "object_keyword class",
          "object_keyword extends", "symbols {", "object_keyword long",
          "symbols =", "number 10_000L", "symbols }"}},
        {"java",
         "import a.b; System.out.println(\"a\\\"b\"); // done",
         {"import_keyword import", "symbols .", "symbols .", "symbols .", "builtin println",
          "symbols (", "string \"a\\\"b\"", "symbols )", "comment // done"}},
        {"autoit",
         "LOCAL $sName = StringLen(\"abc\") + 0x1F ; count",
         {"keyword LOCAL", "variable $sName", "symbols =", "builtin StringLen", "symbols (",
          "string \"abc\"", "symbols )", "symbols +", "number 0x1F", "comment ; count"}},
        {"autoit",
         "#include-once If @error Then MsgBox(0, 't', @ScriptDir) #Region x",
         {"hashtag_keywords #include-once", "keyword If", "at_keywords @error", "keyword Then",
          "builtin MsgBox", "symbols (", "number 0", "string 't'", "at_keywords @ScriptDir",
          "symbols )", "preproccesing #Region"}},
        {"c/c++",
         "#include <stdio.h> static const unsigned long N = 0x1Fu; /* a */ int main(void) "
         "{ return printf(\"%d\\n\", N); } // x",
         {"preprocessor #include",
          "symbols <",
          "symbols .",
          "symbols >",
          "type_keyword static",
          "type_keyword const",
          "type_keyword unsigned",
          "type_keyword long",
          "symbols =",
          "number 0x1Fu",
          "symbols ;",
          "comment /* a */",
          "type_keyword int",
          "symbols (",
          "type_keyword void",
          "symbols )",
          "symbols {",
          "keyword return",
          "builtin printf",
          "symbols (",
          "string \"%d\\n\"",
          "symbols ,",
          "symbols )",
          "symbols ;",
          "symbols }",
          "comment // x"}},
        {"c/c++",
         "typedef struct S { char8_t c; } S; using T = decltype(nullptr); x = 017 + 1.5f;",
         {"typedef typedef", "typedef struct", "symbols {", "charclass char8_t", "symbols ;",
          "symbols }", "symbols ;", "red_keyword using", "symbols =", "keyword decltype",
          "symbols (", "keyword nullptr", "symbols )", "symbols ;", "symbols =", "number 017",
          "symbols +", "number 1.5f", "symbols ;"}},
        {"lua",
         "local t <const> = tonumber(\"0x10\") + 0xff -- note",
         {"keyword local", "const <const>", "symbols =", "builtin tonumber", "symbols (",
          "string \"0x10\"", "symbols )", "symbols +", "number 0xff", "comment -- note"}},
        {"rust",
         "pub fn f<'a>(v: &'a str) { let mut n: u8 = 0xFF_u8; println!(\"{}\", 'x'); } // c",
         {"fn_keyword pub",   "fn_keyword fn",    "symbols <", "lifetime 'a",
          "symbols >",        "symbols (",        "symbols :", "symbols &",
          "lifetime 'a",      "type_keyword str", "symbols )", "symbols {",
          "decl_keyword let", "decl_keyword mut", "symbols :", "type_keyword u8",
          "symbols =",        "number 0xFF_u8",   "symbols ;", "macro_call println!",
          "symbols (",        "string \"{}\"",    "symbols ,", "char 'x'",
          "symbols )",        "symbols ;",        "symbols }", "comment // c"}},
        {"rust",
         "match Some(x) { _ => Vec::new() }",
         {"keyword match", "builtin Some", "symbols (", "symbols )", "symbols {", "symbols =",
          "symbols >", "symbols :", "symbols :", "symbols (", "symbols )", "symbols }"}},
    };
    // The language and the line are streamed, so a failure names its case.
    for (const Case& c : cases) {
        EXPECT_EQ(tokenize_lines(*language(c.language), {c.line}).tokens[0], c.tokens)
            << c.language << ": " << c.line;
    }
}

// ---------------------------------------------------------------------------------------------
// Colors

TEST(SyntaxColors, ColorNamesAreBaseColorsWithAnOptionalLight) {
    // Eight base names map to 0 to 7 in any case, and a "light" prefix adds 8: "lightblue" is 4 +
    // 8 = 12. A bare "light", a space, an unknown name or an empty one give no number.
    struct Case {
        std::string name;
        std::optional<int> number;
    } cases[] = {
        {"black", 0},  {"Red", 1},     {"lightblue", 12}, {"LIGHTBLACK", 8},
        {"light", {}}, {"orange", {}}, {"light red", {}}, {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(syntax_color_number(c.name), c.number) << c.name;
}

TEST(SyntaxColors, PairsOfOwnTypesAreSharedAndBaseTypesCanBeRecolored) {
    // RecordingScreen keeps each defined pair, so pair_colors reads back what define_syntax_colors
    // set.
    RecordingScreen screen;
    // Pairs 200 to 204 serve the base token types, keyword at 200 and string at 201, colored here
    // by AutoIt's definition; -1 is the terminal's default background.
    define_syntax_colors(screen, language("autoit").get());
    EXPECT_EQ(screen.pair_colors(200), std::make_pair(12, -1));  // keyword "lightblue"
    EXPECT_EQ(screen.pair_colors(201), std::make_pair(1, -1));   // string "red"
    // Token types outside the base five get pairs from 205 upward, handed out per type and not per
    // language.
    int symbols = syntax_color_pair(token_type("symbols"));
    EXPECT_GE(symbols, 205);
    EXPECT_EQ(screen.pair_colors(symbols), std::make_pair(3, -1));
    int variable = syntax_color_pair(token_type("variable"));
    EXPECT_EQ(screen.pair_colors(variable), std::make_pair(8, -1));

    // Another language: the base pairs are back, "symbols" keeps its number.
    define_syntax_colors(screen, language("python").get());
    // Pairs 200 to 204 now hold the colors shown after switching to Python.
    const std::pair<int, int> base[] = {{6, -1}, {2, -1}, {9, -1}, {8, -1}, {4, -1}};
    for (int pair = 200; pair <= 204; ++pair) EXPECT_EQ(screen.pair_colors(pair), base[pair - 200]);
    EXPECT_EQ(syntax_color_pair(token_type("symbols")), symbols);
    // Both the pair number of "symbols" and its color 3 are unchanged after the switch.
    EXPECT_EQ(screen.pair_colors(symbols), std::make_pair(3, -1));
    // New types get new numbers.
    define_syntax_colors(screen, language("rust").get());
    EXPECT_EQ(screen.pair_colors(symbols), std::make_pair(14, -1));  // "lightcyan"
    int lifetime = syntax_color_pair(token_type("lifetime"));
    // "lifetime", seen first with Rust, gets a new number above the base range that no other type
    // shares.
    EXPECT_GT(lifetime, 204);
    EXPECT_NE(lifetime, symbols);
    EXPECT_NE(lifetime, variable);
}

// ---------------------------------------------------------------------------------------------
// The editor's row cache

std::vector<std::u32string> python_rows(int count) {
    std::vector<std::u32string> rows;
    // Each row reads "x = f(i)" with i its index, so rows differ but tokenize alike and none opens
    // a region.
    for (int i = 0; i < count; ++i) rows.push_back(U"x = f(" + to_u32(std::to_string(i)) + U")");
    return rows;
}

TEST(EditorSyntaxCache, TokenizesOnlyChangedRowsAndRowsWhoseStartStateChanged) {
    // EditorSyntax caches each row's tokens and end state; tokenized_rows counts all rows
    // processed so far, so each check measures what the last update had to redo.
    EditorSyntax syntax(language("python"));
    std::vector<std::u32string> rows = python_rows(50);
    // The window covers rows 0 to 39, so 40 rows are tokenized.
    syntax.update(rows, 0, 40);
    EXPECT_EQ(syntax.tokenized_rows(), 40u);
    // Nothing changed, so the count stays at 40.
    syntax.update(rows, 0, 40);
    EXPECT_EQ(syntax.tokenized_rows(), 40u);

    // Row 10 changes but still ends in the closed state, so it alone is redone: 40 + 1 = 41.
    rows[10] += U" # edited";
    syntax.update(rows, 0, 40);
    EXPECT_EQ(syntax.tokenized_rows(), 41u);

    // Opening a string changes the start state of every row below it that is drawn.
    rows[5] = U"s = '''";
    syntax.update(rows, 0, 40);
    // Row 5 now ends inside "'''", so rows 5 to 39, 35 rows, get a new start state: 41 + 35 = 76.
    EXPECT_EQ(syntax.tokenized_rows(), 41u + 35u);
    // Row 39 ("x = f(39)", 9 characters) lies wholly inside the open string.
    EXPECT_EQ(syntax.tokens(39), (std::vector<SyntaxToken>{{0, 9, TOKEN_STRING}}));

    // Scrolling down starts from the last unchanged row above the window.
    syntax.update(rows, 10, 50);
    // Window 10 to 49: rows up to 39 are cached and rows 40 to 49 are new, so 76 + 10 = 86.
    EXPECT_EQ(syntax.tokenized_rows(), 76u + 10u);
}

TEST(EditorSyntaxCache, FarWindowTokenizesEverythingAboveOnceAndKeepsOnlyVisibleTokens) {
    EditorSyntax syntax(language("python"));
    std::vector<std::u32string> rows = python_rows(300);
    rows[0] = U"\"\"\"";
    rows[299] = U"\"\"\" + 1";
    // The window is rows 290 to 299, while row 0 opens a string that only row 299 closes.
    syntax.update(rows, 290, 300);
    EXPECT_EQ(syntax.tokenized_rows(), 300u);
    // All 300 rows are counted, but tokens are kept only for visible rows, so row 100 returns
    // none.
    EXPECT_TRUE(syntax.tokens(100).empty());
    // Row 299 starts inside the string, closes it at column 3, then " + 1" gives a symbol and a
    // number: 3 tokens.
    EXPECT_EQ(syntax.tokens(299).size(), 3u);
    EXPECT_EQ(syntax.tokens(299)[0], (SyntaxToken{0, 3, TOKEN_STRING}));
    // Scrolling back up one row tokenizes that row alone.
    syntax.update(rows, 289, 300);
    // Row 289's start state is known from the earlier pass, so only that row is tokenized: 300 + 1
    // = 301.
    EXPECT_EQ(syntax.tokenized_rows(), 301u);
}

// ---------------------------------------------------------------------------------------------
// The editor

class EditorSyntaxTest : public test::EditorTest {
  protected:
    /// The pair of each cell of a screen row, as far as the text goes.
    std::vector<int> pairs(int row, int count) const {
        std::vector<int> out;
        // Pair 0 is a cell without syntax color.
        for (int col = 0; col < count; ++col) out.push_back(screen.face_at(row, col).pair);
        return out;
    }
    // Runs the F4 language dialog directly, with whatever keys the test has queued on the screen.
    void run_dialog() { select_syntax_highlighter(*editor); }
};

TEST_F(EditorSyntaxTest, PythonKeywordsAndAStringOverRowsAreColored) {
    // The ".py" suffix selects Python through the registry.
    open("if x:\n  s = '''one\ntwo\nend''' + 1\n", "code.py");
    editor->render_screen();
    // "if" takes the keyword pair 200; the rest of the row stays uncolored.
    EXPECT_EQ(pairs(0, 5), (std::vector<int>{200, 200, 0, 0, 0}));
    int sym = syntax_color_pair(token_type("symbols"));
    // "=" at column 4 is a symbol and the string starts at column 6 with "'''".
    EXPECT_EQ(pairs(1, 9), (std::vector<int>{0, 0, 0, 0, sym, 0, 201, 201, 201}));
    EXPECT_EQ(pairs(2, 3), (std::vector<int>{201, 201, 201}));
    // The string ends after "end'''" at column 5; "+" is at 7 and the number pair 202 at column 9.
    EXPECT_EQ(pairs(3, 10), (std::vector<int>{201, 201, 201, 201, 201, 201, 0, sym, 0, 202}));

    // Closing the string early is seen in the next frame: the rows below lose the color.
    keys({"KEY_DOWN", "KEY_END"});
    type_each("'''");
    EXPECT_EQ(pairs(2, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(screen.face_at(3, 3).pair, 201);  // "'''" now opens a string there
}

TEST_F(EditorSyntaxTest, ScrolledWindowTakesColorsFromItsFirstColumn) {
    // The line is 45 + 7 = 52 characters wide on a 40-column screen.
    open(std::string(45, 'a') + " if (b)\nc = 1", "code.py");
    keys({"KEY_END"});  // the window starts at column 13 of 52
    // Screen column k shows text column k + 13, so columns 0 to 38 show text 13 to 51, and the
    // cursor sits on column 39.
    ASSERT_EQ(editor->wpos.col, 13);
    int sym = syntax_color_pair(token_type("symbols"));
    std::vector<int> expected(32, 0);  // "aaa..."
    expected.insert(expected.end(), {0, 200, 200, 0, sym, 0, sym});
    // 32 a's fill screen columns 0 to 31; "if" at text 46 and 47 falls on screen 33 and 34; "("
    // and ")" on 36 and 38.
    EXPECT_EQ(pairs(0, 39), expected);
    // All of "c = 1" lies in text columns 0 to 4, before column 13, so nothing of it shows.
    EXPECT_EQ(screen.row_text(1).substr(0, 1), " ");  // "c = 1" lies left of the window
}

TEST_F(EditorSyntaxTest, FileWithoutALanguageIsPlainAndTheDialogMarksNothing) {
    // "README" has no suffix, so no language is chosen and nothing is colored.
    open("if x:", "README");
    editor->render_screen();
    EXPECT_EQ(screen.face_at(0, 0).pair, 0);
    // The queued keys run out while the dialog waits, which ends it with VelmoraError and leaves
    // the screen as the dialog drew it.
    EXPECT_THROW(run_dialog(), VelmoraError);  // the script ends with the dialog still open
    // Each entry cut to the 40 columns of the screen and padded.
    const std::vector<std::string> expected = {
        "Language mode: autoit ('.au3',)         ", "Language mode: c/c++ ('.c', '.h', '.cpp'",
        "Language mode: java ('.java',)          ", "Language mode: lua ('.lua',)            ",
        "Language mode: python ('.py', '.pyw', '.", "Language mode: rust ('.rs',)            "};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(screen.row_text(row), expected[row]);
        // No language is current, so the first entry is highlighted with pair 1 and no row is
        // marked otherwise.
        EXPECT_EQ(screen.face_at(row, 0).pair, row == 0 ? 1 : 0) << row;
    }
    // Row 6 is blank; the prompt sits on the bottom row, also in pair 1, and the cursor stays
    // hidden while the dialog is open.
    EXPECT_EQ(screen.row_text(6), std::string(40, ' '));
    EXPECT_EQ(screen.row_text(9), "Select syntax highlighter. Confirm with ");
    EXPECT_EQ(screen.face_at(9, 0).pair, 1);
    EXPECT_FALSE(screen.cursor_visible());
}

TEST_F(EditorSyntaxTest, ChoosingTheActiveLanguageSwitchesColorsOffAndOnAgain) {
    open("if x:", "code.py");
    // The dialog opens on the current language; "^J" (Enter) there turns highlighting off.
    script({"KEY_F(4)", "^J"});  // python is current and highlighted: Enter switches it off
    EXPECT_EQ(editor->syntax->highlighter(), nullptr);
    EXPECT_EQ(screen.face_at(0, 0).pair, 0);
    EXPECT_EQ(screen.row_text(0).substr(0, 5), "if x:");

    // Nothing is current now, so the first entry is highlighted; python is four rows down.
    script({"KEY_F(4)", "KEY_DOWN", "KEY_DOWN", "KEY_DOWN", "KEY_DOWN", " "});
    EXPECT_EQ(editor->syntax->highlighter(), language("python"));
    EXPECT_EQ(screen.face_at(0, 0).pair, 200);

    // Another language recolors at once; Escape leaves the choice as it is.
    script({"KEY_F(4)", "KEY_UP", "KEY_F(4)"});
    EXPECT_EQ(editor->syntax->highlighter(), language("lua"));
    // Pair 200 was redefined for Lua and now holds color 12.
    EXPECT_EQ(screen.pair_colors(200), std::make_pair(12, -1));
    // Escape ("^[") closes the dialog without changing the language.
    script({"KEY_F(4)", "KEY_UP", "^["});
    EXPECT_EQ(editor->syntax->highlighter(), language("lua"));
    // Keys used by the dialog never reach the buffer.
    EXPECT_EQ(content(), "if x:");
}

TEST_F(EditorSyntaxTest, DialogListScrollsToKeepTheHighlightedEntryVisible) {
    open("", "code.py");
    // Three list rows are too few for all six languages, so the list must scroll.
    screen.resize(5, 40);  // three list rows
    // Lets the editor handle the pending resize before the dialog draws.
    editor->process_pending_keys();
    auto first_words = [&] {
        std::vector<std::string> out;
        // Column 15 is where the language name starts, right after "Language mode: ".
        for (int row = 0; row < 4; ++row) out.push_back(screen.row_text(row).substr(15, 6));
        return out;
    };
    EXPECT_THROW(run_dialog(), VelmoraError);
    // Python (the fifth of six) is centred as far as the list allows: nothing follows below.
    EXPECT_EQ(first_words(), (std::vector<std::string>{"lua ('", "python", "rust (", "      "}));
    // The current language drawn under the highlight uses pair 8.
    EXPECT_EQ(screen.face_at(1, 0).pair, 8);
    // Two steps up move the highlight from Python to Java at the top of the scrolled list.
    screen.push_named("KEY_UP");
    screen.push_named("KEY_UP");
    EXPECT_THROW(run_dialog(), VelmoraError);
    EXPECT_EQ(first_words(), (std::vector<std::string>{"java (", "lua ('", "python", "      "}));
    // "... " on the row below the list shows that entries remain out of view below.
    EXPECT_EQ(screen.row_text(3).substr(0, 4), "... ");
    EXPECT_EQ(screen.face_at(0, 0).pair, 1);
    // The current language not under the highlight is shown in pair 9, distinct from the
    // highlight's pair 1.
    EXPECT_EQ(screen.face_at(2, 0).pair, 9);
}

}  // namespace
}  // namespace velmora
