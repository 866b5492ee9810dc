/*
 * Tests the content formatter. JSON is re-indented the way Python's json.dumps(indent=2) writes
 * it, XML is laid out the way minidom's toprettyxml(indent='  ') does, and anything that parses as
 * neither is left unchanged. The json and xml helpers turn the formatter's (text, ok) pair into an
 * optional, so a rejected input compares equal to nullopt. Fixed cases pin numbers, escapes,
 * duplicate keys, nesting and node layout. Two differential tests run python3 on generated or
 * sample documents and require identical text.
 */
#include "service/format/formatter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>

#include "temp_dir.hpp"

namespace velmora {
namespace {

// format_json returns the text together with a success flag, and the text is ignored whenever the
// flag is false.
std::optional<std::string> json(std::string_view text) {
    auto [out, ok] = Formatter::format_json(text);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> xml(std::string_view text) {
    auto [out, ok] = Formatter::format_xml(text);
    if (!ok) return std::nullopt;
    return out;
}

TEST(FormatJson, ValuesNumbersAndStrings) {
    const std::pair<const char*, const char*> cases[] = {
        {"42", "42"},
        {" \n\t-0\r\n", "0"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"1.0e5", "100000.0"},
        {"1E400", "Infinity"},
        {"-1e400", "-Infinity"},
        {"1e-400", "0.0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"1e16", "1e+16"},
        {"0.00001", "1e-05"},
        {"[NaN, Infinity, -Infinity]", "[\n  NaN,\n  Infinity,\n  -Infinity\n]"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[[], {}, [1]]", "[\n  [],\n  {},\n  [\n    1\n  ]\n]"},
        {R"({"a": 1, "b": {"c": [true, false, null]}})",
         "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": [\n      true,\n      false,\n      null\n    ]\n "
         " }\n}"},
        {R"({"k": 1, "j": 2, "k": 3})", "{\n  \"k\": 3,\n  \"j\": 2\n}"},
        {R"("a\"b\\c\/d\n\r\t\b\f\u0001")", R"("a\"b\\c/d\n\r\t\b\f\u0001")"},
        {"\"\x7f\xc3\xa9\xf0\x9f\x98\x80\"", R"("\u007f\u00e9\ud83d\ude00")"},
        {R"("\ud800 lone, \uDE00 low, \ud83d\ude00 pair")",
         R"("\ud800 lone, \ude00 low, \ud83d\ude00 pair")"},
        {R"({"\u00e9": 1, "é": 2})", "{\n  \"\\u00e9\": 2\n}"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(json(text), expected) << text;
}

// Only strict JSON is accepted. Rejected inputs include single quotes, trailing commas, leading
// zeros, bare signs or dots, raw tabs in strings, unknown escapes, lowercase nan or infinity, a
// signed NaN, and any text after the value.
TEST(FormatJson, RejectsWhatIsNotJson) {
    for (const char* text : {"",
                             "  ",
                             "{'a': 1}",
                             "[1,]",
                             "[1 2]",
                             "01",
                             "1.",
                             "1e",
                             "-",
                             ".5",
                             "+1",
                             "[1]]",
                             "{\"a\" 1}",
                             "{\"a\": 1,}",
                             "\"tab\there\"",
                             "\"\\x41\"",
                             "\"\\u12g4\"",
                             "nan",
                             "infinity",
                             "-NaN",
                             "\"open",
                             "[1] x",
                             "Some prose, not data."}) {
        EXPECT_EQ(json(text), std::nullopt) << text;
    }
    // Nesting is bounded instead of overflowing the stack.
    EXPECT_TRUE(json(std::string(900, '[') + std::string(900, ']')));
    EXPECT_FALSE(json(std::string(100000, '[') + std::string(100000, ']')));
}

// Each element starts its own line, indented two spaces per level, unless its only child is text
// or CDATA, in which case it stays inline. Whitespace-only text is kept as a node, so the indented
// input produces lines holding just an indent. The declaration is rewritten without encoding and
// attributes get double quotes. Character references decode (&#65; -> A), a double quote in text
// becomes &quot;, and a newline inside an attribute value becomes a space.
TEST(FormatXml, LayoutOfElementsTextAndOtherNodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a/>", "<?xml version=\"1.0\" ?>\n<a/>\n"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\" y='2'><b>t</b><c/></a>",
         "<?xml version=\"1.0\" ?>\n<a x=\"1\" y=\"2\">\n  <b>t</b>\n  <c/>\n</a>\n"},
        {"<a>\n  <b>t</b>\n</a>",
         "<?xml version=\"1.0\" ?>\n<a>\n  \n  \n  <b>t</b>\n  \n\n</a>\n"},
        {"<p>Hello <b>x</b> world</p>",
         "<?xml version=\"1.0\" ?>\n<p>\n  Hello \n  <b>x</b>\n   world\n</p>\n"},
        {"<a q=\"&quot;&amp;&lt;&gt;'\">&lt;&gt;&amp;\"'&#65;&#x42;</a>",
         "<?xml version=\"1.0\" ?>\n<a q=\"&quot;&amp;&lt;&gt;'\">&lt;&gt;&amp;&quot;'AB</a>\n"},
        {"<!DOCTYPE a><a><!--c--><?pi data?><b/></a>",
         "<?xml version=\"1.0\" ?>\n<!DOCTYPE a>\n<a>\n  <!--c-->\n  <?pi data?>\n  <b/>\n</a>\n"},
        {"<a><![CDATA[x < y]]></a>", "<?xml version=\"1.0\" ?>\n<a><![CDATA[x < y]]></a>\n"},
        {"<a>x<![CDATA[y]]></a>", "<?xml version=\"1.0\" ?>\n<a>\n  x\n  <![CDATA[y]]>\n</a>\n"},
        {"<r>\xc3\xa9</r>", "<?xml version=\"1.0\" ?>\n<r>\xc3\xa9</r>\n"},
        {"<a b=\"x\ny\"/>", "<?xml version=\"1.0\" ?>\n<a b=\"x y\"/>\n"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(xml(text), expected) << text;
}

// Rejected documents include: no root, an unclosed or mismatched tag, two roots, text outside the
// root, a repeated attribute, an undeclared or unterminated entity reference, anything before the
// declaration, and a DOCTYPE that declares an external entity.
TEST(FormatXml, RejectsMalformedDocumentsAndUnknownEntities) {
    for (const char* text :
         {"", "plain text", "a < b", "<a>", "<a></b>", "<a/><b/>", "text<a/>",
          "<a x=\"1\" x=\"2\"/>", "<a>&custom;</a>", "<a>&amp</a>", " <?xml version=\"1.0\"?><a/>",
          "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"}) {
        EXPECT_EQ(xml(text), std::nullopt) << text;
    }
    // Deep nesting is written without recursion.
    const std::size_t depth = 2000;
    std::string deep;
    for (std::size_t i = 0; i < depth; ++i) deep += "<a>";
    for (std::size_t i = 0; i < depth; ++i) deep += "</a>";
    auto out = xml(deep);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::count(out->begin(), out->end(), '\n'), static_cast<long>(2 * depth));
    EXPECT_NE(out->find(std::string(2 * (depth - 1), ' ') + "<a/>\n"), std::string::npos);
}

// ContentBuffer is built from lines plus two more per-line sequences. A formatted result equals
// from_lines of the new lines, so those sequences are replaced. Prose that is neither JSON nor XML
// compares equal to the original with all three sequences intact. JSON is tried first, so 42 is
// formatted as JSON. The lines are joined with newlines before parsing, which is why the XML case
// shows each newline text node as an indent line plus an empty line.
TEST(Formatter, FormatsJsonThenXmlOrKeepsTheContent) {
    // content is taken by value, so format changes a copy and the caller's buffer stays available
    // for comparison.
    const auto formatted = [](ContentBuffer content) {
        Formatter::format(content);
        return content;
    };
    ContentBuffer number({"42"}, {"1: "}, {"$"});
    EXPECT_EQ(formatted(number), ContentBuffer::from_lines({"42"}));
    ContentBuffer prose({"Some prose", "over two lines."}, {"a", "b"}, {"c", "d"});
    EXPECT_EQ(formatted(prose), prose);
    ContentBuffer data({"{\"a\":", "[1,2]}"}, {"x", "y"}, {"", ""});
    EXPECT_EQ(formatted(data),
              ContentBuffer::from_lines({"{", "  \"a\": [", "    1,", "    2", "  ]", "}"}));
    ContentBuffer doc({"<a>", "<b/>", "</a>"}, {"", "", ""}, {"", "", ""});
    EXPECT_EQ(formatted(doc),
              ContentBuffer::from_lines(
                  {"<?xml version=\"1.0\" ?>", "<a>", "  ", "", "  <b/>", "  ", "", "</a>"}));
}

// Runs python3 only to see whether it starts; a nonzero status means it is unavailable.
bool have_python() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// The script and the input go to files in the temporary directory, and their paths are
// single-quoted for the shell. Output is read until end of file and the pclose status is dropped,
// so a failing script shows up as too few results in the caller's size check. A failed popen
// returns empty output, which is caught by the same check.
std::string run_python(const test::TempDir& dir, const std::string& script,
                       const std::string& input) {
    std::string script_path = dir.write("script.py", script);
    std::string input_path = dir.write("input.txt", input);
    std::string command = "python3 '" + script_path + "' '" + input_path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Random JSON documents: nested containers, duplicate keys, floats of every magnitude, big
// integers and strings with escapes and non-ASCII characters.
class JsonGenerator {
  public:
    // Seeding makes every run produce the same documents.
    explicit JsonGenerator(unsigned seed) : rng_(seed) {}
    std::string value(int depth = 0) {
        // Below depth 4 all six kinds can appear; deeper, only the four scalar cases remain, so
        // containers stop after four levels. Cases 0 and 3 both give numbers, making numbers the
        // most frequent scalar.
        switch (rng_() % (depth > 3 ? 4 : 6)) {
            case 0:
                return number();
            case 1:
                return string();
            case 2: {
                static const char* words[] = {"true", "false",    "null",
                                              "NaN",  "Infinity", "-Infinity"};
                return words[rng_() % 6];
            }
            case 3:
                return number();
            case 4: {
                std::string s = "[";
                int n = static_cast<int>(rng_() % 4);
                for (int i = 0; i < n; ++i) s += (i ? ", " : "") + value(depth + 1);
                return s + "]";
            }
            default: {
                std::string s = "{";
                int n = static_cast<int>(rng_() % 5);
                for (int i = 0; i < n; ++i) {
                    // Keys are drawn from k0..k3, so objects with up to four members often repeat
                    // a key. The ",\n " separator puts a newline inside objects to exercise
                    // whitespace handling.
                    s += (i ? ",\n " : "") + ("\"k" + std::to_string(rng_() % 4)) +
                         "\": " + value(depth + 1);
                }
                return s + "}";
            }
        }
    }

  private:
    // The first digit is 1..9, so a number never starts with the leading zero that JSON forbids.
    std::string digits(int n) {
        std::string s(1, static_cast<char>('1' + rng_() % 9));
        for (int i = 1; i < n; ++i) s += static_cast<char>('0' + rng_() % 10);
        return s;
    }
    // There are five shapes, each possibly negative: zero, integers of up to 40 digits (beyond 64
    // bits), decimals with up to 20 fraction digits, small values like 0.000ddd, and two-digit
    // mantissas with exponents up to 399 either way. The exponent shapes overflow to Infinity or
    // underflow to 0.0.
    std::string number() {
        std::string s = rng_() % 3 == 0 ? "-" : "";
        switch (rng_() % 5) {
            case 0:
                return s + "0";
            case 1:
                return s + digits(1 + static_cast<int>(rng_() % 40));
            case 2:
                return s + digits(1 + static_cast<int>(rng_() % 5)) + "." +
                       digits(1 + static_cast<int>(rng_() % 20));
            case 3:
                return s + "0.000" + digits(3);
            default:
                return s + digits(2) + (rng_() % 2 ? "e" : "E-") + std::to_string(rng_() % 400);
        }
    }
    // The pieces mix JSON escapes, raw UTF-8 of two, three and four bytes, an escaped surrogate
    // pair, a lone escaped surrogate, DEL, and markup characters. Raw DEL is allowed because JSON
    // forbids only characters below 0x20 inside strings.
    std::string string() {
        static const char* pieces[] = {"a",
                                       "Z ",
                                       "\\n",
                                       "\\\"",
                                       "\\\\",
                                       "\\/",
                                       "\\t",
                                       "\\u00e9",
                                       "\xc3\xa9",
                                       "\xe2\x82\xac",
                                       "\xf0\x9f\x98\x80",
                                       "\\ud83d\\ude00",
                                       "\\ud800",
                                       "\x7f",
                                       "~",
                                       "<>&"};
        std::string s = "\"";
        int n = static_cast<int>(rng_() % 6);
        for (int i = 0; i < n; ++i) s += pieces[rng_() % 16];
        return s + "\"";
    }
    std::mt19937 rng_;
};

// Documents are joined by a newline, a 0x1e byte and a newline, a sequence the generated text
// never contains, so both sides split unambiguously. The script reads with surrogatepass and
// prints json.dumps(indent=2) followed by the same separator. [:-1] drops the empty piece after
// the final separator.
TEST(FormatJson, GeneratedDocumentsMatchPython) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    JsonGenerator generator(3);
    std::vector<std::string> docs;
    std::string input;
    for (int i = 0; i < 400; ++i) {
        docs.push_back(generator.value());
        input += docs.back() + "\n\x1e\n";
    }
    test::TempDir dir;
    std::string out = run_python(dir, R"(
import sys, json
docs = open(sys.argv[1], encoding='utf-8', errors='surrogatepass').read().split('\n\x1e\n')[:-1]
for d in docs:
    print(json.dumps(json.loads(d), indent=2), end='\n\x1e\n')
)",
                                 input);
    std::vector<std::string> expected;
    std::size_t start = 0, end;
    while ((end = out.find("\n\x1e\n", start)) != std::string::npos) {
        expected.push_back(out.substr(start, end - start));
        // Skip the three-character separator to reach the start of the next document.
        start = end + 3;
    }
    ASSERT_EQ(expected.size(), docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(json(docs[i]), expected[i]) << docs[i];
}

// The sample documents cover a declaration, attributes, an entity, a namespace, a comment, a
// processing instruction, an empty element written as a tag pair, and mixed content. Each is
// compared whole with minidom's output, including the trailing newline that toprettyxml adds.
TEST(FormatXml, DocumentsMatchPythonsPrettyPrinter) {
    if (!have_python()) GTEST_SKIP() << "python3 is not installed";
    const std::vector<std::string> docs = {
        "<?xml version=\"1.0\"?>\n<catalog>\n  <book id=\"bk101\" lang=\"en\">\n    "
        "<author>Gambardella, "
        "Matthew</author>\n    <title>XML &amp; You</title>\n    <price>44.95</price>\n  </book>\n "
        " "
        "<book id=\"bk102\"/>\n</catalog>\n",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"><g><rect x=\"0\" "
        "y=\"0\"/><text>a&lt;b</text>"
        "</g><!-- note --></svg>",
        "<root><?target some data?><empty></empty><mixed>one<i>two</i>three</mixed></root>",
    };
    std::string input;
    for (const auto& d : docs) input += d + "\x1e";
    test::TempDir dir;
    std::string out = run_python(dir, R"(
import sys
from xml.dom import minidom
docs = open(sys.argv[1], encoding='utf-8').read().split('\x1e')[:-1]
for d in docs:
    print(minidom.parseString(d).toprettyxml(indent='  '), end='\x1e')
)",
                                 input);
    std::vector<std::string> expected;
    std::stringstream stream(out);
    std::string piece;
    while (std::getline(stream, piece, '\x1e')) expected.push_back(piece);
    ASSERT_EQ(expected.size(), docs.size());
    for (std::size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(xml(docs[i]), expected[i]) << docs[i];
}

}  // namespace
}  // namespace velmora
