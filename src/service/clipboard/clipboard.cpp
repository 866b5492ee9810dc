#include "service/clipboard/clipboard.hpp"

#include <array>
#include <vector>

#include "service/io/executable_path.hpp"
#include "service/io/subprocess.hpp"
#include "service/status/logger.hpp"
#include "service/clipboard/terminal_clipboard.hpp"
#include "service/text/encoding.hpp"

namespace velmora {

namespace {

// Clipboard servers fork into the background and answer quickly; anything slower is stuck
// (an unreachable display, for example).
constexpr int TIMEOUT_MS = 5000;

struct Backend {
    const char* name;
    std::vector<std::string> copy_argv;
    std::vector<std::string> paste_argv;
};

const std::array<Backend, 3>& backends() {
    static const std::array<Backend, 3> table = {{
        {"xclip",
         {"xclip", "-selection", "clipboard", "-in"},
         {"xclip", "-selection", "clipboard", "-out"}},
        {"xsel", {"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}},
        {"wl-clipboard", {"wl-copy"}, {"wl-paste", "--no-newline"}},
    }};
    return table;
}

const Backend* g_copy = nullptr;
const Backend* g_paste = nullptr;
// No program is installed, and the terminal took the text: later copies go there directly.
bool g_copy_through_terminal = false;

std::string too_large_line(std::string_view text) {
    return "Copying through the terminal takes at most " +
           std::to_string(TERMINAL_CLIPBOARD_LIMIT) + " bytes; this text has " +
           std::to_string(text.size()) + " bytes, so nothing was copied.";
}

/// The last resort of a copy when no program is installed.
bool copy_as_last_resort(std::string_view text) {
    TerminalCopy copied = copy_through_terminal(text);
    if (copied == TerminalCopy::COPIED) {
        g_copy_through_terminal = true;
        return true;
    }
    std::string message(1, '\n');
    message.append(clipboard_warning(false));
    if (copied == TerminalCopy::TOO_LARGE) message.append(1, '\n').append(too_large_line(text));
    logger.warning(message);
    return false;
}

bool copy_with(const Backend& backend, std::string_view text) {
    ProcessOptions options;
    options.input = std::string(text);
    options.capture_output = false;
    options.timeout_ms = TIMEOUT_MS;
    return run_process(backend.copy_argv, options).ok();
}

std::optional<std::string> paste_with(const Backend& backend) {
    ProcessOptions options;
    options.timeout_ms = TIMEOUT_MS;
    ProcessResult result = run_process(backend.paste_argv, options);
    if (!result.ok()) return std::nullopt;
    return decode(result.output, "utf-8", ErrorMode::IGNORE);
}

}  // namespace

std::string clipboard_warning(bool one_failed) {
    std::string text =
        one_failed ? "No clipboard program worked. " : "No clipboard program found. ";
    text += "One of 'xclip', 'xsel' or 'wl-clipboard' (wl-copy, wl-paste)";
    text += one_failed ? " can be used" : " is needed";
    text += " in order to use the '--clip' parameter.\n";
    text +=
        "Should one of them give problems, install another one "
        "(sudo apt-get install xclip xsel wl-clipboard) and run " +
        get_py_executable() + " again.";
    return text;
}

bool Clipboard::put(std::string_view text) {
    if (g_copy_through_terminal) {
        switch (copy_through_terminal(text)) {
            case TerminalCopy::COPIED:
                return true;
            case TerminalCopy::TOO_LARGE:
                logger.warning(too_large_line(text));
                return false;
            default:
                logger.warning("Copying through the terminal failed; nothing was copied.");
                return false;
        }
    }
    if (g_copy) {
        // A program that worked before can still fail (its display went away); say so rather
        // than report a copy that did not happen.
        if (copy_with(*g_copy, text)) return true;
        logger.warning(std::string("The clipboard program '")
                           .append(g_copy->copy_argv.front())
                           .append("' failed; nothing was copied."));
        return false;
    }
    bool one_failed = false;
    for (const Backend& backend : backends()) {
        if (!find_program(backend.copy_argv.front())) continue;  // not installed
        if (copy_with(backend, text)) {
            g_copy = &backend;
            return true;
        }
        one_failed = true;
    }
    // A program that is installed but fails is reported, so that it can be set right; only when
    // none is installed (a remote shell) is the terminal the last resort.
    if (one_failed) {
        logger.warning(std::string(1, '\n').append(clipboard_warning(true)));
        return false;
    }
    return copy_as_last_resort(text);
}

std::optional<std::string> Clipboard::get() {
    if (g_paste) {
        auto text = paste_with(*g_paste);
        if (!text) {
            logger.warning(std::string("The clipboard program '")
                               .append(g_paste->paste_argv.front())
                               .append("' failed; nothing was pasted."));
        }
        return text;
    }
    bool one_failed = false;
    for (const Backend& backend : backends()) {
        if (!find_program(backend.paste_argv.front())) continue;
        if (auto text = paste_with(backend)) {
            g_paste = &backend;
            return text;
        }
        one_failed = true;
    }
    std::string message(1, '\n');
    logger.warning(message.append(clipboard_warning(one_failed)));
    return std::nullopt;
}

void Clipboard::reset_backends() {
    g_copy_through_terminal = false;
    g_copy = nullptr;
    g_paste = nullptr;
}

}  // namespace velmora
