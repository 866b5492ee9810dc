#pragma once
// All mutable state of one vlx or vlxs invocation, and the composition root: it puts the
// settings, the colors, the parser and the inputs together. There is exactly one, created when
// the program loads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "argparser.hpp"
#include "const/colorconstants.hpp"
#include "const/defaultconstants.hpp"
#include "domain/arguments.hpp"
#include "domain/content_buffer.hpp"
#include "domain/files.hpp"
#include "persistence/config.hpp"

namespace velmora {

struct AppContext {
    CConfig cconfig;
    Config config;
    ColorDic default_color_dic;
    ColorDic color_dic = ColorDic::empty();
    ConstDic const_dic = ConstDic::defaults();
    std::unique_ptr<ArgParser> arg_parser;
    Arguments u_args;
    /// NO_COLOR is set and not empty, or TERM is "dumb": colors are off as with --nc (read with
    /// the colors).
    bool no_color_env = false;
    /// Colors are off for this run.
    bool colors_off() const;
    Files u_files;
    ArgList args;
    std::vector<std::string> unknown_args;
    std::vector<std::string> known_files;
    std::vector<std::string> unknown_files;
    std::vector<std::string> valid_urls;
    std::vector<std::string> known_dirs;
    std::string echo_args;
    ContentBuffer content;

    /// The program's raw argument list (argv), and the typed words (argv[1:]).
    std::vector<std::string> sys_args;

    /// (Re)loads the colors and the settings and creates a fresh parser.
    void init();
};

/// The one context of the process; constructed at program load.
AppContext& app_context();
/// Constructs the context (program load); a failure here is reported by the entry point.
void create_app_context();
bool app_context_exists();

}  // namespace velmora
