// The text editor in a saved view: what ^B writes to the state file and what `vlx fg` recreates.

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "fullscreen/background/background.hpp"
#include "fullscreen/background/state_fields.hpp"
#include "fullscreen/editor/editor.hpp"
#include "service/text/utf32.hpp"

namespace velmora {

namespace {

namespace sf = state_fields;

// Serializes each undo or redo step field by field, in stack order, with its texts passed through
// sf::text; history_stack_of reads the same keys back.
nlohmann::json history_stack(const std::deque<HistoryAction>& stack) {
    nlohmann::json out = nlohmann::json::array();
    for (const HistoryAction& a : stack) {
        nlohmann::json texts = nlohmann::json::array();
        for (const std::u32string& text : a.action_text) texts.push_back(sf::text(text));
        out.push_back({{"key_action", a.key_action},
                       {"size_change", a.size_change},
                       {"pre_cpos", a.pre_cpos},
                       {"post_cpos", a.post_cpos},
                       {"pre_spos", a.pre_spos},
                       {"post_spos", a.post_spos},
                       {"pre_selecting", a.pre_selecting},
                       {"post_selecting", a.post_selecting},
                       {"action_text", texts}});
    }
    return out;
}

// Rebuilds a stack written by history_stack. A step whose action_text is not a list of one or two
// texts ends the whole restore with InvalidViewState.
std::deque<HistoryAction> history_stack_of(const nlohmann::json& stack) {
    if (!stack.is_array()) throw InvalidViewState("an undo stack is not a list");
    std::deque<HistoryAction> out;
    for (const nlohmann::json& a : stack) {
        HistoryAction action;
        action.key_action = sf::get<std::string>(a, "key_action");
        action.size_change = sf::get<bool>(a, "size_change");
        action.pre_cpos = sf::get<Position>(a, "pre_cpos");
        action.post_cpos = sf::get<Position>(a, "post_cpos");
        action.pre_spos = sf::get<Position>(a, "pre_spos");
        action.post_spos = sf::get<Position>(a, "post_spos");
        action.pre_selecting = sf::get<bool>(a, "pre_selecting");
        action.post_selecting = sf::get<bool>(a, "post_selecting");
        const nlohmann::json texts = sf::get<nlohmann::json>(a, "action_text");
        if (!texts.is_array() || texts.empty() || texts.size() > 2) {
            throw InvalidViewState("an undo step has no texts");
        }
        for (const nlohmann::json& text : texts) action.action_text.push_back(sf::text_of(text));
        out.push_back(std::move(action));
    }
    return out;
}

}  // namespace

// Builds the record that ^B saves. Per-instance fields go in state, the process-wide
// EditorSettings in class_state, and the text itself becomes a writer beside the JSON.
ViewRecord Editor::view_record() {
    build_file();  // the line reader is not saved: the view holds every line
    ViewRecord record{"Editor"};
    nlohmann::json& s = record.state;
    save_file_fields(s);
    // The rows joined by line feeds (no row holds one) go beside the JSON record as raw bytes:
    // written as a stream, unchanged runs of the file copied as they are, and read back lazily
    // like a file.
    record.write_content = [this](const std::function<void(std::string_view)>& write,
                                  const io_posix::RangeCopier& copy) {
        window_content.write("\n", write, &copy);
    };
    s["line_sep"] = line_sep;
    s["line_sep_unknown"] = line_sep_unknown_;
    s["cpos"] = cpos;
    s["snap_pos"] = snap_pos;
    s["wpos"] = wpos;
    s["spos"] = spos;
    s["selecting"] = selecting;
    s["unsaved_progress"] = unsaved_progress;
    s["changes_made"] = changes_made;
    s["read_incomplete"] = read_incomplete;
    save_rows(s);
    // Only the search text and whether it was a pattern are kept; from_record compiles the pattern
    // again.
    s["search"] = {{"text", sf::text(search.text)}, {"pattern", search.is_pattern()}};
    s["replace"] = sf::text(replace);
    s["history"] = {{"undo", history_stack(history.undo_stack())},
                    {"redo", history_stack(history.redo_stack())}};
    // These settings are static, so a record carries the values of the whole process, and
    // from_record writes them back over the current ones.
    record.class_state = {{"loading_failed", EditorSettings::loading_failed},
                          {"special_indentation", sf::text(EditorSettings::special_indentation)},
                          {"auto_indent", EditorSettings::auto_indent},
                          {"save_with_alt", EditorSettings::save_with_alt},
                          {"debug_mode", EditorSettings::debug_mode},
                          {"unicode_escaped_search", EditorSettings::unicode_escaped_search},
                          {"unicode_escaped_replace", EditorSettings::unicode_escaped_replace},
                          {"file_encoding", EditorSettings::file_encoding}};
    return record;
}

// Recreates an editor in the order the text needs. First come the file fields, then the rows from
// one of three sources, then cursor and selection state clamped to the rows just loaded. The undo
// history and the process settings follow last. The checks shown reject a bad record with
// InvalidViewState.
std::unique_ptr<Editor> Editor::from_record(const ViewRecord& record) {
    const nlohmann::json& s = record.state;
    auto editor = std::make_unique<Editor>(Unread{}, sf::get<std::vector<FileEntry>>(s, "files"));
    Editor& e = *editor;
    e.restore_file_fields(s);
    // The rows are decoded when they are shown, as from a file.
    if (record.content_file) {
        // Rows written to a state file are read from the section at content_offset, split on line
        // feeds only.
        e.window_content.open(RowSource::open_section(std::move(*record.content_file),
                                                      record.content_offset, LineEnds::LF_ONLY));
    } else if (record.write_content) {
        // A record made in this process, not read from a file.
        std::string text;
        // The writer is run into a string. Streamed pieces are appended, and a range the writer
        // would copy from a file is read with pread at its offset.
        record.write_content([&text](std::string_view piece) { text += piece; },
                             [&text](int fd, std::uint64_t offset, std::uint64_t length) {
                                 // A range of the file the rows came from, read whole.
                                 const std::size_t at = text.size();
                                 text.resize(at + static_cast<std::size_t>(length));
                                 // pread may return fewer bytes, so the loop goes on from offset +
                                 // got until length bytes are in. A zero or negative return,
                                 // meaning end of file or an error, throws.
                                 for (std::size_t got = 0; got < length;) {
                                     ssize_t n = ::pread(fd, text.data() + at + got, length - got,
                                                         static_cast<off_t>(offset + got));
                                     if (n <= 0) throw InvalidViewState("the text cannot be read");
                                     got += static_cast<std::size_t>(n);
                                 }
                             });
        e.window_content.open(RowSource::of_text(std::move(text), LineEnds::LF_ONLY));
    } else if (s.contains("window_content") && s.at("window_content").is_string()) {
        // A state file of the first version: the text inside the JSON document.
        e.window_content.open(
            RowSource::of_text(s.at("window_content").get<std::string>(), LineEnds::LF_ONLY));
    } else {
        throw InvalidViewState("the text is missing");
    }
    // Every row is loaded at once, so a read failure shows here rather than while editing.
    e.window_content.load_upto(SIZE_MAX);
    if (!e.window_content.source()->failure().empty()) {
        throw InvalidViewState("the text is damaged");
    }
    // An empty text gets one empty row, so cursor positions always have a row to point at.
    if (e.window_content.empty()) e.window_content.push_back(Line());
    e.line_sep = sf::get<std::string>(s, "line_sep");
    e.line_sep_unknown_ = sf::get<bool>(s, "line_sep_unknown");
    e.cpos = sf::get<Position>(s, "cpos");
    e.snap_pos = sf::get<Position>(s, "snap_pos");
    e.wpos = sf::get<Position>(s, "wpos");
    e.spos = sf::get<Position>(s, "spos");
    e.selecting = sf::get<bool>(s, "selecting");
    e.unsaved_progress = sf::get<bool>(s, "unsaved_progress");
    e.changes_made = sf::get<bool>(s, "changes_made");
    e.read_incomplete = sf::get<bool>(s, "read_incomplete");
    e.restore_rows(s);
    const nlohmann::json search = sf::get<nlohmann::json>(s, "search");
    e.search.text = sf::text_of(sf::get<nlohmann::json>(search, "text"));
    // The pattern is compiled again from its typed text with IGNORECASE and DOTALL; a pattern that
    // no longer compiles rejects the whole record.
    if (sf::get<bool>(search, "pattern")) {
        try {
            e.search.pattern =
                std::make_shared<Regex>(to_utf8(e.search.text), Regex::IGNORECASE | Regex::DOTALL);
        } catch (const std::exception&) {
            throw InvalidViewState("the search pattern does not compile");
        }
    }
    e.replace = sf::text_of(sf::get<nlohmann::json>(s, "replace"));
    // Positions come from a file: keep them inside the text whatever it says.
    const long long last_row = static_cast<long long>(e.window_content.size()) - 1;
    for (Position* p : {&e.cpos, &e.spos, &e.snap_pos}) {
        p->row = std::clamp(p->row, 0LL, last_row);
        p->col = std::clamp(p->col, 0LL, static_cast<long long>(e.window_content[p->row].size()));
    }
    // The window origin is only kept non-negative, not bounded by the text.
    e.wpos = Position(std::max(0LL, e.wpos.row), std::max(0LL, e.wpos.col));
    const nlohmann::json history = sf::get<nlohmann::json>(s, "history");
    e.history.restore(history_stack_of(sf::get<nlohmann::json>(history, "undo")),
                      history_stack_of(sf::get<nlohmann::json>(history, "redo")));

    // The saved settings hold for the rest of the process.
    const nlohmann::json& c = record.class_state;
    // Each setting is taken only when the record has it, so a record without a key keeps the
    // current value.
    sf::take_if_present(c, "loading_failed", EditorSettings::loading_failed);
    if (c.contains("special_indentation")) {
        EditorSettings::special_indentation = sf::text_of(c.at("special_indentation"));
    }
    sf::take_if_present(c, "auto_indent", EditorSettings::auto_indent);
    sf::take_if_present(c, "save_with_alt", EditorSettings::save_with_alt);
    sf::take_if_present(c, "debug_mode", EditorSettings::debug_mode);
    sf::take_if_present(c, "unicode_escaped_search", EditorSettings::unicode_escaped_search);
    sf::take_if_present(c, "unicode_escaped_replace", EditorSettings::unicode_escaped_replace);
    sf::take_if_present(c, "file_encoding", EditorSettings::file_encoding);
    return editor;
}

// Passes a producer rather than a record, so view_record, with its build_file, runs only when
// send_view_to_background calls it.
bool Editor::action_background() {
    return send_view_to_background([this] { return view_record(); });
}

}  // namespace velmora
