/*
 * Generates the bash, zsh and fish completion scripts as text from the option table, the
 * word-syntax table and the known encoding names. option_forms and word_prefixes filter those
 * tables for one program (vlx, or vlxs when repl is set), and the quoting helpers turn each word
 * into a shell literal. Each generator wraps the lists in fixed script code that completes option
 * forms after '-', encoding names after enc= or enc: in any letter case, and otherwise the word
 * prefixes, plus fg and file names for vlx only. Nothing is cached: each call reads the tables
 * again.
 */
#include "docs/completions.hpp"

#include <string_view>
#include <vector>

#include "const/argconstants.hpp"
#include "const/word_syntax.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

namespace {

// A word the user can complete, with the help line that zsh and fish show beside it.
struct OptionForm {
    std::string form;
    std::string help;
};

/// Every form the parser matches, in table order: both forms of each row with an id (for vlxs,
/// of each row offered in the REPL).
std::vector<OptionForm> option_forms(bool repl) {
    std::vector<OptionForm> forms;
    for (const ArgConstant& row : all_args()) {
        // Rows with a negative arg_id are skipped, and when repl is set so are rows that the REPL
        // does not show.
        if (row.arg_id < 0 || (repl && !row.show_arg_on_repl)) continue;
        forms.push_back({row.short_form, row.arg_help});
        // The long form is added only when it exists and differs from the short one, so a row
        // whose two forms are equal yields one entry.
        if (!row.long_form.empty() && row.long_form != row.short_form) {
            forms.push_back({row.long_form, row.arg_help});
        }
    }
    return forms;
}

/// The prefixes of the encoding, query, replacement and range words.
std::vector<std::string> word_prefixes(bool repl) {
    std::vector<std::string> prefixes;
    for (const WordSyntaxRow& row : word_syntax()) {
        // Rows with an empty prefix (the -R row and the bracket words) give completion nothing to
        // offer.
        if (row.prefix.empty() || (repl && !row.on_repl)) continue;
        prefixes.emplace_back(row.prefix);
    }
    return prefixes;
}

/// The text in single quotes for a POSIX shell ("'" written as '\'').
std::string sh_quote(std::string_view text) {
    // Example: it's becomes 'it'\''s'. The quote closes, an escaped quote follows, and a new quote
    // opens.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

/// The text in single quotes for fish, where "'" and "\" take a backslash.
std::string fish_quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // Example: a\b becomes 'a\\b', and it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Writes one bash array line per list. Before a word whose quoted text would carry the line past
// column 96, a new line indented by 8 spaces starts; for example, at column 90 an 8-character word
// (98 > 96) wraps.
std::string bash_array(std::string_view name, const std::vector<std::string>& words) {
    std::string out = "    local -a " + std::string(name) + "=(";
    std::size_t column = out.size();
    for (const std::string& w : words) {
        std::string quoted = sh_quote(w);
        if (column + quoted.size() > 96) {
            out += "\n        ";
            column = 8;
        }
        out += quoted + " ";
        column += quoted.size() + 1;
    }
    // Removes the space after the last word. With no words, the text ends in '(' and nothing is
    // removed, which gives an empty array.
    if (out.back() == ' ') out.pop_back();
    return out + ")\n";
}

std::vector<std::string> forms_only(bool repl) {
    std::vector<std::string> words;
    for (const OptionForm& f : option_forms(repl)) words.push_back(f.form);
    return words;
}

std::string bash_function(bool repl) {
    std::string name = repl ? "_vlxs" : "_vlx";
    std::string s;
    s += name + "() {\n";
    s += bash_array("options", forms_only(repl));
    s += bash_array("prefixes", word_prefixes(repl));
    // Copies the global list that bash_completion defines once above both functions, so the
    // encoding names are not repeated inside each function.
    s += "    local -a encodings=(\"${__velmora_encodings[@]}\")\n";
    s += R"(    local cur=${COMP_WORDS[COMP_CWORD]} replace_from=""
    # Bash splits "enc=utf" at "=" and ":" (COMP_WORDBREAKS): complete the whole word as typed
    # and hand back only the part after the last break, which is what bash replaces.
    if [[ -n ${COMP_LINE+set} ]]; then
        local line=${COMP_LINE:0:COMP_POINT}
        local typed=${line##*[[:space:]]}
        if [[ $typed == *"$cur" ]]; then
            replace_from=${typed%"$cur"}
            cur=$typed
        fi
    fi
    COMPREPLY=()
    local candidate
    case $cur in
        [eE][nN][cC][=:]*)
            local head=${cur:0:4} tail=${cur:4}
            for candidate in "${encodings[@]}"; do
                [[ $candidate == "$tail"* ]] && COMPREPLY+=("$head$candidate")
            done
            ;;
        -*)
            for candidate in "${options[@]}"; do
                [[ $candidate == "$cur"* ]] && COMPREPLY+=("$candidate")
            done
            ;;
        *)
            for candidate in "${prefixes[@]}"; do
                [[ -n $cur && $candidate == "$cur"* ]] && COMPREPLY+=("$candidate")
            done
)";
    // Only vlx completes file names and, as the first word, fg; the default branch of vlxs offers
    // only the prefixes.
    if (!repl) {
        s += R"(            if [[ $COMP_CWORD -eq 1 && fg == "$cur"* ]]; then
                COMPREPLY+=(fg)
            fi
            local file
            while IFS= read -r file; do
                COMPREPLY+=("$file")
            done < <(compgen -f -- "$cur")
            compopt -o filenames 2>/dev/null
)";
    }
    // Closes the case. A single candidate ending in '=' or ':' gets no trailing space, so the
    // value can be typed right after it. The part before the last word break is then cut from
    // every candidate, because bash replaces only the part after it.
    s += R"(            ;;
    esac
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[=:] ]]; then
        compopt -o nospace 2>/dev/null
    fi
    if [[ -n $replace_from ]]; then
        local i
        for i in "${!COMPREPLY[@]}"; do
            COMPREPLY[i]=${COMPREPLY[i]#"$replace_from"}
        done
    fi
}
)";
    return s;
}

}  // namespace

std::string bash_completion() {
    std::string s =
        "# bash completion for vlx and vlxs; made by velmora-docgen from the program's own "
        "tables.\n\n";
    std::vector<std::string> encodings = known_encoding_names();
    std::string list = "__velmora_encodings=(";
    for (const std::string& e : encodings) list += sh_quote(e) + " ";
    // Replaces the space after the last quoted name with the closing parenthesis.
    list.back() = ')';
    s += list + "\n\n";
    // One script defines both functions and registers each one for its program.
    s += bash_function(false) + "\n" + bash_function(true) + "\n";
    s += "complete -F _vlx vlx\ncomplete -F _vlxs vlxs\n";
    return s;
}

std::string zsh_completion() {
    std::string s =
        "#compdef vlx vlxs\n"
        "# zsh completion for vlx and vlxs; made by velmora-docgen from the program's own "
        "tables.\n\n";
    s += "local -a encodings options prefixes\n";
    // Joins the quoted encoding names with single spaces and drops the last one; an empty list
    // gives empty parentheses.
    s += "encodings=(" + [] {
        std::string out;
        for (const std::string& e : known_encoding_names()) out += sh_quote(e) + " ";
        if (!out.empty()) out.pop_back();
        return out;
    }() + ")\n";
    // The script serves both programs: two blocks test $service, the command being completed, and
    // fill options and prefixes with that program's lists.
    for (bool repl : {false, true}) {
        s += std::string(repl ? "if [[ $service == vlxs ]]; then\n"
                              : "if [[ $service != vlxs ]]; then\n");
        s += "    options=(\n";
        for (const OptionForm& f : option_forms(repl)) {
            // _describe splits "word:description" at the first colon that is not escaped.
            std::string entry;
            // Example: the form a:b becomes a\:b. The ':' added after it is then the first
            // unescaped colon, which separates the form from its help text.
            for (char c : f.form) {
                if (c == ':' || c == '\\') entry += '\\';
                entry += c;
            }
            s += "        " + sh_quote(entry + ":" + f.help) + "\n";
        }
        s += "    )\n";
        s += "    prefixes=(" + [repl] {
            std::string out;
            for (const std::string& p : word_prefixes(repl)) out += sh_quote(p) + " ";
            if (!out.empty()) out.pop_back();
            return out;
        }() + ")\n";
        s += "fi\n";
    }
    // compset -P takes the typed enc= or enc: off the word, so only the encoding name is matched.
    // compadd -S '' adds the prefixes without a trailing space, so the value can follow directly.
    s += R"(
case $PREFIX in
    [eE][nN][cC][=:]*)
        compset -P '[eE][nN][cC][=:]'
        compadd -a encodings
        ;;
    -*)
        _describe -t options 'option' options
        ;;
    *)
        compadd -S '' -a prefixes
        if [[ $service != vlxs ]]; then
            (( CURRENT == 2 )) && compadd fg
            _files
        fi
        ;;
esac
)";
    return s;
}

std::string fish_completion(bool repl) {
    std::string program = repl ? "vlxs" : "vlx";
    std::string c = "complete -c " + program + " ";
    std::string s = "# fish completion for " + program +
                    "; made by velmora-docgen from the program's own tables.\n\n";
    for (const OptionForm& f : option_forms(repl)) {
        std::string option;
        // "--name" becomes -l name, a two-character "-x" becomes -s x, and a longer single-dash
        // form such as "-ab" becomes the old-style -o ab. Anything else is offered as a plain
        // argument.
        if (f.form.starts_with("--") && f.form.size() > 2) {
            option = "-l " + fish_quote(f.form.substr(2));
        } else if (f.form.size() == 2 && f.form[0] == '-') {
            option = "-s " + fish_quote(f.form.substr(1));
        } else if (f.form.size() > 2 && f.form[0] == '-') {
            option = "-o " + fish_quote(f.form.substr(1));
        } else {
            option = "-a " + fish_quote(f.form);  // "-" (standard input)
        }
        s += c + option + " -d " + fish_quote(f.help) + "\n";
    }
    for (const std::string& p : word_prefixes(repl)) {
        s += c + "-a " + fish_quote(p) + "\n";
    }
    // The condition matches when the current token starts with enc= or enc: in any letter case,
    // and -f turns file completion off there. Each candidate keeps the token's first four
    // characters as typed and appends one encoding name.
    s += c + "-n " + fish_quote("string match -qri '^enc[=:]' -- (commandline -ct)") + " -f -a " +
         fish_quote(
             "(string sub -l 4 -- (commandline -ct))(string split ' ' -- $__velmora_encodings)") +
         "\n";
    if (!repl) {
        s += c + "-n '__fish_is_first_arg' -a fg -d " +
             fish_quote("continue a previously backgrounded session") + "\n";
    } else {
        // For vlxs, file completion is turned off for all arguments.
        s += c + "-f\n";
    }
    std::string encodings;
    // The names are joined with single spaces into one quoted value; string split ' ' in the enc=
    // line above splits them apart again.
    for (const std::string& e : known_encoding_names())
        encodings += (encodings.empty() ? "" : " ") + e;
    // Set before the completions are used; a global keeps the word list out of every line above.
    s = "set -g __velmora_encodings " + fish_quote(encodings) + "\n" + s;
    return s;
}

}  // namespace velmora
