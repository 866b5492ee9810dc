#pragma once
// The main loop of the full-screen tools: draw a frame, then handle the keys that are waiting,
// at most a batch of them, so that a burst of keys (a paste, keys typed faster than the screen
// is drawn) does not wait for a frame per key.

#include <functional>

#include "fullscreen/keys/key_reader.hpp"

namespace velmora {

struct KeyLoopHooks {
    std::function<void()> draw;
    /// Runs before each key is read (the text editor loads the lines the view needs).
    std::function<void()> before_key;
    std::function<void(const KeyEvent&)> handle;
    std::function<bool()> running;
    /// With `on_timeout`: the first key of a frame is awaited at most this long, then
    /// `on_timeout` runs and the wait starts again (the diff viewer's watch mode).
    int key_timeout_ms = -1;
    std::function<void()> on_timeout = nullptr;
};

/// Draws and handles keys until the tool stops running; waits for keys. A wait that ends
/// without a key means the terminal is gone (VelmoraError, kind "OSError").
void run_key_loop(KeyReader& reader, const KeyLoopHooks& hooks);
/// Draws and handles the keys already waiting, then returns (tests, benchmarks).
void run_pending_keys(KeyReader& reader, const KeyLoopHooks& hooks);

}  // namespace velmora
