#pragma once
// What the three full-screen tools hold alike: the screen they draw on and the key reader over
// it, the files they were opened with, whether they are running, and the error and status rows.
// The loop that draws frames and handles keys is entered here, once for the three.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fullscreen/keys/key_loop.hpp"
#include "fullscreen/keys/key_reader.hpp"
#include "fullscreen/panel/file_entry.hpp"
#include "fullscreen/terminal/screen.hpp"
#include "persistence/view_state.hpp"

namespace velmora {

class ToolFrame {
  public:
    ToolFrame(const ToolFrame&) = delete;
    ToolFrame& operator=(const ToolFrame&) = delete;

    /// Lets go of the screen and its key reader (the terminal is about to be given back).
    void detach();
    Screen* screen() const { return screen_; }

    /// The files the tool was opened with; the file panel picks among them.
    std::vector<FileEntry> files;
    bool running = true;
    /// The error row's message; empty when there is none.
    std::string error_bar;
    /// Rows that the status takes at the bottom of the screen.
    int status_bar_size = 1;

  protected:
    explicit ToolFrame(std::vector<FileEntry> entries) : files(std::move(entries)) {}
    ~ToolFrame() = default;

    /// Takes the screen to draw on and starts a key reader on it.
    void attach_frame(Screen& screen);
    /// Draws and handles keys until the tool stops running.
    void run_loop(const KeyLoopHooks& hooks);
    /// Draws and handles the keys already waiting, then returns (tests, benchmarks).
    void run_pending(const KeyLoopHooks& hooks);

    /// Writes and reads the error and status rows in a saved view's state.
    void save_rows(nlohmann::json& state) const;
    void restore_rows(const nlohmann::json& state);
    /// ^B: the view that `record` makes goes to the state file and the terminal to the shell; a
    /// failure is said on the error row. True: the tool keeps running.
    bool send_view_to_background(const std::function<ViewRecord()>& record);

    Screen* screen_ = nullptr;
    std::unique_ptr<KeyReader> reader_keys_;
};

}  // namespace velmora
