#include "service/io/interrupt.hpp"

#include <csignal>

#include "domain/errors.hpp"

namespace velmora {

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_terminating = 0;  // the number of the ending signal, 0 if none

extern "C" void on_sigint(int) { g_interrupted = 1; }
extern "C" void on_terminate(int sig) { g_terminating = sig; }

void install(int sig, void (*handler)(int), bool keep_ignored) {
    struct sigaction current {};
    ::sigaction(sig, nullptr, &current);
    if (keep_ignored && current.sa_handler == SIG_IGN) return;  // nohup and the like stay
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR so that we can stop
    ::sigaction(sig, &sa, nullptr);
}
}  // namespace

void install_interrupt_handler() {
    install(SIGINT, on_sigint, false);
    install(SIGTERM, on_terminate, true);
    install(SIGHUP, on_terminate, true);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupt_pending() { return g_interrupted != 0 || g_terminating != 0; }

int termination_signal() { return g_terminating; }

void check_termination() {
    // The flag stays set: a handler on the way up that swallows the exception only delays the
    // end until the next safe point.
    if (g_terminating != 0) throw TerminationSignal(g_terminating);
}

void check_interrupt() {
    check_termination();
    if (g_interrupted) {
        g_interrupted = 0;
        throw KeyboardInterrupt();
    }
}

}  // namespace velmora
