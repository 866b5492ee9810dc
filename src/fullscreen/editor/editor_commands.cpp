// The editor's commands: save, reload, jump to line, insert bytes, quit, interrupt, the
// clipboard keys, resize and the help screen.

#include <unicode/uchar.h>

#include <algorithm>

#include "domain/errors.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/editor/editor_faces.hpp"
#include "fullscreen/editor/editor_syntax.hpp"
#include "fullscreen/editor/editor_transform.hpp"
#include "fullscreen/keys/command_table.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "fullscreen/panel/file_panel.hpp"
#include "fullscreen/prompts/help_screen.hpp"
#include "fullscreen/prompts/line_jump_prompt.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "fullscreen/prompts/tool_questions.hpp"
#include "service/clipboard/clipboard.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"
#include "service/text/encoding.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

using Line = Editor::Line;

/// The typed text upper-cased, for the one-letter answers of the prompts.
Line upper(const Line& text) {
    Line out = text;
    for (char32_t& c : out) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    return out;
}

// Compared with whole typed texts in the byte prompt below; typing the escape key as a text
// cancels the prompt.
constexpr std::u32string_view ESCAPE = ESCAPE_KEY;

/// The message line and the key reading of the editor's questions.
QuestionHooks hooks_of(Editor& editor) {
    // Both lambdas hold the editor by reference, so the hooks must not outlive it. Questions draw
    // on the editor's prompt line and read keys with the cursor hidden.
    return {[&editor](const std::string& msg) { editor.action_render_scr(msg); },
            [&editor] { return editor.prompt_key(true); }};
}

/// The editor's keys as the help screen lists them, and the commands behind the ACTION and
/// FUNCTION keys.
constexpr CommandRow<Editor> EDITOR_COMMANDS[] = {
    {"_function_help", "F1", "help", keep_running<Editor, &Editor::function_help>},
    {"", "", "", nullptr},
    {"_select_key_all", "^A", "select all", nullptr},
    {"_action_copy", "^C", "copy selection", [](Editor& e) { return e.action_copy(); }},
    {"_action_paste", "^V", "paste from clipboard", [](Editor& e) { return e.action_paste(); }},
    {"_action_cut", "^X", "cut selection", [](Editor& e) { return e.action_cut(); }},
    {"", "", "", nullptr},
    {"_history_undo", "^Z", "undo", nullptr},
    {"_history_redo", "^Y", "redo", nullptr},
    {"", "", "", nullptr},
    {"_action_jump", "^E", "jump to line", [](Editor& e) { return e.action_jump(); }},
    {"_action_transform", "^T", "transform", action_transform},
    {"_action_insert", "^N", "insert byte sequence", [](Editor& e) { return e.action_insert(); }},
    {"_action_find", "^F", "find strings or patterns", [](Editor& e) { return e.action_find(0); }},
    {"_function_search", "(Shift-)F3", "find next/(previous)",
     [](Editor& e) { return e.action_find(1); }},
    {"_function_search_r", nullptr, nullptr, [](Editor& e) { return e.action_find(-1); }},
    {"_action_replace", "^P", "replace string or pattern",
     [](Editor& e) { return e.action_replace(0); }},
    {"_function_replace", "(Shift-)F2", "replace next/(previous)",
     [](Editor& e) { return e.action_replace(1); }},
    {"_function_replace_r", nullptr, nullptr, [](Editor& e) { return e.action_replace(-1); }},
    {"", "", "", nullptr},
    {"_indent_tab", "(Shift-)Tab", "(de-)indent", nullptr},
    {"", "", "", nullptr},
    {"_action_save", "^S", "save file", [](Editor& e) { return e.action_save(); }},
    {"_action_reload", "^R", "reload file", [](Editor& e) { return e.action_reload(); }},
    {"_action_file_selection", "Ctrl+F1", "open file manager",
     [](Editor& e) { return e.action_file_selection(); }},
    {"_function_sel_highlight", "F4", "open syntax highlighter selection",
     select_syntax_highlighter},
    {"", "", "", nullptr},
    {"_action_background", "^B", "put editor in background",
     [](Editor& e) { return e.action_background(); }},
    {"_action_interrupt", "^D", "interrupt/force close",
     [](Editor& e) { return e.action_interrupt(); }},
    {"_action_quit", "^Q", "quit", [](Editor& e) { return e.action_quit(); }},
    {"_action_resize", nullptr, nullptr, [](Editor& e) { return e.action_resize(); }},
};

/// The length of the part of `text` that ends on a whole UTF-8 character.
std::size_t whole_characters(std::string_view text) {
    // Steps back over at most three trailing continuation bytes, finds the lead byte before them
    // and checks whether its sequence fits. For "a\xE2\x82" back is 1, lead 0xE2 needs 3 bytes but
    // only 2 are present, so 1 is returned. For "a\xE2\x82\xAC" back is 2, and 3 fits, so all 4
    // bytes count.
    std::size_t end = text.size();
    std::size_t back = 0;
    while (back < 3 && back < end &&
           utf8::is_continuation(static_cast<unsigned char>(text[end - 1 - back]))) {
        ++back;
    }
    // Only continuation bytes: there is no lead to judge by, so everything is passed on.
    if (back == end) return end;
    const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
    // A byte from 0x80 to 0xBF counts as length 1 here, so more than three stray continuation
    // bytes are passed on whole.
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 1;
    return length > back + 1 ? end - 1 - back : end;
}

}  // namespace

// The help entries come straight from EDITOR_COMMANDS, in table order; the flag is handed to
// help_of with the table.
std::vector<HelpEntry> editor_keys(bool save_with_alt) {
    return help_of<Editor>(EDITOR_COMMANDS, save_with_alt);
}

// The key event is ignored: the command is found by action name alone, and its result is returned
// to the caller.
bool Editor::dispatch_action(const std::string& action, const KeyEvent&) {
    return run_command<Editor>(EDITOR_COMMANDS, *this, action);
}

// Same lookup as dispatch_action, with the command's result dropped.
void Editor::dispatch_function(const std::string& action) {
    run_command<Editor>(EDITOR_COMMANDS, *this, action);
}

// Resize and background are acted on before the event is returned, so the caller still sees their
// action name and can redraw its prompt. A reader that yields nothing raises VelmoraError, as no
// further key can arrive.
KeyEvent Editor::prompt_key(bool hide_cursor) {
    for (;;) {
        std::optional<KeyEvent> event = reader_keys_->next(true);
        if (!event) throw VelmoraError("OSError", "The terminal stopped delivering keys.");
        if (event->action == "_action_resize") {
            action_resize();
            render_screen();
            // render_screen may show the cursor again; prompts that hide it hide it once more.
            if (hide_cursor) screen_->show_cursor(false);
            return *event;
        }
        if (event->action == "_action_background") {
            dispatch_action(event->action, *event);
            if (hide_cursor) screen_->show_cursor(false);
            return *event;
        }
        return *event;
    }
}

// UTF-8 text is written as the rows produce it; any other encoding goes through a strict stream
// encoder. When the rows are read lazily from this same file, the first attempt must not write in
// place; if that attempt fails before anything was produced, the text is built in memory and
// written with in-place writing allowed.
void Editor::save_document() {
    const bool utf8 = is_utf8_name(EditorSettings::file_encoding);
    io_posix::ReplaceOptions options;
    options.short_write_message = utf8 ? "Not all bytes could be written to the file."
                                       : "Not all characters could be written to the file.";
    // While the rows are read from the file itself, it must not be cut before they are copied:
    // it is replaced by a new file, or, where only writing in place is possible, written from a
    // copy held in memory and then read again.
    const RowSource* source = window_content.source();
    const bool reads_target = source && source->reads_file_in_place();
    options.allow_in_place = !reads_target;
    bool started = false;
    auto produce = [&](const std::function<void(std::string_view)>& write,
                       const io_posix::RangeCopier& copy) {
        // Records that the target was opened for writing, so the in-memory retry below only runs
        // when nothing was produced.
        started = true;
        if (utf8) {
            window_content.write(line_sep, write, &copy);
            return;
        }
        StreamEncoder encoder(EditorSettings::file_encoding, ErrorMode::STRICT,
                              StreamEncoder::Positions::IN_WHOLE);
        std::string carry;
        // Pieces may end inside a character; carry keeps those bytes until the next piece
        // completes it. If a piece ends with two bytes of a three-byte character, those two wait
        // in carry while the bytes before them are encoded.
        window_content.write(line_sep, [&](std::string_view piece) {
            carry += piece;
            const std::size_t whole = whole_characters(carry);
            write(encoder.encode(std::string_view(carry).substr(0, whole)));
            carry.erase(0, whole);
        });
        // The last call also writes the byte-order mark of an empty text.
        write(encoder.encode(carry));
    };
    try {
        io_posix::replace_file_content(file, produce, options);
        return;
    } catch (const IoError&) {
        // A failure after writing began, or on a file not read in place, is passed on; retrying
        // could double or mix content.
        if (started || !reads_target) throw;
    }
    // The whole text is held in memory here, because the source rows may be read from the very
    // bytes about to be overwritten.
    std::string content;
    window_content.write(line_sep, [&](std::string_view piece) { content += piece; });
    // Encoded in one call, strictly, so a character the encoding lacks raises before the file is
    // touched.
    if (!utf8) content = encode(content, EditorSettings::file_encoding, ErrorMode::STRICT);
    options.allow_in_place = true;
    io_posix::replace_file_content(
        file, [&](const std::function<void(std::string_view)>& write) { write(content); }, options);
    // The rows were read from the bytes just written over: read them again from the new ones.
    const std::size_t rows = window_content.size();
    window_content.open(RowSource::open_file(file, EditorSettings::file_encoding));
    // Loads as many rows as were held before, so the cursor and window rows still refer to loaded
    // rows.
    window_content.load_upto(rows);
}

bool Editor::action_save() {
    // Reads the rest of the file first, so the whole text is written and any read failure has set
    // read_incomplete before the check.
    build_file();
    if (read_incomplete) {
        // Writing what was read would cut the file short.
        unsaved_progress = true;
        error_bar = "The file was not read completely and is not saved over: " + file;
        status_bar_size = 2;
        logger.error(error_bar);
        return true;
    }
    try {
        // Checked before save_document so a surrogate stops the save before any byte reaches the
        // file.
        if (window_content.has_surrogates()) {
            throw UnicodeEncodeError("'" + EditorSettings::file_encoding +
                                     "' codec can't encode a surrogate: surrogates not allowed");
        }
        save_document();
    } catch (const KeyboardInterrupt&) {
        throw;
    } catch (const std::exception& e) {
        unsaved_progress = true;
        error_bar = e.what();
        status_bar_size = 2;
        logger.error(e.what());
        return true;
    }
    // Only reached after a complete write: the error line is cleared and the status area shrinks
    // back to one row.
    changes_made = true;
    unsaved_progress = false;
    error_bar.clear();
    status_bar_size = 1;
    return true;
}

bool Editor::action_reload() {
    screen_->show_cursor(false);
    // setup_file runs only after the user confirms; declining leaves text, cursor and history as
    // they were.
    if (!ask_to_reload(hooks_of(*this))) return true;
    setup_file();
    build_file_upto();
    // The reloaded file may be shorter: the cursor row is clamped to its last row. History is
    // cleared because its positions refer to the old text.
    cpos.row = std::min(cpos.row, row_count() - 1);
    history.clear();
    return true;
}

bool Editor::action_file_selection() {
    if (!screen_) return true;
    // The panel waits for keys itself and reuses the editor's background and resize handling; the
    // current file and commit are passed as the entry shown as open.
    PanelOwner owner{files,
                     {{file, base_name_, file_commit_hash}},
                     screen_,
                     [this] { return reader_keys_->wait_key(); },
                     [this] { dispatch_action("_action_background", KeyEvent{}); },
                     [this] { action_resize(); }};
    std::optional<PanelChoice> choice =
        run_file_selection(std::move(owner),
                           PanelColors::single(editor_faces::SELECTED_CURRENT,
                                               editor_faces::STATUS, editor_faces::CURRENT));
    if (!choice) return true;
    // Only the first picked entry and its commit are taken; action_quit may still ask to save, and
    // its last callback clears both again.
    open_next_idx = choice->idxs.front();
    open_next_hash = choice->commits.front();
    return action_quit();
}

bool Editor::action_jump() {
    screen_->show_cursor(false);
    std::optional<long long> line =
        ask_line_number(hooks_of(*this), [] { return Clipboard::get(); });
    if (line) {
        // Typed numbers are 1-based; 0 or below lands on row 0. Loading up to the cursor lets a
        // row past the loaded part be reached; typing 500 in a 120-row file loads all rows, then
        // clamps to row 119.
        cpos.row = std::max(0LL, *line - 1);
        build_file_upto();
        cpos.row = std::min(cpos.row, row_count() - 1);
    }
    return true;
}

bool Editor::action_insert() {
    PromptInput input;
    std::string prompt_error;
    auto is_hex_digit = [](char32_t c) {
        // Checked below 0x80 before the narrowing cast, so a code point such as 0x141 cannot pass
        // as 'A'.
        return c < 0x80 && HEX_BYTE_KEYS.find(static_cast<char>(c)) != std::string_view::npos;
    };
    PromptHooks hooks;
    hooks.draw = [&](const PromptInput& in) {
        action_render_scr(in.render("Confirm: 'ENTER' - Insert byte(s): 0x"), prompt_error);
    };
    hooks.next_key = [this] { return prompt_key(false); };
    hooks.confirm_action = "_action_insert";
    // The error that insert_hex_bytes writes into prompt_error is drawn by the draw hook on the
    // next frame.
    hooks.confirm = [&](PromptInput& in) { return insert_hex_bytes(in.text, prompt_error); };
    // Pasted text is upper-cased and filtered character by character, whereas typed text is kept
    // only when every character is a hex digit.
    hooks.paste = [&]() -> std::optional<std::u32string> {
        std::optional<std::string> pasted = Clipboard::get();
        if (!pasted) return std::nullopt;
        Line digits;
        for (char32_t c : upper(to_u32(*pasted))) {
            if (is_hex_digit(c)) digits.push_back(c);
        }
        return digits;
    };
    hooks.same_class = [](char32_t c) { return charclass::is_alpha(c); };
    hooks.typed = [&](PromptInput& in, const std::u32string& text) {
        if (text == ESCAPE) return PromptStep::CANCEL;
        Line typed = upper(text);
        if (std::all_of(typed.begin(), typed.end(), is_hex_digit)) in.insert(typed);
        return PromptStep::KEEP;
    };
    run_prompt(input, hooks);
    return true;
}

bool Editor::insert_hex_bytes(const Line& digits, std::string& error) {
    // An odd count reports its length as the position: "ABC" gives position 3.
    if (digits.size() % 2 != 0) {
        error = "non-hexadecimal number found in fromhex() arg at position " +
                std::to_string(digits.size());
        return false;
    }
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // Expects upper-case digits, which the prompt guarantees; the pair "4A" gives 4 * 16 + 10
        // = 74.
        auto value = [](char32_t c) { return c <= U'9' ? c - U'0' : c - U'A' + 10; };
        bytes.push_back(static_cast<char>(value(digits[i]) * 16 + value(digits[i + 1])));
    }
    std::string text;
    try {
        // The bytes are decoded strictly in the file's encoding; a sequence the encoding rejects
        // leaves the text unchanged and reports the codec's message.
        text = decode(bytes, EditorSettings::file_encoding, ErrorMode::STRICT);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    Line decoded = to_u32(text);
    if (decoded.find_first_of(U"\r\n") != Line::npos) {
        // A line break must never sit inside a row: the bytes go in as a paste does, one step.
        add_chunk_text(decoded);
        return true;
    }
    // Positions before the insert are kept so the history entry can restore them on undo.
    Position pre_cpos = cpos, pre_spos = spos;
    bool pre_selecting = selecting;
    std::optional<Line> typed = insert_typed(decoded, true);
    history.add("_key_string", false, pre_cpos, cpos, pre_spos, spos, pre_selecting, selecting,
                typed);
    return true;
}

bool Editor::action_quit() {
    // With nothing unsaved, false is returned at once and no question is asked.
    if (!unsaved_progress) return false;
    screen_->show_cursor(false);
    return ask_to_save_changes(
        hooks_of(*this), [this] { return unsaved_progress; },
        [this] {
            // A file that was not read completely is left as it is.
            if (read_incomplete) return false;
            action_save();
            return true;
        },
        [this] {
            open_next_idx.reset();
            open_next_hash.reset();
        });
}

bool Editor::action_interrupt() {
    logger.debug("Interrupting...");
    // Leaves by exception; the return type only fits the command table.
    throw ForcedClose();
}

bool Editor::action_copy() {
    if (!selecting) return true;
    std::vector<Line> lines = selected_text();
    std::string text;
    // Rows are joined with the file's own line separator and converted to UTF-8 for the clipboard.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += line_sep;
        text += to_utf8(lines[i]);
    }
    if (!Clipboard::put(text)) {
        error_bar = "An error occured copying the selected text to the clipboard!";
        // copy_failed_ is only set here; action_cut resets it before copying so that an earlier
        // failure does not count.
        copy_failed_ = true;
    }
    return true;
}

bool Editor::action_cut() {
    if (!selecting) return true;
    copy_failed_ = false;
    action_copy();
    if (copy_failed_) {
        // The text stays where it is when the clipboard did not take it.
        keep_selection_ = true;
        return true;
    }
    remove_chunk();
    return true;
}

bool Editor::action_paste() {
    std::optional<std::string> pasted = Clipboard::get();
    if (!pasted) {
        error_bar = "An error occured pasting the clipboard!";
        return true;
    }
    // A selection is replaced: remove_chunk and add_chunk_text each record their own history step.
    // A failed clipboard read leaves text and selection untouched.
    if (selecting) remove_chunk();
    add_chunk_text(to_u32(*pasted));
    return true;
}

bool Editor::action_resize() {
    if (screen_) {
        // After the new size is read, the screen is cleared so that the next frame redraws every
        // cell.
        screen_->update_size();
        screen_->clear();
    }
    return true;
}

void Editor::function_help() {
    // Waits for one key to close the help; resize and background are still handled by prompt_key,
    // and the key itself is discarded.
    draw_help_screen(*screen_, editor_keys(EditorSettings::save_with_alt));
    prompt_key(true);
}

std::vector<std::string> Editor::help_layout(const std::vector<std::string>& lines, int rows,
                                             int columns) {
    // Qualified with the namespace because an unqualified call would resolve to this static member
    // itself.
    return velmora::help_layout(lines, rows, columns);
}

}  // namespace velmora
