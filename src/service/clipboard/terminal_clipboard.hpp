#pragma once
// Copying through the terminal itself: the OSC 52 sequence asks the terminal emulator to put a
// text on its clipboard. It travels with the output, so it works over SSH and inside tmux where
// no clipboard program can reach the user's desktop. The clipboard's last resort.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

/// The largest text sent through the terminal: 100 KiB. Terminals cap the sequence (some drop
/// it silently), and a larger one would flood a slow remote line with base64 text.
inline constexpr std::size_t TERMINAL_CLIPBOARD_LIMIT = 102400;

/// ESC "]52;c;" base64(text) BEL; inside tmux wrapped in tmux's passthrough, ESC "Ptmux;" the
/// sequence with every ESC doubled, ESC "\".
std::string osc52_sequence(std::string_view text, bool tmux);

enum class TerminalCopy { COPIED, NO_TERMINAL, TOO_LARGE, FAILED };

/// Writes the sequence to the terminal: standard error when it is one, else /dev/tty. Nothing
/// is written when there is no terminal or the text is over the limit.
TerminalCopy copy_through_terminal(std::string_view text);

/// Tests: the descriptor that stands for the terminal (-1: there is none); std::nullopt goes
/// back to the real terminal. A test runner started from a terminal could otherwise reach it
/// through /dev/tty.
void set_terminal_for_tests(std::optional<int> fd);

}  // namespace velmora
