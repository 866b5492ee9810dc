/*
 * Holds the EXAMPLES tables of both manual pages as function-local static vectors. Each is built
 * once on its first call and returned by reference, so every caller reads the same entries. Each
 * ManExample pairs a command line with its meaning and a flag for whether it prints without a
 * terminal. In the vlx table, the entries that open a full-screen tool or continue a saved view
 * carry false.
 */
#include "docs/man_examples.hpp"

namespace velmora {

// The fields are string_views of string literals, which live in static storage, so no entry's
// views can dangle.
const std::vector<ManExample>& vlx_examples() {
    static const std::vector<ManExample> table = {
        {"vlx -n notes.txt", "Print notes.txt with line numbers.", true},
        {"vlx app.log find=error -g",
         "Print only the lines of app.log that contain \"error\", with the hits highlighted.",
         true},
        {"vlx app.log FIND=error -g",
         "The same, ignoring case: every letter of the prefix is upper case.", true},
        {"vlx app.log 'match=[0-9]+' --nb",
         "Highlight every number without stopping. A query without -g or --nb pauses at each "
         "hit when the output is a terminal.",
         true},
        {"vlx app.log trunc=10:20",
         "Print lines 11 to 20: lines count from 0 and the end is not included.", true},
        {"vlx app.log '[0:40]'", "Print the first 40 characters of every line.", true},
        {"vlx --hexview image.png", "Show the bytes of a file in hexadecimal, beside their text.",
         true},
        {"vlx --sf data.json", "Pretty-print a JSON file.", true},
        {"ls -l | vlx - -n", "Number the lines of another program's output.", true},
        {"vlx -- -n", "Print a file named -n: every word after -- is a file name.", true},
        {"vlx -! notes.txt",
         "Edit notes.txt in the text editor: ^S saves, ^Q quits, F1 lists the keys.", false},
        {"vlx -# image.png", "Edit the bytes of image.png in the hex editor.", false},
        {"vlx -? old.txt new.txt", "Compare two files side by side.", false},
        {"vlx fg",
         "Continue the view that ^B saved in a full-screen tool, with its unsaved edits, also in "
         "another terminal.",
         false},
    };
    return table;
}

// The second entry works on lines typed at the shell, so it is marked as not printing.
const std::vector<ManExample>& vlxs_examples() {
    static const std::vector<ManExample> table = {
        {"ls -l | vlxs -n", "Number every line of another program's output, as it arrives.", true},
        {"vlxs 'match=[0-9]+' --nb", "Highlight the numbers of every typed line.", false},
    };
    return table;
}

// The page prints these entries one per roff line between .EX and .EE. "2) world" is the second
// text line the shell has read, now shown with a number because !add -n turned numbering on.
const std::vector<std::string_view>& vlxs_session() {
    // What the shell shows after its two greeting lines: typed lines after ">>> ", then its
    // answers.
    static const std::vector<std::string_view> lines = {
        "$ vlxs",    ">>> hello", "hello",     ">>> !add -n", "successfully added ['-n'].",
        ">>> world", "2) world",  ">>> !exit",
    };
    return lines;
}

}  // namespace velmora
