/*
 * Builds, once, the table of command-line words that are not option rows, in the help's order.
 * Each row carries the form and one-line description the help shows, an optional note line, the
 * prefix that shell completions offer, a group number the help uses to place blank lines, whether
 * vlxs shows the row, and the manual's fuller text.
 */
#include "const/word_syntax.hpp"

namespace velmora {

const std::vector<WordSyntaxRow>& word_syntax() {
    // Group 0 holds the stream re-encoding row, group 1 the prefixed words and group 2 the bracket
    // words, so the help has a blank line before the enc= row and one before [a,b]. The -R row and
    // the bracket words have an empty prefix, so completion leaves them out. trunc= is the only
    // row with on_repl false, which leaves vlxs four completable prefixes: enc=, find=, match= and
    // replace=.
    static const std::vector<WordSyntaxRow> table = {
        {"-R, --R<stream>", "reconfigure the std-stream(s) with the parsed encoding",
         "<stream> == 'in'/'out'/'err' (default is stdin & stdout)", "", 0, true,
         "Reads standard input and writes standard output (-R), or only the stream named by "
         "--Rin, --Rout or --Rerr, in the encoding chosen with enc=."},
        {"enc=X, enc:X", "set file encoding to X (default is utf-8)", "", "enc=", 1, true,
         "Reads and writes all content in the encoding X: any name or alias of the ICU "
         "converters, for example utf-8, latin-1, cp1252 or utf-16. The prefix may be written in "
         "any letter case; the last encoding word wins. The setting default_file_encoding gives "
         "the encoding when no word names one."},
        {"find=X, find:X", "find/query a substring X in the given files", "", "find=", 1, true,
         "A literal query: every hit of X is highlighted, and with -g only lines with a hit are "
         "shown. f=X and f:X are short forms. When every letter of the prefix is upper case "
         "(FIND=X, F=X) case is ignored. X may be empty; escape sequences such as \\n or \\u00e4 "
         "in X are decoded (setting unicode_escaped_find)."},
        {"match=X, match:X", "find/query a pattern X in the given files", "", "match=", 1, true,
         "A regular-expression query (PCRE2 syntax, Unicode classes; the dot also matches line "
         "ends). m=X and m:X are short forms; MATCH=X or M=X ignore case. X must not be empty. "
         "An invalid pattern ends the run with the pattern compiler's message."},
        {"replace=X, replace:X", "replace queried substring(s)/pattern(s) in the given files", "",
         "replace=", 1, true,
         "Replaces the hits of every query typed before it that has no replacement yet by X; "
         "queries after it stay highlighted. r=X and r:X are short forms. Escape sequences in X "
         "are decoded (setting unicode_escaped_replace)."},
        {"trunc=X:Y, trunc:X:Y", "truncate file to lines X up to Y (slice semantics: X:Y:step)", "",
         "trunc=", 1, false,
         "Keeps only the lines from X up to, but not including, Y, taking every step-th line "
         "(trunc=X:Y:step). Lines count from 0, a negative bound counts from the end, and an "
         "empty bound means the start or the end. Each bound may be an integer expression with "
         "+ - * / // ** and parentheses. t=X:Y is the short form."},
        {"[a,b]", "replace a with b in every line", "", "", 2, true,
         "Replaces the text a by b in every line. A comma inside a is written \\, and the first "
         "comma without a backslash ends a."},
        {"[a:b:c]", "cut every line with slice indexing [start:stop:step] (line by line)", "", "",
         2, true,
         "Keeps the characters start up to, but not including, stop of every line, taking every "
         "step-th one. Positions count from 0, a negative bound counts from the end of the line, "
         "an empty bound means its start or end, and each bound may be an integer expression "
         "with + - * / // ** and parentheses. Cuts may be given more than once."},
    };
    return table;
}

}  // namespace velmora
