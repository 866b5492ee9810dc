#include "entry.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <string_view>
#include <system_error>

#include "app_context.hpp"
#include "const/argconstants.hpp"
#include "const/build_info.hpp"
#include "processor/post_content.hpp"
#include "repl.hpp"
#include "run_sequence.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

constexpr std::string_view REPL_PROGRAM_NAME = "vlxs";

// The last words of a failing run: a standard error that is gone leaves nothing to report to.
void write_stderr(std::string_view text) { io_posix::write_all(STDERR_FILENO, text); }

struct Failure {
    std::string kind;
    std::string message;
    bool broken_output = false;
    bool interrupt = false;
    bool forced_close = false;
};

Failure describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BrokenPipeError&) {
        return {"BrokenPipeError", "", true};
    } catch (const ForcedClose&) {
        return {"KeyboardInterrupt", "", false, true, true};
    } catch (const KeyboardInterrupt&) {
        return {"KeyboardInterrupt", "", false, true};
    } catch (const VelmoraError& e) {
        return {e.kind(), e.what()};
    } catch (const std::system_error& e) {
        int code = e.code().value();
        if (code == EPIPE || code == EINVAL) return {"OSError", e.what(), true};
        return {"OSError", "[Errno " + std::to_string(code) + "] " + e.code().message()};
    } catch (const std::bad_alloc&) {
        return {"MemoryError", ""};
    } catch (const std::exception& e) {
        return {"RuntimeError", e.what()};
    } catch (...) {
        return {"RuntimeError", "unknown failure"};
    }
}

/// Turns a failure that escaped the run into its message and the exit status.
int exception_handler(const std::exception_ptr& failure) {
    Failure f = describe(failure);
    if (f.broken_output) {
        out().redirect_to_null();
        return 1;
    }
    AppContext* ctx = app_context_exists() ? &app_context() : nullptr;
    logger.error(ctx != nullptr ? ctx->color_dic[CKW::RESET_ALL] : std::string());
    if (ctx != nullptr && !ctx->u_args.empty() && ctx->u_args[ARGS_DEBUG]) {
        write_stderr("Traceback (most recent call last):\n  velmora run\n" + f.kind +
                     (f.message.empty() ? "" : ": " + f.message) + "\n");
        return 1;
    }
    logger.error("\n" + f.kind + (f.message.empty() ? "" : ":") + " " + f.message);
    if (!f.interrupt) {
        logger.warning("If this Exception is unexpected, please raise an official Issue at:");
        logger.warning(std::string(ISSUE_TRACKER_URL));
    }
    if (int error = logger.stderr_write_error(); error != 0) {
        // The report itself could not be written: a failure while reporting a failure.
        if (error == EPIPE) {
            int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null_fd >= 0) {
                ::dup2(null_fd, STDERR_FILENO);
                ::close(null_fd);
            }
        }
        return 1;
    }
    // A reported failure, an interrupt included, ends with status 1: a script that runs vlx
    // must not take a failed run for a successful one. Closing a full-screen tool with ^D is
    // the user's choice, not a failure.
    return f.forced_close ? 0 : 1;
}

/// Runs the body inside the temporary-file scope: clean-up always runs, then failures are
/// reported.
int run_in_scope(const std::function<void(AppContext&, TmpFileHelper&)>& body) {
    AppContext& ctx = app_context();
    TmpFileHelper tmp_files;
    std::exception_ptr failure;
    int status = 0;
    try {
        body(ctx, tmp_files);
        check_interrupt();
        out().flush();
    } catch (const ExitRequest& e) {
        status = e.status();
    } catch (...) {
        failure = std::current_exception();
    }
    if (int signal = termination_signal(); signal != 0) {
        // Whatever failed on the way out, the signal ends the run: what is still buffered for a
        // reader that may be gone is dropped, the temporary files are removed, and the status
        // tells the signal, as a shell reports a process that it ended.
        out().redirect_to_null();
        finalize_context(&ctx, tmp_files);
        return 128 + signal;
    }
    finalize_context(&ctx, tmp_files);
    if (failure) return exception_handler(failure);
    try {
        out().flush();
    } catch (...) {
        out().redirect_to_null();
        return 1;
    }
    return status;
}

/// Work on big inputs allocates and frees the same sizes piece after piece. By default the
/// allocator hands freed memory at the heap's top back to the system at once and serves blocks
/// from 128 KiB up with fresh mappings, so every piece faulted its pages in again (a third of
/// the run time of a highlighted 100 MB file). Freed memory is kept for reuse instead; it stays
/// within the same peak, so the resident size does not grow.
void tune_allocator() {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);
}

/// The status of a run that could not even load: 128 + the signal that ended it, else 1.
int load_failure_status() {
    int signal = termination_signal();
    return signal != 0 ? 128 + signal : 1;
}

/// Program load: the one context. A failure here cannot go through the usual handler.
bool load_program(int argc, char** argv) {
    tune_allocator();
    install_interrupt_handler();
    try {
        create_app_context();
        check_interrupt();
    } catch (const KeyboardInterrupt&) {
        return false;
    } catch (const std::exception& e) {
        if (interrupt_pending()) return false;
        write_stderr(std::string("an error occurred while loading the module:\n") + e.what() +
                     "\n");
        return false;
    }
    app_context().sys_args.assign(argv, argv + argc);
    return true;
}

}  // namespace

int entry_point(int argc, char** argv) {
    if (!load_program(argc, argv)) return load_failure_status();
    return run_in_scope(
        [](AppContext& ctx, TmpFileHelper& tmp_files) { handle_args(ctx, tmp_files); });
}

bool is_repl_name(const char* argv0) {
    if (argv0 == nullptr) return false;
    std::string_view name(argv0);
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    return name == REPL_PROGRAM_NAME;
}

int program_entry_point(int argc, char** argv) {
    return argc > 0 && is_repl_name(argv[0]) ? repl_entry_point(argc, argv)
                                             : entry_point(argc, argv);
}

int repl_entry_point(int argc, char** argv) {
    if (!load_program(argc, argv)) return load_failure_status();
    return run_in_scope([](AppContext& ctx, TmpFileHelper&) {
        init(ctx, true);
        repl_main(ctx);
    });
}

}  // namespace velmora
