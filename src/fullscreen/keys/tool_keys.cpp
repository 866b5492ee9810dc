/*
 * Builds the F1 help lists of the text editor, hex editor and diff viewer as (key, description)
 * rows, where a row with both fields empty separates groups. Each call returns a fresh vector. The
 * only row that varies is the save key, which save_key picks from save_with_alt.
 */
#include "fullscreen/keys/tool_keys.hpp"

namespace velmora {

namespace {

// Both results are string literals, so the pointer stays valid for as long as any HelpEntry holds
// it.
const char* save_key(bool save_with_alt) { return save_with_alt ? "alt+S" : "^S"; }

}  // namespace

// The text editor's list is the longest: it adds undo/redo, transform, replace and (de-)indent
// rows to what the hex editor lists.
std::vector<HelpEntry> editor_keys(bool save_with_alt) {
    return {
        {"F1", "help"},
        {"", ""},
        {"^A", "select all"},
        {"^C", "copy selection"},
        {"^V", "paste from clipboard"},
        {"^X", "cut selection"},
        {"", ""},
        {"^Z", "undo"},
        {"^Y", "redo"},
        {"", ""},
        {"^E", "jump to line"},
        {"^T", "transform"},
        {"^N", "insert byte sequence"},
        {"^F", "find strings or patterns"},
        {"(Shift-)F3", "find next/(previous)"},
        {"^P", "replace string or pattern"},
        {"(Shift-)F2", "replace next/(previous)"},
        {"", ""},
        {"(Shift-)Tab", "(de-)indent"},
        {"", ""},
        {save_key(save_with_alt), "save file"},
        {"^R", "reload file"},
        {"Ctrl+F1", "open file manager"},
        {"F4", "open syntax highlighter selection"},
        {"", ""},
        {"^B", "put editor in background"},
        {"^D", "interrupt/force close"},
        {"^Q", "quit"},
    };
}

// Unlike the text editor's list, "^E" jumps to an offset and "^N" inserts text, and Space, ">" and
// "<" insert bytes.
std::vector<HelpEntry> hex_editor_keys(bool save_with_alt) {
    return {
        {"F1", "help"},
        {"", ""},
        {"^A", "select all"},
        {"^C", "copy selection"},
        {"^V", "paste from clipboard"},
        {"^X", "cut selection"},
        {"", ""},
        {"^E", "jump to offset"},
        {"^N", "insert text sequence"},
        {"^F", "find bytes or strings"},
        {"(Shift+)F3", "find next/(previous)"},
        {"", ""},
        {"Space,>,<", "insert new byte(s)"},
        {"", ""},
        {save_key(save_with_alt), "save file"},
        {"^R", "reload file"},
        {"Ctrl+F1", "open file manager"},
        {"", ""},
        {"^B", "put editor in background"},
        {"^D", "interrupt/force close"},
        {"^Q", "quit"},
    };
}

// Takes no save_with_alt because this list has no save row; it adds an info row for Shift+F1/F13
// and a "^N" row for the cutoff ratio.
std::vector<HelpEntry> diff_viewer_keys() {
    return {
        {"F1", "help"},
        {"Shift+F1 / F13", "info overview"},
        {"", ""},
        {"^E", "jump to line"},
        {"^N", "change the diff cutoff ratio"},
        {"^F", "find strings"},
        {"(Shift-)F3", "find next/(previous)"},
        {"(Shift-)F2", "jump to next/(previous) change"},
        {"", ""},
        {"^R", "reload file"},
        {"Ctrl+F1", "open file manager"},
        {"", ""},
        {"^B", "put editor in background"},
        {"^D", "interrupt/force close"},
        {"^Q", "quit"},
    };
}

}  // namespace velmora
