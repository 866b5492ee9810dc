#pragma once
// Shell completions for vlx and vlxs, made at build time from the option table, the word syntax
// and the encoding names that enc= accepts.

#include <string>

namespace velmora {

/// The bash script: functions _vlx and _vlxs, registered with `complete`.
std::string bash_completion();
/// The zsh script (#compdef vlx vlxs), for a directory of $fpath as "_vlx".
std::string zsh_completion();
/// The fish script of one program ("vlx" or "vlxs"), for a completions directory as
/// "<program>.fish".
std::string fish_completion(bool repl);

}  // namespace velmora
