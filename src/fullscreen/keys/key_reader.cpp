/*
 * Builds key events from a Screen's raw inputs: make_event names each input, looks up its action
 * and keeps either its key code or its one character. read first hands out any input held back by
 * the previous call; otherwise it waits for one input and, when that input is plain text, drains
 * every input already pending (timeout 0), appending further plain text and holding back the first
 * input of another kind. wait_key turns an empty blocking read into an error, and key_trace_line
 * formats the debug line logged for each freshly read event.
 */
#include "fullscreen/keys/key_reader.hpp"

#include "domain/errors.hpp"
#include "fullscreen/keys/key_map.hpp"
#include "service/status/logger.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// The action of plain typed text; only characters whose key name has no table row join a burst.
const std::string KEY_STRING = "_key_string";

void pad_to(std::string& text, std::size_t start, std::size_t width) {
    std::size_t used = text.size() - start;  // byte literals are ASCII: bytes are columns
    if (used < width) text.append(width - used, ' ');
}

std::string utf8_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) utf8::append(out, c);
    return out;
}

}  // namespace

KeyEvent KeyReader::make_event(const KeyInput& input) const {
    KeyEvent event;
    event.name = name_key(screen_, input);
    event.action = action_of(event.name);
    if (input.is_code) {
        event.code = input.code;
    } else {
        event.is_text = true;
        event.text.assign(1, input.ch);
    }
    return event;
}

std::optional<KeyEvent> KeyReader::read(int timeout_ms) {
    // A held input is delivered alone: it is not merged with text pending after it and is not
    // logged.
    if (held_) {
        KeyEvent event = make_event(*held_);
        held_.reset();
        return event;
    }
    std::optional<KeyInput> first = screen_.read_key(timeout_ms);
    if (!first) return std::nullopt;
    KeyEvent event = make_event(*first);
    if (event.is_text && event.action == KEY_STRING) {
        // Everything already waiting joins the text, up to the first key of another kind.
        while (std::optional<KeyInput> more = screen_.read_key(0)) {
            // A character with its own action row ends the burst just like a key code; it is kept
            // in held_ rather than dropped, so the next call returns it.
            if (!more->is_code && action_of(name_key(screen_, *more)) == KEY_STRING) {
                event.text += more->ch;
            } else {
                held_ = *more;
                break;
            }
        }
    }
    // The trace line gets the first input, since a merged burst no longer has one code of its own.
    if (logger.enabled(LogLevel::DEBUG)) logger.debug(key_trace_line(event, *first));
    return event;
}

KeyEvent KeyReader::wait_key() {
    std::optional<KeyEvent> event = next(true);
    // next(true) reads with timeout -1, so nullopt here means the screen returned no key even
    // without a time limit.
    if (!event) throw VelmoraError("OSError", "The terminal stopped delivering keys.");
    return *event;
}

std::string key_trace_line(const KeyEvent& event, const KeyInput& first_input) {
    std::string line = "__DEBUG__: Received  ";
    std::size_t start = line.size();
    line += bytes_literal(event.action);
    // pad_to only appends, so an action literal longer than 22 bytes pushes the rest of the line
    // right.
    pad_to(line, start, 22);
    // The second column is the key code as a quoted character, the number of a lone typed
    // character, or "-" for a burst; for typed "ab" the last column is then the quoted "ab".
    if (!event.is_text) {
        std::string ch;
        utf8::append(ch, static_cast<char32_t>(first_input.code));
        line += quoted_form(ch);
    } else if (event.text.size() == 1) {
        line += std::to_string(static_cast<unsigned long>(event.text[0]));
    } else {
        line += '-';
    }
    line += '\t';
    start = line.size();
    line += bytes_literal(event.name);
    pad_to(line, start, 15);
    line += " \t";
    if (event.is_text) {
        line += quoted_form(utf8_of(event.text));
    } else {
        line += std::to_string(event.code);
    }
    return line;
}

}  // namespace velmora
