#pragma once
// The option table: the one vocabulary of both commands. Every later stage knows an option only
// by its integer id.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ArgConstant {
    std::string short_form;
    std::string long_form;
    std::string arg_help;
    int arg_id;
    bool show_arg = true;
    bool show_arg_on_repl = true;
    int section = -1;
};

// general
inline constexpr int ARGS_HELP = 0;
inline constexpr int ARGS_VERSION = 1;
inline constexpr int ARGS_DEBUG = 2;
inline constexpr int ARGS_DEBUG_LOG = 3;
// line prefixes
inline constexpr int ARGS_LLENGTH = 100;
inline constexpr int ARGS_NUMBER = 101;
inline constexpr int ARGS_FILE_PREFIX = 102;
inline constexpr int ARGS_FFILE_PREFIX = 103;
// line-end and character markers
inline constexpr int ARGS_ENDS = 200;
inline constexpr int ARGS_CHR = 201;
inline constexpr int ARGS_EOL = 202;
// line selection and order
inline constexpr int ARGS_BLANK = 300;
inline constexpr int ARGS_PEEK = 301;
inline constexpr int ARGS_REVERSE = 302;
inline constexpr int ARGS_SQUEEZE = 303;
inline constexpr int ARGS_SORT = 304;
inline constexpr int ARGS_SSORT = 305;
inline constexpr int ARGS_SPECIFIC_FORMATS = 306;
// input sources
inline constexpr int ARGS_ECHO = 400;
inline constexpr int ARGS_STDIN = 401;
inline constexpr int ARGS_ONELINE = 402;
inline constexpr int ARGS_URI = 403;
// reports
inline constexpr int ARGS_FILES = 500;
inline constexpr int ARGS_FFILES = 501;
inline constexpr int ARGS_DIRECTORIES = 502;
inline constexpr int ARGS_DDIRECTORIES = 503;
inline constexpr int ARGS_SUM = 504;
inline constexpr int ARGS_SSUM = 505;
inline constexpr int ARGS_WORDCOUNT = 506;
inline constexpr int ARGS_WWORDCOUNT = 507;
inline constexpr int ARGS_CHARCOUNT = 508;
inline constexpr int ARGS_CCHARCOUNT = 509;
// grep
inline constexpr int ARGS_GREP = 600;
inline constexpr int ARGS_GREP_ONLY = 601;
inline constexpr int ARGS_NOKEYWORD = 602;
inline constexpr int ARGS_NOBREAK = 603;
// file information
inline constexpr int ARGS_DATA = 700;
inline constexpr int ARGS_CHECKSUM = 701;
inline constexpr int ARGS_STRINGS = 702;
// encoding and number conversion
inline constexpr int ARGS_B64D = 800;
inline constexpr int ARGS_B64E = 801;
inline constexpr int ARGS_EVAL = 802;
inline constexpr int ARGS_HEX = 803;
inline constexpr int ARGS_DEC = 804;
inline constexpr int ARGS_OCT = 805;
inline constexpr int ARGS_BIN = 806;
// raw views
inline constexpr int ARGS_BINVIEW = 900;
inline constexpr int ARGS_HEXVIEW = 901;
// full-screen tools, pager and raw output
inline constexpr int ARGS_EDITOR = 1000;
inline constexpr int ARGS_HEX_EDITOR = 1001;
inline constexpr int ARGS_DIFF = 1002;
inline constexpr int ARGS_MORE = 1003;
inline constexpr int ARGS_LESS = 1004;
inline constexpr int ARGS_RAW = 1005;
// visualizations
inline constexpr int ARGS_VISUALIZE_B = 1100;
inline constexpr int ARGS_VISUALIZE_Z = 1101;
inline constexpr int ARGS_VISUALIZE_H = 1102;
inline constexpr int ARGS_VISUALIZE_E = 1103;
inline constexpr int ARGS_VISUALIZE_D = 1104;
// behaviour switches
inline constexpr int ARGS_CLIP = 1200;
inline constexpr int ARGS_WATCH = 1201;
inline constexpr int ARGS_DOTFILES = 1202;
inline constexpr int ARGS_PLAIN_ONLY = 1203;
inline constexpr int ARGS_NOCOL = 1204;
// settings commands
inline constexpr int ARGS_CONFIG = 1300;
inline constexpr int ARGS_CCONFIG = 1301;
inline constexpr int ARGS_CONFIG_FLUSH = 1302;
inline constexpr int ARGS_CCONFIG_FLUSH = 1303;
inline constexpr int ARGS_CONFIG_REMOVE = 1304;
// stream re-encoding
inline constexpr int ARGS_RECONFIGURE = 1400;
inline constexpr int ARGS_RECONFIGURE_IN = 1401;
inline constexpr int ARGS_RECONFIGURE_OUT = 1402;
inline constexpr int ARGS_RECONFIGURE_ERR = 1403;
// built by the parser from bracket words
inline constexpr int ARGS_CUT = 1500;
inline constexpr int ARGS_REPLACE = 1501;

/// The ordered option table; the parser, the help text and the suggestions all walk it in order.
const std::vector<ArgConstant>& all_args();

/// The heading of a help section (the manual's subsection titles); empty for unknown sections.
std::string_view option_section_title(int section);

/// Options whose every occurrence carries its own information and may be active several times.
bool is_differentiable_arg(int arg_id);

}  // namespace velmora
