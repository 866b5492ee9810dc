// Placeholder until the parser lands: options and existing files only.
#include "argparser.hpp"

#include <filesystem>

#include "const/argconstants.hpp"

namespace velmora {

Bound evaluate_bound(std::string_view) { return std::nullopt; }

ArgParser::ArgParser(std::string enc, bool e, bool f, bool r, CustomCommands c)
    : file_encoding(enc), default_file_encoding_(std::move(enc)), unicode_escaped_echo_(e),
      unicode_escaped_find_(f), unicode_escaped_replace_(r), custom_commands_(std::move(c)) {}

void ArgParser::clear_values() {
    args_.clear();
    unknown_args_.clear();
    known_files_.clear();
    unknown_files_.clear();
    echo_args_.clear();
    path_structs_.clear();
    dirs_.clear();
}

bool ArgParser::add_argument(const std::string& word, bool, int) {
    for (const ArgConstant& a : all_args()) {
        if (a.arg_id >= 0 && (a.short_form == word || a.long_form == word)) {
            args_.push_back({a.arg_id, word});
            return a.arg_id == ARGS_ECHO;
        }
    }
    std::error_code ec;
    if (std::filesystem::is_regular_file(word, ec)) {
        known_files_.push_back(std::filesystem::canonical(word, ec).string());
    } else if (!word.empty() && word[0] == '-') {
        unknown_args_.push_back(word);
    } else {
        unknown_files_.push_back(word);
    }
    return false;
}

void ArgParser::gen_arguments(const std::vector<std::string>& argv, bool delete_mode) {
    clear_values();
    bool echo = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (echo) {
            echo_args_.push_back(argv[i]);
        } else {
            echo = add_argument(argv[i], delete_mode, 0);
        }
    }
}

std::tuple<ArgList, std::vector<std::string>, std::string> ArgParser::get_arguments(
    const std::vector<std::string>& argv, bool delete_mode) {
    gen_arguments(argv, delete_mode);
    std::string echo;
    for (std::size_t i = 0; i < echo_args_.size(); ++i) echo += (i ? " " : "") + echo_args_[i];
    return {args_, unknown_args_, echo};
}

std::vector<std::string> ArgParser::get_files(bool) { return known_files_; }

std::pair<std::vector<std::string>, std::vector<std::string>> ArgParser::filter_urls(bool) const {
    return {unknown_files_, {}};
}

void ArgParser::reset_values() {
    file_encoding = default_file_encoding_;
    file_queries.clear();
    file_queries_replacement.clear();
    file_truncate = {};
}

}  // namespace velmora
