/*
 * Holds the fixed option table and the headings that group it. all_args builds one ordered vector
 * of ArgConstant rows on the first call and hands out a reference to it. Each row's section number
 * is an index into option_section_title's heading list, so rows and headings stay in step only
 * while section values stay within 0 to 14. Rows name options by the integer ids from the header,
 * while is_differentiable_arg answers for the two ids, ARGS_CUT and ARGS_REPLACE, that have no row
 * in the table.
 */
#include "const/argconstants.hpp"

#include <iterator>

namespace velmora {

// Returns a reference to a function-local static, so the vector is built once, on the first call,
// with thread-safe initialisation. Every caller then sees the same rows in the same order, and the
// reference stays valid until the program exits.
const std::vector<ArgConstant>& all_args() {
    // Fields per row, in order: short form, long form, help text, id, show_arg, show_arg_on_repl,
    // section. Some rows use the same text for both forms (--debug, --sort), so a match on either
    // form lands on the same row. Section numbers never decrease down the table, so a walk in
    // order meets the groups in heading order. Two rows carry id -1 instead of an ARGS_ constant:
    // fg and the --vis[bzh] pattern. The pattern row has show_arg true and show_arg_on_repl false,
    // the reverse of the --visb, --visz and --vish rows under it, so for each flag either the
    // pattern or those three rows are marked, never both.
    static const std::vector<ArgConstant> table = {
        {"-h", "--help", "show this help message and exit", ARGS_HELP, true, true, 0},
        {"-v", "--version", "output version information and exit", ARGS_VERSION, true, true, 0},
        {"--debug", "--debug", "show debug information", ARGS_DEBUG, false, true, 0},
        {"--debuglog", "--debug-log", "log debug information to file", ARGS_DEBUG_LOG, false, true, 0},
        {"-l", "--linelength", "display the length of each line", ARGS_LLENGTH, true, true, 1},
        {"-n", "--number", "number all output lines", ARGS_NUMBER, true, true, 1},
        {"--fp", "--file-prefix", "include the file in every line prefix", ARGS_FILE_PREFIX, true, false, 1},
        {"--FP", "--FILE-PREFIX", "include the file protocol in every line prefix", ARGS_FFILE_PREFIX, false, true, 1},
        {"-e", "--ends", "mark the end of each line", ARGS_ENDS, true, true, 2},
        {"--chr", "--char", "display special characters", ARGS_CHR, true, true, 2},
        {"--eol", "--end-of-line", "display end-of-line characters", ARGS_EOL, true, true, 2},
        {"-b", "--blank", "hide empty lines", ARGS_BLANK, true, true, 3},
        {"-p", "--peek", "only print the first and last lines", ARGS_PEEK, true, false, 3},
        {"-r", "--reverse", "reverse output", ARGS_REVERSE, true, false, 3},
        {"-u", "--unique", "suppress repeated output lines", ARGS_SQUEEZE, true, false, 3},
        {"--sort", "--sort", "sort all lines alphabetically", ARGS_SORT, true, false, 3},
        {"--sortl", "--sortlength", "sort all lines by length", ARGS_SSORT, true, false, 3},
        {"--sf", "--specific-format", "automatically format specific file types", ARGS_SPECIFIC_FORMATS, true, false, 3},
        {"-E", "--echo", "handle every following parameter as stdin", ARGS_ECHO, true, false, 4},
        {"-", "--stdin", "use stdin", ARGS_STDIN, true, false, 4},
        {"-o", "--oneline", "take only the first stdin-line", ARGS_ONELINE, true, true, 4},
        {"-U", "--url", "display the contents of any provided url", ARGS_URI, true, false, 4},
        {"-f", "--files", "list applied files and file sizes", ARGS_FILES, true, false, 5},
        {"-F", "--FILES", "ONLY list applied files and file sizes", ARGS_FFILES, false, true, 5},
        {"-d", "--dirs", "list found directories", ARGS_DIRECTORIES, true, false, 5},
        {"-D", "--DIRS", "ONLY list found directories", ARGS_DDIRECTORIES, false, true, 5},
        {"-s", "--sum", "show sum of lines", ARGS_SUM, true, false, 5},
        {"-S", "--SUM", "ONLY show sum of lines", ARGS_SSUM, false, true, 5},
        {"--wc", "--wordcount", "display the wordcount", ARGS_WORDCOUNT, true, false, 5},
        {"--WC", "--WORDCOUNT", "ONLY display the wordcount", ARGS_WWORDCOUNT, false, true, 5},
        {"--cc", "--charcount", "display the charcount", ARGS_CHARCOUNT, true, false, 5},
        {"--CC", "--CHARCOUNT", "ONLY display the charcount", ARGS_CCHARCOUNT, false, true, 5},
        {"-g", "--grep", "only show lines containing queried keywords or patterns", ARGS_GREP, true, true, 6},
        {"-G", "--GREP", "only show found and matched substrings", ARGS_GREP_ONLY, false, true, 6},
        {"--nk", "--nokeyword", "inverse the grep output", ARGS_NOKEYWORD, true, true, 6},
        {"--nb", "--nobreak", "do not interrupt the output", ARGS_NOBREAK, true, true, 6},
        {"-a", "--attributes", "show meta-information about the files", ARGS_DATA, true, false, 7},
        {"-m", "--checksum", "show the checksums of all files", ARGS_CHECKSUM, true, false, 7},
        {"--strings", "--strings", "print the sequences of printable characters", ARGS_STRINGS, true, true, 7},
        {"--b64d", "--b64d", "decode the input from base64", ARGS_B64D, true, true, 8},
        {"--b64e", "--b64e", "encode the input to base64", ARGS_B64E, true, true, 8},
        {"--eval", "--EVAL", "evaluate simple mathematical equations", ARGS_EVAL, true, true, 8},
        {"--hex", "--HEX", "convert hexadecimal numbers to binary, octal and decimal", ARGS_HEX, true, true, 8},
        {"--dec", "--DEC", "convert decimal numbers to binary, octal and hexadecimal", ARGS_DEC, true, true, 8},
        {"--oct", "--OCT", "convert octal numbers to binary, decimal and hexadecimal", ARGS_OCT, true, true, 8},
        {"--bin", "--BIN", "convert binary numbers to octal, decimal and hexadecimal", ARGS_BIN, true, true, 8},
        {"--binview", "--binview", "display the raw byte representation in binary", ARGS_BINVIEW, true, false, 9},
        {"--hexview", "--HEXVIEW", "display the raw byte representation in hexadecimal", ARGS_HEXVIEW, true, false, 9},
        {"-!", "--edit", "open each file in a simple editor", ARGS_EDITOR, true, false, 10},
        {"-#", "--hexedit", "open each file in a simple hex-editor", ARGS_HEX_EDITOR, true, false, 10},
        {"-?", "--diff", "open two files in a simple side-by-side diff-viewer", ARGS_DIFF, true, false, 10},
        {"fg", "", "continue a previously backgrounded session", -1, true, false, 10},
        {"-M", "--more", "page through the file step by step", ARGS_MORE, true, false, 10},
        {"-L", "--less", "page through the file step by step (lazy)", ARGS_LESS, true, false, 10},
        {"-B", "--raw", "open the file as raw bytes", ARGS_RAW, true, false, 10},
        {"--vis[bzh]", "--visualize[bhz]", "visualize the data using space-filling curves", -1, true, false, 11},
        {"--visb", "--visualizeb", "visualize the data using scan curve byte view", ARGS_VISUALIZE_B, false, true, 11},
        {"--visz", "--visualizez", "visualize the data using z-order curve byte view", ARGS_VISUALIZE_Z, false, true, 11},
        {"--vish", "--visualizeh", "visualize the data using hilbert curve byte view", ARGS_VISUALIZE_H, false, true, 11},
        {"--vise", "--visualizee", "visualize the data entropy", ARGS_VISUALIZE_E, true, false, 11},
        {"--visd", "--visualized", "visualize the data using digraph dot plot view", ARGS_VISUALIZE_D, true, false, 11},
        {"-c", "--clip", "copy output to clipboard", ARGS_CLIP, true, true, 12},
        {"-w", "--watch", "watch files for changes and continuously update the output", ARGS_WATCH, true, true, 12},
        {"--dot", "--dotfiles", "additionally query and edit dotfiles", ARGS_DOTFILES, true, false, 12},
        {"--plain", "--plain-only", "ignore non-plaintext files automatically", ARGS_PLAIN_ONLY, true, false, 12},
        {"--nc", "--nocolor", "disable colored output", ARGS_NOCOL, true, true, 12},
        {"--config", "--config", "change default parameters", ARGS_CONFIG, true, true, 13},
        {"--cconfig", "--cconfig", "change color configuration", ARGS_CCONFIG, true, true, 13},
        {"--config-clear", "--config-reset", "reset the config to default settings", ARGS_CONFIG_FLUSH, true, true, 13},
        {"--cconfig-clear", "--cconfig-reset", "reset the color config to default settings", ARGS_CCONFIG_FLUSH, true, true, 13},
        {"--config-remove", "--cconfig-remove", "remove the config-file", ARGS_CONFIG_REMOVE, true, true, 13},
        {"-R", "--R", "reconfigure the stdin and stdout with the parsed encoding", ARGS_RECONFIGURE, false, true, 14},
        {"--Rin", "--Rin", "reconfigure the stdin with the parsed encoding", ARGS_RECONFIGURE_IN, false, true, 14},
        {"--Rout", "--Rout", "reconfigure the stdout with the parsed encoding", ARGS_RECONFIGURE_OUT, false, true, 14},
        {"--Rerr", "--Rerr", "reconfigure the stderr with the parsed encoding", ARGS_RECONFIGURE_ERR, false, true, 14},
    };
    return table;
}

// Maps a row's section number to its heading. The returned view points into static storage, so it
// stays valid for the whole run and needs no copy.
std::string_view option_section_title(int section) {
    // There are fifteen headings, indexed 0 to 14, in the same order as the section numbers of
    // all_args. For example, index 4 is Input sources, the section of -E, -, -o and -U, and index
    // 14 is Stream re-encoding, the section of -R and its three variants.
    static constexpr std::string_view TITLES[] = {
        "General",
        "Line prefixes",
        "Line-end and character markers",
        "Line selection and order",
        "Input sources",
        "Reports",
        "Grep",
        "File information",
        "Encoding and number conversion",
        "Raw views",
        "Full-screen tools, pager and raw output",
        "Visualizations",
        "Behaviour switches",
        "Settings commands",
        "Stream re-encoding",
    };
    // Guards both ends, so ArgConstant's default section of -1 and any value of 15 or more give an
    // empty view instead of a read outside the array. For example, -1 fails the first test, and 15
    // equals std::size(TITLES) and fails the second.
    if (section < 0 || section >= static_cast<int>(std::size(TITLES))) return {};
    return TITLES[section];
}

// True only for ids 1500 and 1501, neither of which has a row in all_args. Every other id gives
// false, including the -1 of the placeholder rows.
bool is_differentiable_arg(int arg_id) { return arg_id == ARGS_CUT || arg_id == ARGS_REPLACE; }

}  // namespace velmora
