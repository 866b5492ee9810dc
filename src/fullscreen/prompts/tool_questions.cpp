/*
 * Handles the tools' yes/no questions. is_answer compares typed keys without case.
 * ask_to_save_changes and ask_to_reload run message-line questions through run_question. After a
 * failure, recover_unsaved_changes asks on the plain terminal whether to save, then rethrows the
 * failure.
 */
#include "fullscreen/prompts/tool_questions.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "domain/errors.hpp"
#include "persistence/config_io.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"

namespace velmora {

bool is_answer(const KeyEvent& event, std::initializer_list<std::u32string_view> answers) {
    if (!event.is_text) return false;
    std::u32string typed = event.text;
    // u_toupper maps each code point, so "y" matches U"Y"; the whole typed text must equal an
    // answer, so "yy" matches none.
    for (char32_t& c : typed) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    return std::any_of(answers.begin(), answers.end(),
                       [&](std::u32string_view a) { return typed == a; });
}

bool ask_to_save_changes(const QuestionHooks& hooks, const std::function<bool()>& unsaved,
                         const std::function<bool()>& save,
                         const std::function<void()>& cancel_switch) {
    enum class Answer { QUIT, INTERRUPT, SAVE, DISCARD, CANCEL };
    // With nothing unsaved, no question is asked and the result is false.
    while (unsaved()) {
        Answer answer =
            run_question<Answer>(hooks, "Save changes? [y]es, [n]o; Abort? ESC",
                                 [](const KeyEvent& event) -> std::optional<Answer> {
                                     const std::string& a = event.action;
                                     if (a == "_action_quit") return Answer::QUIT;
                                     if (a == "_action_interrupt") return Answer::INTERRUPT;
                                     if (a == "_action_save" || is_answer(event, {U"Y", U"J"}))
                                         return Answer::SAVE;
                                     if (is_answer(event, {U"N"})) return Answer::DISCARD;
                                     // Escape must arrive alone as text; any key that answers
                                     // nothing makes run_question ask again.
                                     if (event.is_text && event.text == ESCAPE_KEY)
                                         return Answer::CANCEL;
                                     return std::nullopt;
                                 });
        // The result is true for interrupt and Escape and false for quit and "n"; on Escape,
        // cancel_switch runs before returning.
        switch (answer) {
            case Answer::QUIT:
            case Answer::DISCARD:
                return false;
            case Answer::INTERRUPT:
                return true;
            case Answer::SAVE:
                if (!save()) return false;
                break;  // a failed save asks again, its reason on the error line
            case Answer::CANCEL:
                cancel_switch();
                return true;
        }
    }
    return false;
}

bool ask_to_reload(const QuestionHooks& hooks) {
    return run_question<bool>(
        hooks, "Reload File? [y]es, [n]o; Abort? ESC",
        [](const KeyEvent& event) -> std::optional<bool> {
            // Quit and interrupt count as "no" here and do not end the tool.
            if (event.action == "_action_quit" || event.action == "_action_interrupt") {
                return false;
            }
            if (event.action == "_action_reload" || is_answer(event, {U"Y", U"J"})) return true;
            if (is_answer(event, {ESCAPE_KEY, U"N"})) return false;
            return std::nullopt;
        });
}

void recover_unsaved_changes(bool unsaved, const std::function<bool()>& save,
                             const std::exception_ptr& failure) {
    // Without unsaved changes, the failure is rethrown at once and no question is asked.
    if (!unsaved) std::rethrow_exception(failure);
    bool interrupt = false;
    // Rethrowing inside a local try tests the stored exception's type. Every other type is caught
    // here only so that it can be rethrown at the end.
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
        // On nullopt the question ends: the warning is logged and the failure rethrown, with
        // nothing saved.
        std::optional<std::string> answer = IoHelper::read_terminal_line();
        if (!answer) {
            logger.warning(config_io::ABORT_EOF_MESSAGE);
            std::rethrow_exception(failure);
        }
        std::string typed = *answer;
        // Answers are upper-cased byte by byte, so "y" and "j" also save. Any other input, an
        // empty line included, asks again.
        for (char& c : typed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (typed == "N") std::rethrow_exception(failure);
        if (typed == "Y" || typed == "J") break;
    }
    if (save()) {
        logger.info("The file has been successfully saved.");
    } else {
        logger.error("Oops..! Something went wrong. The file could not be saved.");
    }
    // The original failure propagates whether the save worked or not.
    std::rethrow_exception(failure);
}

}  // namespace velmora
