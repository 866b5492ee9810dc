// The diff viewer's commands: the jump, find and cutoff prompts, reload, the information
// overview, quit, interrupt, resize and the help screen.

#include <algorithm>
#include <charconv>
#include <regex>

#include "domain/errors.hpp"
#include "fullscreen/diff/diff_search.hpp"
#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/diff/diff_faces.hpp"
#include "fullscreen/keys/command_table.hpp"
#include "fullscreen/keys/tool_keys.hpp"
#include "fullscreen/panel/file_panel.hpp"
#include "fullscreen/prompts/help_screen.hpp"
#include "fullscreen/prompts/line_jump_prompt.hpp"
#include "fullscreen/prompts/prompt_input.hpp"
#include "fullscreen/prompts/prompt_runner.hpp"
#include "fullscreen/prompts/tool_questions.hpp"
#include "service/number/number_text.hpp"
#include "service/report/file_stats.hpp"
#include "service/status/logger.hpp"
#include "service/text/char_class.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf32.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// Prompts draw through the viewer and read keys through prompt_key, so resize and background keep
// working while a prompt is open.
QuestionHooks hooks_of(DiffViewer& viewer) {
    return {[&viewer](const std::string& msg) { viewer.action_render_scr(msg); },
            [&viewer] { return viewer.prompt_key(); }};
}

// Word-wise prompt keys treat letters and digits as one word.
bool alnum_class(char32_t c) { return charclass::is_alnum(c); }

// Width in characters of the longer side; searching upwards uses it as a column past the row's
// end.
long long longer_line(const DifflibItem& item) {
    return static_cast<long long>(
        std::max(utf8::char_count(item.line1), utf8::char_count(item.line2)));
}

/// What the viewer's prompts share: keys read by the viewer's prompt, nothing to paste, and an
/// escape among typed text cancelling.
PromptHooks viewer_prompt_hooks(DiffViewer& viewer) {
    // Any escape in typed text cancels the prompt; other text is inserted at the cursor.
    PromptHooks hooks;
    hooks.next_key = [&viewer] { return viewer.prompt_key(); };
    hooks.same_class = alnum_class;
    hooks.typed = [](PromptInput& input, const std::u32string& text) {
        if (text.find(U'\x1b') != std::u32string::npos) return PromptStep::CANCEL;
        input.insert(text);
        return PromptStep::KEEP;
    };
    return hooks;
}

/// The viewer's keys as the help screen lists them, and the commands behind the ACTION and
/// FUNCTION keys; there is nothing to save, copy or edit here.
constexpr CommandRow<DiffViewer> DIFF_VIEWER_COMMANDS[] = {
    {"_function_help", "F1", "help", keep_running<DiffViewer, &DiffViewer::function_help>},
    {"_function_overview", "Shift+F1 / F13", "info overview",
     keep_running<DiffViewer, &DiffViewer::function_overview>},
    {"", "", "", nullptr},
    {"_action_jump", "^E", "jump to line", [](DiffViewer& d) { return d.action_jump(); }},
    {"_action_insert", "^N", "change the diff cutoff ratio",
     [](DiffViewer& d) { return d.action_insert(); }},
    {"_action_find", "^F", "find strings", [](DiffViewer& d) { return d.action_find(0); }},
    {"_function_search", "(Shift-)F3", "find next/(previous)",
     [](DiffViewer& d) { return d.action_find(1); }},
    {"_function_search_r", nullptr, nullptr, [](DiffViewer& d) { return d.action_find(-1); }},
    {"_function_replace", "(Shift-)F2", "jump to next/(previous) change",
     [](DiffViewer& d) {
         // Returning true keeps the viewer running.
         d.jump_to_change(1);
         return true;
     }},
    {"_function_replace_r", nullptr, nullptr,
     [](DiffViewer& d) {
         d.jump_to_change(-1);
         return true;
     }},
    {"", "", "", nullptr},
    {"_action_reload", "^R", "reload file", [](DiffViewer& d) { return d.action_reload(); }},
    {"_action_file_selection", "Ctrl+F1", "open file manager",
     [](DiffViewer& d) { return d.action_file_selection(); }},
    {"", "", "", nullptr},
    {"_action_background", "^B", "put editor in background",
     [](DiffViewer& d) { return d.action_background(); }},
    {"_action_interrupt", "^D", "interrupt/force close",
     [](DiffViewer& d) { return d.action_interrupt(); }},
    {"_action_quit", "^Q", "quit", [](DiffViewer& d) { return d.action_quit(); }},
    {"_action_resize", nullptr, nullptr, [](DiffViewer& d) { return d.action_resize(); }},
};

}  // namespace

// Built from the same table that dispatches the keys, so the help screen lists the keys that
// actually work.
std::vector<HelpEntry> diff_viewer_keys() { return help_of<DiffViewer>(DIFF_VIEWER_COMMANDS); }

// A false result from a command ends the main loop in handle_key.
bool DiffViewer::dispatch_action(const std::string& action) {
    return run_command<DiffViewer>(DIFF_VIEWER_COMMANDS, *this, action);
}

void DiffViewer::dispatch_function(const std::string& action) {
    // The result is ignored, so a function key cannot end the viewer.
    run_command<DiffViewer>(DIFF_VIEWER_COMMANDS, *this, action);
}

std::string cutoff_text(double cutoff) { return float_repr(cutoff); }

// Empty input passes so everything can be deleted; characters outside ASCII are rejected before
// the regex sees narrow text. "00", "1", ".5" and "0.75" match; "2" and "1.0" do not.
bool is_cutoff_input(std::u32string_view input) {
    static const std::regex CUTOFF_PATTERN("0+|1|0*\\.[0-9]*");
    if (input.empty()) return true;
    std::string text;
    for (char32_t c : input) {
        if (c >= 0x80) return false;
        text.push_back(static_cast<char>(c));
    }
    return std::regex_match(text, CUTOFF_PATTERN);
}

KeyEvent DiffViewer::prompt_key() {
    std::optional<KeyEvent> event = reader_keys_->wait_key();
    // Resize and background are acted on here, and the key is still handed to the prompt.
    if (event->action == "_action_resize") {
        action_resize();
        render_screen();
    } else if (event->action == "_action_background") {
        dispatch_action(event->action);
    }
    return *event;
}

bool DiffViewer::action_jump() {
    // No number, as on a cancelled prompt, leaves everything as it was.
    std::optional<long long> typed = ask_line_number(hooks_of(*this));
    if (!typed) return true;
    const long long last = static_cast<long long>(difflibparser().last_lineno());
    // max keeps the range valid when the last line number is 0; typed 0 becomes 1, and 500 with
    // 120 lines becomes 120.
    const long long wanted = std::clamp(*typed, 1LL, std::max(last, 1LL));
    // Rows of the first file count its lines; inserted rows have no number of their own.
    long long number = 0;
    const std::vector<DifflibItem>& rows = diff_items();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].code == DifflibID::INSERT) continue;
        // The n-th row that is not an insert holds line n of the first file.
        if (++number == wanted) {
            rpos.row = static_cast<long long>(r);
            follow_current_row();
            wpos.col = 0;
            break;
        }
    }
    return true;
}

bool DiffViewer::action_insert() {
    PromptInput input;
    PromptHooks hooks = viewer_prompt_hooks(*this);
    hooks.draw = [this](const PromptInput& in) {
        action_render_scr(in.render("Confirm: 'ENTER' - Cutoff Ratio [" +
                                    cutoff_text(difflibparser_cutoff) + "]: "));
    };
    hooks.confirm_action = "_action_insert";
    // Confirming always closes the prompt; the value is checked while it is typed.
    hooks.confirm = [](PromptInput&) { return true; };
    // A number has no words: the word keys delete all before or after the cursor.
    hooks.same_class = [](char32_t) { return true; };
    hooks.own_key = number_deletion_key;
    hooks.typed = [](PromptInput& in, const std::u32string& text) {
        if (text.find(U'\x1b') != std::u32string::npos) return PromptStep::CANCEL;
        // Each character must leave an input that can still read as a cutoff.
        for (char32_t c : text) {
            // Characters are tried one at a time on a copy and kept only if the input still
            // matches, so pasting "0.7x5" leaves "0.75".
            PromptInput tried = in;
            tried.insert(std::u32string(1, c));
            if (is_cutoff_input(tried.text)) in = tried;
        }
        return PromptStep::KEEP;
    };
    if (!run_prompt(input, hooks)) return true;
    // Empty input keeps the cutoff as it was.
    if (input.text.empty()) return true;
    std::string text = to_utf8(input.text);
    double value = 0.0;
    // A lone "." has no digits to parse and gives 0, as does any input from_chars cannot read.
    if (text != ".") std::from_chars(text.data(), text.data() + text.size(), value);
    difflibparser_cutoff = value;
    // The files are read and compared again under the new cutoff.
    setup_file();
    return true;
}

bool DiffViewer::action_find(int find_next) {
    if (find_next != 0) {
        // F3 and Shift+F3 search once for the last text, without a prompt.
        if (!search.empty()) run_find(find_next < 0 ? -1 : 1);
        return true;
    }
    PromptInput input;
    std::string prompt_error;
    PromptHooks hooks = viewer_prompt_hooks(*this);
    hooks.draw = [&](const PromptInput& in) {
        std::string previous;
        if (!search.empty()) {
            std::string quoted = quoted_form(search);
            // quoted_form's first and last characters are dropped, so the previous search appears
            // in brackets without its quotes.
            previous = " [" + quoted.substr(1, quoted.size() - 2) + "]";
        }
        action_render_scr(in.render("Confirm: 'ENTER' - Search for" + previous + ": "),
                          prompt_error);
    };
    hooks.confirm_action = "_action_find";
    hooks.confirm = [&](PromptInput& in) {
        // Empty input searches again for the previous text.
        if (!in.text.empty()) search = to_utf8(join_surrogates(in.text));
        // With no text at all the prompt just closes; when nothing is found it stays open and
        // shows the error.
        if (search.empty() || run_find(1)) return true;
        prompt_error = "no matches were found!";
        return false;
    };
    run_prompt(input, hooks);
    return true;
}

// Finds the next match from the search position, marks it and its neighbours for highlighting, and
// moves the window to it if it is off screen.
bool DiffViewer::run_find(int direction) {
    const long long rows = row_count();
    if (rows == 0) return false;
    const bool downwards = direction >= 0;
    const long long visible = getxymax().first;
    auto is_visible = [&](Position p) {
        return p.row >= wpos.row && p.row < wpos.row + visible && p.col >= wpos.col &&
               p.col < wpos.col + half_width;
    };
    // A search position off screen restarts the search from what is shown: the window's top-left
    // going down, the end of the last visible row going up.
    if (!is_visible(cpos)) {
        if (downwards) {
            cpos = wpos;
        } else {
            long long row = std::min(wpos.row + visible - 1, rows - 1);
            cpos = Position(row, longer_line(diff_items()[static_cast<std::size_t>(row)]));
        }
    }
    DiffSearchIterator first(*this, 1, downwards);
    std::optional<Position> found = first.next();
    if (!found) return false;
    const Position match = *found;
    const long long length = first.s_len;
    search_items[{match.row, match.col, first.line2_matched}] = length;

    // The other matches within a screen height of it are highlighted as well.
    if (downwards) {
        // A second pass starts one screen height before the match, so nearby matches in both
        // directions are highlighted.
        cpos = Position(std::max(0LL, match.row - visible), 0);
    } else {
        cpos = Position(std::min(rows - 1, match.row + visible),
                        longer_line(diff_items()[static_cast<std::size_t>(match.row)]));
    }
    DiffSearchIterator near(*this, 1, downwards);
    while (std::optional<Position> other = near.next()) {
        // The iterator wraps, so this also stops at wrapped matches far from the first one.
        if (other->row < match.row - visible || other->row > match.row + visible) break;
        cpos = *other;
        search_items[{other->row, other->col, near.line2_matched}] = near.s_len;
    }

    cpos = match;
    if (!is_visible(match)) {
        // Going down puts the match on the top row; going up puts it on the bottom row.
        wpos.row = downwards ? match.row : std::max(0LL, match.row - visible + 1);
        // A match ending inside the pane keeps column 0; otherwise its end sits on the right edge:
        // column 50, length 5, panes of 36 gives 19.
        wpos.col = match.col + length < half_width ? 0 : match.col + length - half_width;
    }
    return true;
}

bool DiffViewer::action_reload() {
    setup_file();
    return true;
}

bool DiffViewer::action_quit() {
    // False closes the viewer; while the overview is open and no new pair is waiting, quit only
    // leaves the overview.
    if (!displaying_overview || open_next_idxs) return false;
    // Leaving the overview shows the file comparison where it was left.
    displaying_overview = false;
    wpos = saved_wpos_;
    rpos = saved_rpos_;
    recompute_layout();
    if (screen_) screen_->clear();
    return true;
}

bool DiffViewer::action_file_selection() {
    if (!screen_) return true;
    // The panel starts from the current pair under its original names and reads keys, background
    // and resize through the viewer.
    PanelOwner owner{files,
                     {{diff_files[0], base_names_[0], file_commit_hashes[0]},
                      {diff_files[1], base_names_[1], file_commit_hashes[1]}},
                     screen_,
                     [this] { return reader_keys_->wait_key(); },
                     [this] { dispatch_action("_action_background"); },
                     [this] { action_resize(); }};
    std::optional<PanelChoice> choice = run_file_selection(
        std::move(owner),
        {diff_faces::PANEL_SELECTED_CURRENT_ACTIVE, diff_faces::PANEL_SELECTED_CURRENT_INACTIVE,
         diff_faces::STATUS, diff_faces::PANEL_SELECTED_INACTIVE, diff_faces::SEPARATOR});
    if (!choice) return true;
    open_next_idxs = IndexPair{choice->idxs[0], choice->idxs[1]};
    open_next_hashes = {choice->commits[0], choice->commits[1]};
    // A new choice is saved as the next pair, and false ends this viewer.
    return false;
}

bool DiffViewer::action_interrupt() {
    logger.debug("Interrupting...");
    // Always throws, so the return value is never reached.
    throw ForcedClose();
}

bool DiffViewer::action_resize() {
    if (screen_) {
        // Takes the new size before the layout uses the column count, then clears so the next
        // frame draws everything.
        screen_->update_size();
        recompute_layout();
        screen_->clear();
    }
    return true;
}

void DiffViewer::function_help() {
    if (!screen_) return;
    draw_help_screen(*screen_, diff_viewer_keys());
    // Waits for one key to close the help; a resize is handled while it is open, and the clear
    // makes the next frame draw the view again.
    prompt_key();
    if (screen_) screen_->clear();
}

}  // namespace velmora
