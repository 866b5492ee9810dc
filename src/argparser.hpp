#pragma once
// Classifies every command-line word, in order, into options, cuts, bracket replacements,
// encodings, find and match queries, replacements, line ranges, custom commands, files,
// directories, patterns, missing file names, unrecognised options and echo words.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "domain/arguments.hpp"
#include "service/query/query.hpp"

namespace velmora {

/// Custom commands in settings order: (command word, its words).
using CustomCommands = std::vector<std::pair<std::string, std::vector<std::string>>>;

class ArgParser {
  public:
    /// The word after which every word is a file name.
    static constexpr std::string_view END_OF_OPTIONS = "--";

    enum PathKind { IS_FILE = 0, IS_DIR = 1, IS_PATTERN = 2 };

    ArgParser(std::string default_file_encoding = "utf-8", bool unicode_escaped_echo = true,
              bool unicode_escaped_find = true, bool unicode_escaped_replace = true,
              CustomCommands custom_commands = {});

    /// Classifies argv[1:]; argv[0] is the program name. `delete_mode` is the REPL's "!del":
    /// queries and replacements are removed instead of added.
    void gen_arguments(const std::vector<std::string>& argv, bool delete_mode = false);
    /// gen_arguments, then (classified options, unrecognised options, echo text). Throws
    /// RegexError for an invalid match pattern and LookupError when echo words meet an unknown
    /// file encoding.
    std::tuple<ArgList, std::vector<std::string>, std::string> get_arguments(
        const std::vector<std::string>& argv, bool delete_mode = false);
    const ArgList& get_args() const { return args_; }
    const std::vector<std::string>& get_unknown_args() const { return unknown_args_; }
    /// The directories found by the last get_files.
    const std::vector<std::string>& get_dirs() const { return dirs_; }
    /// The existing files after expanding directories and patterns (normalized absolute paths,
    /// in the order recorded; a file named twice is listed twice). Also fills get_dirs().
    std::vector<std::string> get_files(bool dot_files);
    /// (missing file names, URLs); URLs are split off only with `do_filter`.
    std::pair<std::vector<std::string>, std::vector<std::string>> filter_urls(bool do_filter) const;
    void reset_values();

    // Public values read by the pipeline.
    std::string file_encoding;
    std::vector<Query> file_queries;
    std::vector<std::string> file_queries_replacement;
    Slice file_truncate{};

  private:
    /// Classifies one word; returns whether it started echo mode.
    bool add_argument(const std::string& word, bool delete_mode);
    bool add_query_word(const std::string& word, bool delete_mode);
    bool add_replace_word(const std::string& word, bool delete_mode);
    bool add_range_word(const std::string& word);
    bool add_bracket_word(const std::string& word);
    /// Expands a custom command in place; nullopt when the word names none.
    std::optional<bool> add_custom_command(const std::string& word, bool delete_mode);
    bool add_combined_options(const std::string& word, bool delete_mode);
    /// The path test: records the word as file, directory and/or pattern. Before the end of
    /// the options a word that starts with "-" is no pattern.
    bool add_path_struct(const std::string& word, bool after_end_of_options = false);
    /// A word after the end of the options: a path, or else a missing file name.
    void add_file_name(const std::string& word);
    void add_query(Query query, bool delete_mode);
    void add_replacement(const std::string& text, bool delete_mode);
    /// Appends a directory entry or pattern hit to the files or directories.
    void examine_hit(const std::string& hit, bool dot_files);
    void clear_values();

    std::string default_file_encoding_;
    bool unicode_escaped_echo_;
    bool unicode_escaped_find_;
    bool unicode_escaped_replace_;
    CustomCommands custom_commands_;

    ArgList args_;
    std::vector<std::string> unknown_args_;
    std::vector<std::string> known_files_;
    std::vector<std::string> unknown_files_;
    std::vector<std::string> echo_args_;
    std::vector<std::pair<PathKind, std::string>> path_structs_;
    std::vector<std::string> dirs_;
    /// Custom commands being expanded, to stop a command that contains itself.
    std::vector<std::string> active_commands_;
};

}  // namespace velmora
