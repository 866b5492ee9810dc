// Opening the editor on a list of files: one instance after the other on the terminal, and the
// question to save when an instance fails with unsaved changes.

#include <exception>
#include <memory>

#include "curses/editor.hpp"
#include "curses/helper/ncurses_screen.hpp"
#include "domain/errors.hpp"
#include "persistence/config_io.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

/// After a failure or ^D with unsaved changes, asks on the plain terminal whether to save, then
/// lets the failure travel on.
[[noreturn]] void recover(Editor& editor, const std::exception_ptr& failure) {
    if (!editor.unsaved_progress) std::rethrow_exception(failure);
    bool interrupt = false;
    try {
        std::rethrow_exception(failure);
    } catch (const KeyboardInterrupt&) {
        interrupt = true;
    } catch (...) {
    }
    if (!interrupt) logger.error("Oops..! Something went wrong.");
    for (;;) {
        out().write("Do you want to save the changes? [Y/N]");
        out().flush();
        std::optional<std::string> answer = IoHelper::read_terminal_line();
        if (!answer) {
            logger.warning(config_io::ABORT_EOF_MESSAGE);
            std::rethrow_exception(failure);
        }
        std::string typed = *answer;
        for (char& c : typed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (typed == "N") std::rethrow_exception(failure);
        if (typed == "Y" || typed == "J") break;
    }
    if (!editor.read_incomplete) editor.action_save();
    if (editor.unsaved_progress) {
        logger.error("Oops..! Something went wrong. The file could not be saved.");
    } else {
        logger.info("The file has been successfully saved.");
    }
    std::rethrow_exception(failure);
}

/// Runs one instance on a fresh terminal screen; the terminal is restored before a failure
/// leaves.
void run_instance(Editor& editor) {
    std::exception_ptr failure;
    {
        NcursesScreen screen;
        editor.attach(screen);
        try {
            editor.build_file_upto();
            editor.run();
        } catch (...) {
            failure = std::current_exception();
        }
        editor.detach();
    }
    if (failure) recover(editor, failure);
}

}  // namespace

bool Editor::open(const std::vector<FileEntry>& files, bool skip_binary) {
    if (EditorSettings::loading_failed || files.empty()) return false;
    auto editor = std::make_unique<Editor>(files, 0);
    if (skip_binary && editor->read_incomplete) return false;
    bool changes = false;
    for (;;) {
        run_instance(*editor);
        changes = changes || editor->changes_made;
        if (!editor->open_next_idx || *editor->open_next_idx >= files.size()) break;
        std::size_t next = *editor->open_next_idx;
        editor = std::make_unique<Editor>(files, next);
    }
    return changes;
}

}  // namespace velmora
