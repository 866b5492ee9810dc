#pragma once
// The text that -c / --clip collects during a run, and copy and paste through the system's
// clipboard programs (xclip, xsel, wl-copy / wl-paste), started without a shell. Copy and paste
// each pick the first program that works at their first use and keep it for the process. When no
// program can copy, the text goes to the terminal as an OSC 52 sequence (over SSH, in tmux);
// pasting has no such fallback.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Clipboard {
  public:
    Clipboard() = delete;

    /// Copies the text; false (after a warning) when neither a clipboard program nor the terminal
    /// can take it, or when the chosen way fails.
    static bool put(std::string_view text);
    /// The clipboard's text (undecodable bytes dropped); nullopt (after a warning) when no
    /// clipboard program can paste, or when the chosen one fails.
    static std::optional<std::string> get();
    /// Empties the collected text.
    static void clear() { clipboard.clear(); }

    /// Forgets the chosen programs, so that the next copy or paste chooses again (tests).
    static void reset_backends();

    /// The text collected for --clip.
    static inline std::string clipboard;
};

/// The two-line warning shown when no clipboard program works; `one_failed` tells whether a
/// program was found but failed (rather than none being installed).
std::string clipboard_warning(bool one_failed);

}  // namespace velmora
