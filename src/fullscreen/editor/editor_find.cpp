// Find and replace in the editor: the ^F and ^P prompts, F3/Shift+F3 and F2/Shift+F2.

#include <algorithm>

#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/text_search.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "service/status/logger.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

using Line = Editor::Line;

/// The quoted form of a text without its enclosing quotes, as the prompts show a search.
std::string unquoted(const Line& text) {
    // Drops the first and last characters of the quoted form; a result shorter than two characters
    // is shown whole.
    std::string q = quoted_form(to_utf8(text));
    return q.size() >= 2 ? q.substr(1, q.size() - 2) : q;
}

/// Typed text escape-decoded when that is switched on; as typed when decoding fails.
Line decoded_input(const Line& typed, bool decode) {
    // A failed decode gives back the text exactly as typed, so a malformed escape is searched for
    // literally.
    if (!decode) return typed;
    std::optional<std::string> text = try_decode_unicode_escapes(to_utf8(typed));
    return text ? to_u32(*text) : typed;
}

std::string no_match_message(bool selecting) {
    return std::string("no matches were found") + (selecting ? " within the selection!" : "!");
}

/// What the find and replace prompts share: free text, keys read with the cursor hidden.
PromptHooks text_prompt_hooks(Editor& editor) {
    return free_text_hooks([&editor] { return editor.prompt_key(true); });
}

}  // namespace

// With a selection, this swaps cursor and anchor so the cursor sits on the selection's start for a
// downward search and on its end for an upward one. The selected area stays the same.
void Editor::prepare_search_start(bool downwards) {
    if (!selecting) return;
    auto [from, to] = selected_area();
    if (downwards && cpos == to) {
        cpos = from;
        spos = to;
    } else if (!downwards && cpos == from) {
        cpos = to;
        spos = from;
    }
}

// Typed text starts a new search; in pattern mode it is compiled as a case-insensitive regex whose
// dot also matches newlines. Empty text reuses the last search, compiling it first if pattern mode
// has been switched on. A bad pattern sets error and keeps the old search. With no search at all,
// it succeeds without moving.
bool Editor::run_find(const Line& typed, bool pattern_mode, int direction, std::string& error) {
    if (!typed.empty()) {
        Line text = decoded_input(typed, EditorSettings::unicode_escaped_search);
        EditorSearch next;
        next.text = text;
        if (pattern_mode) {
            try {
                next.pattern = std::make_shared<Regex>(to_utf8(text), Regex::IGNORECASE | Regex::DOTALL);
            } catch (const RegexError& e) {
                error = std::string("invalid regular expression: ") + e.what();
                return false;
            }
        }
        search = std::move(next);
    } else if (pattern_mode && !search.empty() && !search.is_pattern()) {
        try {
            search.pattern = std::make_shared<Regex>(to_utf8(search.text), Regex::IGNORECASE | Regex::DOTALL);
        } catch (const RegexError& e) {
            error = std::string("invalid regular expression: ") + e.what();
            return false;
        }
    }
    if (search.empty()) return true;

    bool downwards = direction >= 0;
    Position saved_cpos = cpos, saved_spos = spos;
    prepare_search_start(downwards);
    int offset = (selecting && downwards) ? 0 : 1;
    TextSearchIterator first(*this, offset, false, downwards);
    std::optional<Position> match = first.next();
    if (!match) {
        // prepare_search_start may have swapped cursor and anchor, so a failed search within a
        // selection puts them back.
        if (selecting) {
            cpos = saved_cpos;
            spos = saved_spos;
        }
        error = no_match_message(selecting);
        return false;
    }
    // search_items maps a match start to its length; the entries from s_rows are added as well.
    search_items[*match] = first.s_len;
    search_items_focused_span = first.s_rows;
    for (const auto& [at, length] : first.s_rows) search_items[at] = length;

    // The other matches within one screen height of this one.
    long long rows = getxymax().first;
    // Without a selection, the cursor first backs off one screen height before the match (after it
    // when going up), so the second scan also meets the matches on the other side of it.
    if (!selecting) {
        if (downwards) {
            cpos = Position(std::max(0LL, match->row - rows), 0);
        } else {
            long long row = std::min(match->row + rows, row_count() - 1);
            cpos = Position(row, row_length(match->row));
        }
    }
    TextSearchIterator others(*this, 1, false, downwards);
    others.last_row_of_interest = downwards ? match->row + rows : match->row - rows;
    // Each match moves the cursor before the next call. The scan stops at the first match more
    // than a screen height from the focused one, and the cursor returns to the focused match at
    // the end.
    while (std::optional<Position> m = others.next()) {
        if (std::abs(m->row - match->row) > rows) break;
        cpos = *m;
        if (others.s_len > 0 || !others.s_rows.empty()) {
            search_items[*m] = others.s_len;
            for (const auto& [at, length] : others.s_rows) search_items[at] = length;
        }
    }
    cpos = *match;
    return true;
}

// A nonzero find_next repeats the last search without a prompt, downwards when positive and
// upwards when negative. Otherwise the prompt runs and Enter searches downwards. Insert toggles
// pattern mode and drops the current search.
bool Editor::action_find(int find_next) {
    if (screen_) screen_->show_cursor(false);
    bool pattern_mode = search.is_pattern();
    std::string error;
    if (find_next != 0) {
        if (!search.empty()) run_find(Line(), pattern_mode, find_next, error);
        return true;
    }
    PromptInput input;
    PromptHooks hooks = text_prompt_hooks(*this);
    hooks.draw = [&](const PromptInput& in) {
        std::string current;
        if (!search.empty())
            current = (search.is_pattern() ? " re:[" : " [") + unquoted(search.text) + "]";
        std::string prompt = std::string("Confirm: 'ENTER' - ") + (pattern_mode ? "Match" : "Search for") +
                             current + ": ";
        action_render_scr(in.render(prompt), error);
    };
    hooks.confirm_action = "_action_find";
    hooks.confirm = [&](PromptInput& in) { return run_find(in.text, pattern_mode, 1, error); };
    hooks.own_key = [&](const std::string& a, PromptInput&) -> std::optional<PromptStep> {
        if (a != "_action_insert") return std::nullopt;
        pattern_mode = !pattern_mode;
        search = EditorSearch();
        return PromptStep::KEEP;
    };
    run_prompt(input, hooks);
    return true;
}

void Editor::replace_search(TextSearchIterator& iterator) {
    Line replaced, replacement;
    // For a pattern, the replaced text is the s_len characters at the cursor on its row and the
    // replacement comes from the iterator. For plain text, they are the matched text and the
    // stored replacement.
    if (search.is_pattern()) {
        replaced = window_content[cpos.row].substr(std::min(cpos.col, row_length(cpos.row)),
                                                   iterator.s_len);
        replacement = iterator.replace;
    } else {
        replaced = iterator.matched_text();
        replacement = replace;
    }
    // With nothing to remove and nothing to insert, the text and the history are left alone.
    if (replaced.empty() && replacement.empty()) return;
    Position pre_cpos = cpos, pre_spos = spos;
    Position start = cpos;
    key_replace_search(replaced, replacement);
    iterator.shift_after_replacement(start, replaced, replacement);
    history.add("_key_replace_search", false, pre_cpos, cpos, pre_spos, spos, false, false,
                replaced, replacement);
}

// Replaces the next match, or every match in all_mode, each as its own history entry. Typed text
// becomes the stored replacement, while an empty entry keeps the previous one. Success depends
// only on whether the iterator yielded a match.
bool Editor::run_replace(const Line& typed, bool all_mode, int direction, std::string& error) {
    if (search.empty()) {
        error = "unspecified search!";
        return false;
    }
    if (!typed.empty()) replace = decoded_input(typed, EditorSettings::unicode_escaped_replace);
    bool downwards = direction >= 0;
    Position saved_cpos = cpos, saved_spos = spos;
    prepare_search_start(downwards);
    TextSearchIterator iterator(*this, 0, true, downwards);
    std::optional<Position> last_start;
    while (std::optional<Position> m = iterator.next()) {
        cpos = *m;
        if (!iterator.replace.empty()) {
            search_items[*m] = static_cast<long long>(iterator.replace.size());
        }
        replace_search(iterator);
        last_start = *m;
        // Going up, the cursor returns to the match start after each replacement.
        if (!downwards) cpos = *m;
        if (!all_mode) break;
    }
    // In all_mode the cursor ends on the start of the last match replaced; within a selection,
    // cursor and anchor are restored instead.
    if (all_mode && last_start) cpos = *last_start;
    bool within_selection = selecting;
    if (selecting) {
        cpos = saved_cpos;
        spos = saved_spos;
    }
    if (iterator.yielded_result) return true;
    error = no_match_message(within_selection);
    return false;
}

// A nonzero replace_next replaces one match in that direction without a prompt. In the prompt,
// Insert toggles replacing all. The find key runs the find prompt nested, after which cursor,
// anchor and search_items are restored.
bool Editor::action_replace(int replace_next) {
    if (screen_) screen_->show_cursor(false);
    bool all_mode = false;
    std::string error;
    if (replace_next != 0) {
        if (!search.empty()) run_replace(Line(), all_mode, replace_next, error);
        return true;
    }
    PromptInput input;
    PromptHooks hooks = text_prompt_hooks(*this);
    hooks.draw = [&](const PromptInput& in) {
        std::string current = "[]";
        if (!search.empty())
            current = (search.is_pattern() ? "re:[" : "[") + unquoted(search.text) + "]";
        std::string with = replace.empty() ? "" : " [" + unquoted(replace) + "]";
        std::string prompt = std::string("Confirm: 'ENTER' - Replace ") + (all_mode ? "ALL " : "") +
                             current + " with" + with + ": ";
        action_render_scr(in.render(prompt), error);
    };
    hooks.confirm_action = "_action_replace";
    hooks.confirm = [&](PromptInput& in) { return run_replace(in.text, all_mode, 1, error); };
    hooks.own_key = [&](const std::string& a, PromptInput&) -> std::optional<PromptStep> {
        if (a == "_action_insert") {
            all_mode = !all_mode;
            return PromptStep::KEEP;
        }
        if (a != "_action_find") return std::nullopt;
        // The search can be changed from here; the view comes back to where it was.
        Position saved_cpos = cpos, saved_spos = spos;
        auto saved_items = search_items;
        auto saved_span = search_items_focused_span;
        action_find(0);
        cpos = saved_cpos;
        spos = saved_spos;
        search_items = saved_items;
        search_items_focused_span = saved_span;
        // An error left by the nested find prompt must not show in the replace prompt.
        error.clear();
        if (screen_) screen_->show_cursor(false);
        return PromptStep::KEEP;
    };
    run_prompt(input, hooks);
    return true;
}

}  // namespace velmora
