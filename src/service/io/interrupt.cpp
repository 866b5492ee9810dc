#include "service/io/interrupt.hpp"

#include <csignal>

#include "domain/errors.hpp"

namespace velmora {

namespace {
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_sigint(int) { g_interrupted = 1; }
}  // namespace

void install_interrupt_handler() {
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns EINTR so that we can stop
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupt_pending() { return g_interrupted != 0; }

void check_interrupt() {
    if (g_interrupted) {
        g_interrupted = 0;
        throw KeyboardInterrupt();
    }
}

}  // namespace velmora
