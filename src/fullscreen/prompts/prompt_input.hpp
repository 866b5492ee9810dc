#pragma once
// The typed text of a prompt line and its cursor: moving, deleting and inserting as every prompt
// of the full-screen tools does. Each prompt runs its own loop around it and decides what its
// confirmation, cancel and paste keys do.

#include <cstddef>
#include <functional>
#include <string>

#include "fullscreen/keys/key_reader.hpp"

namespace velmora {

class PromptInput {
public:
    /// The class of a character for Ctrl+Backspace and Ctrl+Delete runs.
    using CharClass = std::function<bool(char32_t)>;

    std::u32string text;
    std::size_t cursor = 0;

    /// Handles Left/Right (±1), Ctrl+Left/Right (±10), Backspace, Delete, Ctrl+Backspace and
    /// Ctrl+Delete (runs of `same_class`). True when the key was one of them.
    bool handle_edit_key(const KeyEvent& event, const CharClass& same_class);
    /// Inserts typed text at the cursor, which advances past it.
    void insert(const std::u32string& typed);
    /// Appends text at the end without moving the cursor (paste).
    void append(const std::u32string& pasted) { text += pasted; }
    /// `prefix` then the text with "␣" at the cursor, both halves in their echo form.
    std::string render(const std::string& prefix) const;
    /// Deletes everything before / from the cursor.
    void delete_before();
    void delete_after();
};

}  // namespace velmora
