/*
 * Records the editor's edits on two bounded stacks and plays them back through a HistoryTarget.
 * add keeps only actions that have a reverse and clears the redo stack for each new undo entry.
 * undo moves entries to the redo stack and reverses them, and redo moves them back and replays
 * them. Both go on to the next entry while it joins the current one at the cursor, its kind stacks
 * with it and its text shares its whitespace class. Each stack drops its oldest entry when full.
 */
#include "fullscreen/editor/history.hpp"

#include <algorithm>
#include <utility>

#include "service/text/char_class.hpp"

namespace velmora {

namespace {

using ActionTable = std::map<std::string, std::string, std::less<>>;

// Runs of like edits undo together only when they are all whitespace or all not, so that typed
// text comes back a word (or a gap between words) at a time.
bool is_whitespace_text(const HistoryAction& action) {
    // Only the first recorded text decides; an empty one counts as not whitespace.
    return !action.action_text.empty() && charclass::all_space(action.action_text.front());
}

// A later "_key_add_chunk" stacks with an earlier "_key_remove_chunk", so a replacement made of a
// removal and an insertion can undo in one step.
bool stacks_with(std::string_view later, std::string_view earlier) {
    const auto& table = ACTION_STACKABLE();
    auto it = table.find(later);
    return it != table.end() && it->second.count(std::string(earlier)) != 0;
}

// The operation that reverses `action`. An action recorded as changing the line count whose kind
// has no multi-line reverse falls back to the ordinary one, rather than replaying nothing.
const std::string* reverse_operation(const HistoryAction& action) {
    // A "_key_backspace" that changed the line count is reversed by "_key_enter". A "_key_string"
    // marked the same way has no multi-line entry and gets "_key_backspace".
    if (action.size_change) {
        auto it = REVERSE_ACTION_MULTI_LINE().find(action.key_action);
        if (it != REVERSE_ACTION_MULTI_LINE().end()) return &it->second;
    }
    auto it = REVERSE_ACTION().find(action.key_action);
    return it == REVERSE_ACTION().end() ? nullptr : &it->second;
}

// The positions are first set to where the edit left them, so the reverse operation acts at its
// end point. They are then set to where the edit began, even when no operation was found.
void reverse(HistoryTarget& target, const HistoryAction& action) {
    target.set_history_positions(action.post_cpos, action.post_spos, action.post_selecting);
    if (const std::string* operation = reverse_operation(action)) {
        target.replay(*operation, action.action_text);
    }
    target.set_history_positions(action.pre_cpos, action.pre_spos, action.pre_selecting);
}

// The recorded end positions are restored rather than taken from wherever the replay left the
// cursor.
void replay(HistoryTarget& target, const HistoryAction& action) {
    target.set_history_positions(action.pre_cpos, action.pre_spos, action.pre_selecting);
    target.replay(action.key_action, action.action_text);
    target.set_history_positions(action.post_cpos, action.post_spos, action.post_selecting);
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& REVERSE_ACTION() {
    // Deletions map to "_key_string", which is replayed with the recorded text; insertions map to
    // "_key_backspace". The chunk operations reverse each other.
    static const ActionTable table = {
        {"_key_dc", "_key_string"},
        {"_key_dl", "_key_string"},
        {"_key_backspace", "_key_string"},
        {"_key_ctl_backspace", "_key_string"},
        {"_key_string", "_key_backspace"},
        {"_indent_tab", "_key_backspace"},
        {"_indent_btab", "_indent_tab"},
        {"_key_enter", "_key_backspace"},
        {"_key_remove_chunk", "_key_add_chunk"},
        {"_key_add_chunk", "_key_remove_chunk"},
        {"_key_replace_search", "_key_replace_search_"},
    };
    return table;
}

const std::map<std::string, std::string, std::less<>>& REVERSE_ACTION_MULTI_LINE() {
    static const ActionTable table = {
        {"_key_dc", "_key_enter"},
        {"_key_dl", "_key_enter"},
        {"_key_backspace", "_key_enter"},
        {"_key_ctl_backspace", "_key_enter"},
        {"_indent_tab", "_indent_btab"},
        {"_key_remove_chunk", "_key_add_chunk"},
        {"_key_add_chunk", "_key_remove_chunk"},
    };
    return table;
}

const std::map<std::string, std::set<std::string>, std::less<>>& ACTION_STACKABLE() {
    // Only these kinds chain; any other kind, such as "_key_enter", undoes one entry at a time.
    static const std::map<std::string, std::set<std::string>, std::less<>> table = {
        {"_key_dc", {"_key_dc"}},
        {"_key_backspace", {"_key_backspace"}},
        {"_key_string", {"_key_string"}},
        {"_key_remove_chunk", {"_key_add_chunk"}},
        {"_key_add_chunk", {"_key_remove_chunk"}},
    };
    return table;
}

// A size below 1 becomes 1.
History::History(long long stack_size)
    : stack_size_(static_cast<std::size_t>(std::max(stack_size, 1LL))) {}

void History::clear() {
    stack_undo_.clear();
    stack_redo_.clear();
}

void History::add(std::string_view key_action, bool size_change, Position pre_cpos,
                  Position post_cpos, Position pre_spos, Position post_spos, bool pre_selecting,
                  bool post_selecting, std::optional<std::u32string> text,
                  std::optional<std::u32string> text2, std::string_view stack_type) {
    // Moves, scrolls, prompts and undo/redo themselves are not edits: they record nothing and
    // keep the redo stack.
    if (!REVERSE_ACTION().contains(key_action) && !REVERSE_ACTION_MULTI_LINE().contains(key_action))
        return;
    // An absent text means the operation changed nothing.
    if (!text) return;
    if (key_action == "_key_string" && text->empty()) return;
    if (stack_type != "undo" && stack_type != "redo") return;
    // Recording onto the redo stack leaves the undo stack as it is.
    if (stack_type == "undo") stack_redo_.clear();

    HistoryAction action;
    action.key_action = std::string(key_action);
    action.size_change = size_change;
    action.pre_cpos = pre_cpos;
    action.post_cpos = post_cpos;
    action.pre_spos = pre_spos;
    action.post_spos = post_spos;
    action.pre_selecting = pre_selecting;
    action.post_selecting = post_selecting;
    action.action_text.push_back(std::move(*text));
    if (text2) action.action_text.push_back(std::move(*text2));
    push(stack_type == "undo" ? stack_undo_ : stack_redo_, std::move(action));
}

void History::undo(HistoryTarget& target) {
    if (stack_undo_.empty()) return;
    HistoryAction action = std::move(stack_undo_.back());
    stack_undo_.pop_back();
    const bool whitespace = is_whitespace_text(action);
    while (true) {
        // Each entry reaches the redo stack as it is undone, so the last one undone is the first
        // one redone.
        push(stack_redo_, action);
        reverse(target, action);
        if (stack_undo_.empty()) return;
        const HistoryAction& next = stack_undo_.back();
        // Typing "ab" as two "_key_string" entries, (0,0)→(0,1) and (0,1)→(0,2), undoes in one
        // step. In "a b" the whitespace entry stops the chain after "b".
        if (action.pre_cpos != next.post_cpos || !stacks_with(action.key_action, next.key_action) ||
            is_whitespace_text(next) != whitespace)
            return;
        action = std::move(stack_undo_.back());
        stack_undo_.pop_back();
    }
}

void History::redo(HistoryTarget& target) {
    if (stack_redo_.empty()) return;
    HistoryAction action = std::move(stack_redo_.back());
    stack_redo_.pop_back();
    const bool whitespace = is_whitespace_text(action);
    while (true) {
        push(stack_undo_, action);
        replay(target, action);
        if (stack_redo_.empty()) return;
        const HistoryAction& next = stack_redo_.back();
        // Here the next entry is the later action, so the arguments swap, and it must start where
        // this one ended.
        if (action.post_cpos != next.pre_cpos || !stacks_with(next.key_action, action.key_action) ||
            is_whitespace_text(next) != whitespace)
            return;
        action = std::move(stack_redo_.back());
        stack_redo_.pop_back();
    }
}

void History::push(std::deque<HistoryAction>& stack, HistoryAction action) {
    // With the default 800, the 801st push drops the first edit from the front.
    if (stack.size() >= stack_size_) stack.pop_front();
    stack.push_back(std::move(action));
}

}  // namespace velmora
