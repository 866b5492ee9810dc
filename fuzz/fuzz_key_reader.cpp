// The terminal's bytes as keys: arbitrary input (cut escape sequences, mouse reports, bursts of
// text, invalid UTF-8) written to a real pseudo-terminal, read by the terminal layer and the key
// reader as the tools read them. Every byte leads to key events that end: the reader never
// waits for input that will not come, and never yields more events than bytes.

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "domain/errors.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/terminal/ncurses_screen.hpp"
#include "fuzz_input.hpp"

namespace {

/// Standard input and output lead to the pseudo-terminal's other side while alive.
class OnTerminal {
  public:
    explicit OnTerminal(int terminal) : in_(::dup(0)), out_(::dup(1)) {
        ::dup2(terminal, 0);
        ::dup2(terminal, 1);
    }
    ~OnTerminal() {
        ::dup2(in_, 0);
        ::dup2(out_, 1);
        ::close(in_);
        ::close(out_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

  private:
    int in_, out_;
};

/// Reads what the screen writes, so that it never blocks on a full terminal.
void drain(int master) {
    char buffer[4096];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("ESCDELAY", "5", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    // what one burst of a terminal holds; a cut sequence waits at most the escape delay
    if (size > 512) return 0;
    int master = -1, terminal = -1;
    winsize window{};
    window.ws_row = 24;
    window.ws_col = 80;
    if (::openpty(&master, &terminal, nullptr, nullptr, &window) != 0) return 0;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    {
        OnTerminal on(terminal);
        std::unique_ptr<NcursesScreen> screen;
        try {
            screen = std::make_unique<NcursesScreen>();
        } catch (const VelmoraError&) {
            fuzz::require(false, "the screen starts on a pseudo-terminal");
        }
        drain(master);
        // ^C is a key here, as in the tools' raw mode
        // A terminal sends whole mouse reports; the terminal library waits for the end of one
        // it has begun, whatever the time-out, so a report cut by the end of the input would
        // wait for ever. The next report a terminal sends ends it: one follows every input.
        std::string bytes(reinterpret_cast<const char*>(data), size);
        bytes += "\x1b[<0;1;1M";
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + written, bytes.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        KeyReader reader(*screen);
        std::size_t events = 0;
        // a held-back key and a cut sequence each come within the escape delay (5 ms)
        for (int quiet = 0; quiet < 2;) {
            std::optional<KeyEvent> event = reader.next_within(10);
            drain(master);
            if (!event) {
                ++quiet;
                continue;
            }
            quiet = 0;
            ++events;
            fuzz::require(events <= bytes.size() + 1, "no more key events than bytes");
            fuzz::require(
                event->is_text ? !event->text.empty() : !event->name.empty() || event->code != 0,
                "an event is text or a named key");
        }
        screen.reset();
        drain(master);
    }
    ::close(terminal);
    ::close(master);
    return 0;
}
