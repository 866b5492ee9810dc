#pragma once
// Undo and redo of the text editor: two bounded stacks of recorded edits, the tables that say
// which operation reverses which edit, and the rule that undoes runs of like edits together.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fullscreen/position.hpp"

namespace velmora {

/// What the history needs of an editor: its cursor, anchor and selection flag, and its editing
/// operations callable by action name with the recorded texts.
class HistoryTarget {
  public:
    virtual ~HistoryTarget() = default;
    virtual void set_history_positions(Position cpos, Position spos, bool selecting) = 0;
    /// Runs the operation named `action` with `texts` (one or two); an unknown name does nothing.
    virtual void replay(std::string_view action, const std::vector<std::u32string>& texts) = 0;
};

/// One recorded edit.
struct HistoryAction {
    std::string key_action;
    bool size_change = false;
    Position pre_cpos, post_cpos, pre_spos, post_spos;
    bool pre_selecting = false, post_selecting = false;
    std::vector<std::u32string> action_text;  ///< one or two texts
};

/// Action -> operation that undoes it (size_change false / true).
const std::map<std::string, std::string, std::less<>>& REVERSE_ACTION();
const std::map<std::string, std::string, std::less<>>& REVERSE_ACTION_MULTI_LINE();
/// Action -> the kinds of earlier action undone together with it.
const std::map<std::string, std::set<std::string>, std::less<>>& ACTION_STACKABLE();

class History {
  public:
    explicit History(long long stack_size = 800);

    void clear();
    /// Records an edit (or ignores it: unknown action, absent first text, empty typed text).
    /// `stack_type` "undo" also empties the redo stack; "redo" pushes onto the redo stack.
    void add(std::string_view key_action, bool size_change, Position pre_cpos, Position post_cpos,
             Position pre_spos, Position post_spos, bool pre_selecting, bool post_selecting,
             std::optional<std::u32string> text, std::optional<std::u32string> text2 = std::nullopt,
             std::string_view stack_type = "undo");
    void undo(HistoryTarget& target);
    void redo(HistoryTarget& target);

    std::size_t stack_size() const { return stack_size_; }
    const std::deque<HistoryAction>& undo_stack() const { return stack_undo_; }
    const std::deque<HistoryAction>& redo_stack() const { return stack_redo_; }
    /// Takes both stacks of a saved view.
    void restore(std::deque<HistoryAction> undo, std::deque<HistoryAction> redo) {
        stack_undo_ = std::move(undo);
        stack_redo_ = std::move(redo);
    }

  private:
    void push(std::deque<HistoryAction>& stack, HistoryAction action);

    std::size_t stack_size_;
    std::deque<HistoryAction> stack_undo_;
    std::deque<HistoryAction> stack_redo_;
};

}  // namespace velmora
