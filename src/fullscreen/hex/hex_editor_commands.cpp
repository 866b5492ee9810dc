// The hex editor's commands: save, reload, quit, interrupt, resize, and the jump and insert-text
// prompts.

#include <algorithm>
#include <limits>

#include "domain/errors.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/hex/hex_faces.hpp"
#include "fullscreen/keys/command_table.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "fullscreen/panel/file_panel.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "fullscreen/prompts/tool_questions.hpp"
#include "service/io/io_posix.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"
#include "service/text/unicode_escapes.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

// Wraps the editor as the hooks of a yes/no question: messages go to the message line and keys
// come from prompt_key, so resize and background still work while a question waits. Both lambdas
// hold the editor by reference and must not outlive it.
QuestionHooks hooks_of(HexEditor& editor) {
    return {[&editor](const std::string& msg) { editor.action_render_scr(msg); },
            [&editor] { return editor.prompt_key(); }};
}

/// Characters for Ctrl+Backspace and Ctrl+Delete runs in the insert prompt.
bool alnum_class(char32_t c) { return charclass::is_alnum(c); }

/// The hex editor's keys as the help screen lists them, and the commands behind the ACTION and
/// FUNCTION keys; replace and transform do nothing here.
constexpr CommandRow<HexEditor> HEX_EDITOR_COMMANDS[] = {
    {"_function_help", "F1", "help", keep_running<HexEditor, &HexEditor::function_help>},
    {"", "", "", nullptr},
    {"_select_key_all", "^A", "select all", nullptr},
    {"_action_copy", "^C", "copy selection", [](HexEditor& e) { return e.action_copy(); }},
    {"_action_paste", "^V", "paste from clipboard", [](HexEditor& e) { return e.action_paste(); }},
    {"_action_cut", "^X", "cut selection", [](HexEditor& e) { return e.action_cut(); }},
    {"", "", "", nullptr},
    {"_action_jump", "^E", "jump to offset", [](HexEditor& e) { return e.action_jump(); }},
    {"_action_insert", "^N", "insert text sequence",
     [](HexEditor& e) { return e.action_insert(); }},
    {"_action_find", "^F", "find bytes or strings", [](HexEditor& e) { return e.action_find(0); }},
    {"_function_search", "(Shift+)F3", "find next/(previous)",
     [](HexEditor& e) { return e.action_find(1); }},
    {"_function_search_r", nullptr, nullptr, [](HexEditor& e) { return e.action_find(-1); }},
    {"", "", "", nullptr},
    {"_key_string", "Space,>,<", "insert new byte(s)", nullptr},
    {"", "", "", nullptr},
    {"_action_save", "^S", "save file", [](HexEditor& e) { return e.action_save(); }},
    {"_action_reload", "^R", "reload file", [](HexEditor& e) { return e.action_reload(); }},
    {"_action_file_selection", "Ctrl+F1", "open file manager",
     [](HexEditor& e) { return e.action_file_selection(); }},
    {"", "", "", nullptr},
    {"_action_background", "^B", "put editor in background",
     [](HexEditor& e) { return e.action_background(); }},
    {"_action_interrupt", "^D", "interrupt/force close",
     [](HexEditor& e) { return e.action_interrupt(); }},
    {"_action_quit", "^Q", "quit", [](HexEditor& e) { return e.action_quit(); }},
    {"_action_resize", nullptr, nullptr, [](HexEditor& e) { return e.action_resize(); }},
};

}  // namespace

// The help list is built from the same table the key dispatch uses, so a row added there shows in
// both; rows with a null key or text are left for help_of to handle.
std::vector<HelpEntry> hex_editor_keys(bool save_with_alt) {
    return help_of<HexEditor>(HEX_EDITOR_COMMANDS, save_with_alt);
}

// Passes back the command's own result. In this table most commands return true; action_quit
// returns false when nothing is unsaved.
bool HexEditor::dispatch_action(const std::string& action) {
    return run_command<HexEditor>(HEX_EDITOR_COMMANDS, *this, action);
}

// Same lookup as dispatch_action, but the command's result is dropped.
void HexEditor::dispatch_function(const std::string& action) {
    run_command<HexEditor>(HEX_EDITOR_COMMANDS, *this, action);
}

// Every prompt and question reads its keys here, so the special keys below work during any prompt
// without code of their own.
KeyEvent HexEditor::prompt_key() {
    std::optional<KeyEvent> event = reader_keys_->wait_key();
    // Alt+S arrives as text, Escape followed by s or S; renaming it to the save action lets a
    // prompt react to it as it would to ^S.
    if (event->is_text && (event->text == U"\x1bs" || event->text == U"\x1bS")) {
        event->action = "_action_save";  // Alt+S
    }
    // Resize and background are handled before the event is returned, so the prompt gets them
    // after the screen has been redrawn or the background action has run.
    if (event->action == "_action_resize") {
        action_resize();
        render_screen();
    } else if (event->action == "_action_background") {
        dispatch_action(event->action);
    }
    return *event;
}

bool HexEditor::action_save() {
    // Everything not yet read comes along, so the editor still holds the whole content if the
    // write fails.
    grid.load_all();
    try {
        // The content is written through a callback: replace_file_content passes a writer and the
        // grid streams its bytes into it.
        io_posix::replace_file_content(
            file,
            [this](const std::function<void(std::string_view)>& write) {
                grid.stream_bytes(write);
            },
            io_posix::ReplaceOptions{"", false});
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception& e) {
        // A failed write leaves unsaved_progress set and returns true, so the editor keeps
        // running.
        show_file_error(e.what(), true);
        return true;
    }
    // Only a write that succeeded reaches this point. It clears the unsaved flag and the error
    // line, then calls setup_file(false).
    changes_made = true;
    unsaved_progress = false;
    error_bar.clear();
    status_bar_size = 1;
    setup_file(false);
    return true;
}

bool HexEditor::action_reload() {
    // setup_file(true) runs only when the reload question is answered yes. Either way the editor
    // keeps running.
    if (ask_to_reload(hooks_of(*this))) setup_file(true);
    return true;
}

bool HexEditor::action_quit() {
    // With nothing unsaved the editor quits at once, without a question.
    if (!unsaved_progress) return false;
    return ask_to_save_changes(
        hooks_of(*this), [this] { return unsaved_progress; },
        [this] {
            action_save();
            return true;
        },
        [this] {
            open_next_idx.reset();
            open_next_hash.reset();
        });
}

bool HexEditor::action_file_selection() {
    // Without a screen there is nothing to draw the panel on, and the editor keeps running.
    if (!screen_) return true;
    // The panel reads keys directly from the key reader, and gets the background and resize
    // behaviour as callbacks.
    PanelOwner owner{files,
                     {{file, base_name_, file_commit_hash}},
                     screen_,
                     [this] { return reader_keys_->wait_key(); },
                     [this] { dispatch_action("_action_background"); },
                     [this] { action_resize(); }};
    std::optional<PanelChoice> choice =
        run_file_selection(
        std::move(owner), PanelColors::single(hex_faces::PANEL_SELECTED_CURRENT, hex_faces::STATUS,
                                              hex_faces::PANEL_CURRENT));
    if (!choice) return true;
    // Only the first chosen entry and its commit are kept. Leaving then goes through action_quit,
    // so unsaved changes are asked about before the switch.
    open_next_idx = choice->idxs.front();
    open_next_hash = choice->commits.front();
    return action_quit();
}

bool HexEditor::action_interrupt() {
    logger.debug("Interrupting...");
    // Never returns normally: ForcedClose unwinds the run loop.
    throw ForcedClose();
}

bool HexEditor::action_resize() {
    if (screen_) {
        screen_->update_size();
        screen_->clear();
    }
    return true;
}

bool HexEditor::action_jump() {
    PromptInput input;
    PromptHooks hooks;
    // The input is drawn after the "0x" prefix, so only the hexadecimal digits are shown as typed.
    hooks.draw = [this](const PromptInput& in) {
        action_render_scr(in.render("Confirm: [y]es, [n]o - Jump to byte: 0x"));
    };
    hooks.next_key = [this] { return prompt_key(); };
    hooks.confirm_action = "_action_jump";
    hooks.confirm = [](PromptInput&) { return true; };
    hooks.paste = [this]() -> std::optional<std::u32string> {
        std::optional<std::u32string> pasted = clipboard_text();
        if (!pasted) return std::nullopt;
        // Only the hexadecimal digits of the pasted text are kept.
        return hex_digits_of(*pasted);
    };
    // Every character counts as one class, so a word deletion treats the whole number as one word.
    hooks.same_class = [](char32_t) { return true; };
    hooks.own_key = number_deletion_key;
    // Characters are handled in order. Escape or N cancels, and Y or J confirms; any characters
    // after that are never looked at. Hexadecimal digits are stored in upper case, and all other
    // characters are dropped.
    hooks.typed = [](PromptInput& in, const std::u32string& text) {
        for (char32_t c : text) {
            char32_t upper = hex_key_upper(c);
            if (c == U'\x1b' || upper == U'N') return PromptStep::CANCEL;
            if (upper == U'Y' || upper == U'J') return PromptStep::CONFIRM;
            if (is_hex_key(c)) in.insert(std::u32string(1, upper));
        }
        return PromptStep::KEEP;
    };
    // Confirming an empty input leaves the cursor where it is.
    if (run_prompt(input, hooks) && !input.text.empty()) {
        // Offsets past the end land on the last byte; so do those too large to count.
        constexpr long long LIMIT = std::numeric_limits<long long>::max() / 64;
        long long offset = 0;
        for (char32_t c : input.text) {
            // The text holds only 0-9 and A-F, because typed digits were stored in upper case.
            int digit = c <= U'9' ? static_cast<int>(c - U'0') : static_cast<int>(c - U'A' + 10);
            offset = std::min(LIMIT, offset * 16 + digit);
        }
        // Example: "1F" gives 31. With 16 columns that is row 1, column 15.
        cpos = Position(offset / grid.columns(), offset % grid.columns());
    }
    return true;
}

bool HexEditor::action_insert() {
    PromptInput input;
    PromptHooks hooks;
    hooks.draw = [this](const PromptInput& in) {
        action_render_scr(in.render("Confirm: 'ENTER' - Insert char(s): "));
    };
    hooks.next_key = [this] { return prompt_key(); };
    hooks.confirm_action = "_action_insert";
    hooks.confirm = [](PromptInput&) { return true; };
    // Unlike the jump prompt, the whole clipboard text is kept.
    hooks.paste = [this] { return clipboard_text(); };
    hooks.same_class = alnum_class;
    hooks.typed = [](PromptInput& in, const std::u32string& text) {
        // An Escape anywhere in a typed chunk cancels it, and nothing from that chunk is inserted.
        if (text.find(U'\x1b') != std::u32string::npos) return PromptStep::CANCEL;
        in.insert(text);
        return PromptStep::KEEP;
    };
    if (!run_prompt(input, hooks)) return true;
    // The typed text is turned into UTF-8 after surrogate pairs are joined, so a pasted character
    // outside the basic plane becomes one code point.
    std::string text = to_utf8(join_surrogates(input.text));
    // When decoding fails, the text is inserted exactly as typed.
    if (HexEditorSettings::unicode_escaped_insert) {
        if (std::optional<std::string> decoded = try_decode_unicode_escapes(text)) text = *decoded;
    }
    // Each byte is inserted after the cursor and the cursor moves onto it. prepare_view runs
    // between bytes, so each insert uses the cursor position it leaves.
    for (unsigned char byte : text) {
        insert_byte_value(byte);
        prepare_view();
    }
    unsaved_progress = true;
    return true;
}

}  // namespace velmora
