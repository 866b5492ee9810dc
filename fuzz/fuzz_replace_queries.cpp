// The query engine's line path with fuzzed queries: replace_queries_in_line with fuzzed literal
// and pattern queries and replacement templates, then the highlight queries found and marked in
// the result. Invalid patterns and templates (RegexError, VelmoraError) and the backtracking
// limit are expected; crashes, leaks, undefined behaviour and time-outs are not.
//
// Input: fields separated by NUL bytes. The first field is the line. Each following query field
// starts with a kind byte (bit 0: pattern, bit 1: ignore case, bit 2: replace query, which takes
// the next field as its template); the rest of the field is the query text.

#include <memory>

#include "fuzz_input.hpp"
#include "service/query/query_engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 4096) return 0;
    std::vector<std::string> fields = fuzz::split_fields(fuzz::as_text(data, size), '\0');
    const std::string& line = fields[0];

    std::vector<Query> replace_queries, highlight_queries;
    std::vector<std::string> replacements;
    bool escapes = line.find_first_of("\x1b\x01\x02") != std::string::npos;
    for (std::size_t i = 1; i < fields.size() && replace_queries.size() + highlight_queries.size() < 6; ++i) {
        const std::string& field = fields[i];
        if (field.empty()) continue;
        auto kind = static_cast<unsigned char>(field[0]);
        std::string text = field.substr(1);
        bool ignore_case = (kind & 2u) != 0;
        Query query;
        if (kind & 1u) {
            std::uint32_t flags = Regex::DOTALL | (ignore_case ? Regex::IGNORECASE : Regex::NONE);
            try {
                query = Query{std::make_shared<const Regex>(text, flags), ignore_case};
            } catch (const RegexError&) {
                continue;
            }
        } else {
            if (text.empty()) continue;  // the parser never makes an empty find query
            query = Query{text, ignore_case};
        }
        if (kind & 4u) {
            std::string replacement = i + 1 < fields.size() ? fields[++i] : std::string();
            escapes = escapes || replacement.find_first_of("\x1b\x01\x02\\") != std::string::npos;
            replace_queries.push_back(std::move(query));
            replacements.push_back(std::move(replacement));
        } else {
            highlight_queries.push_back(std::move(query));
        }
    }

    // Chained replacements may legitimately multiply the line's length (an empty pattern with a
    // long template, repeated): skip inputs whose result could pass a megabyte, which would be
    // time-outs of the request, not of the code. A template of t bytes turns a line of n
    // characters into at most 2 (t + 2) (n + 1).
    double growth = static_cast<double>(line.size()) + 1;
    for (const std::string& r : replacements) growth *= 2.0 * (static_cast<double>(r.size()) + 2);
    if (growth > 1e6) return 0;

    static const ColorDic colors = ColorDic::defaults();
    std::vector<Query> queries = replace_queries;
    queries.insert(queries.end(), highlight_queries.begin(), highlight_queries.end());
    std::string display, plain;
    try {
        std::tie(display, plain) = replace_queries_in_line(line, queries, replacements, colors);
    } catch (const VelmoraError&) {
        return 0;  // a faulty template, or a pattern at its backtracking limit
    }
    if (!escapes) {
        fuzz::require(remove_ansi_codes_from_line(display) == plain, "display and plain line agree");
    }

    QueryManager manager(highlight_queries);
    Keywords keywords = manager.find_keywords(plain);
    std::string marked = highlight_line(display, keywords.marks, colors);
    if (!escapes) {
        fuzz::require(remove_ansi_codes_from_line(marked) == plain, "highlighting keeps the plain line");
    }
    return 0;
}
