// The state file of `vlx fg` on arbitrary and mutated bytes: it either loads and the view it
// names is recreated, drawn and driven by a few keys, or it is refused ("Invalid state file",
// or the loader's message); it never crashes, never allocates without bound (libFuzzer's memory
// limit), and loading never changes the state file.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fullscreen/diff/diff_viewer.hpp"
#include "fullscreen/editor/editor.hpp"
#include "fullscreen/hex/hex_editor.hpp"
#include "fullscreen/terminal/recording_screen.hpp"
#include "fuzz_input.hpp"
#include "persistence/view_state.hpp"
#include "service/status/logger.hpp"
#include "service/text/utf32.hpp"

namespace {

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Draws the view, sends it a few keys that move, edit and undo, and draws it again.
template <typename View>
void drive(View& view) {
    velmora::RecordingScreen screen(12, 40);
    view.attach(screen);
    for (const char* key : {"KEY_DOWN", "KEY_END", "KEY_NPAGE", "KEY_RIGHT"})
        screen.push_named(key);
    screen.push_text(U"x");
    screen.push_text(std::u32string(1, 26));  // ^Z
    view.process_pending_keys();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // a configuration folder of the fuzzer's own for the state file; the loader's messages are
    // not wanted for every input
    static std::string folder = (std::filesystem::temp_directory_path() /
                                 ("vlx-fuzz-view-state-" + std::to_string(::getpid())))
                                    .string();
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    ::setenv("VELMORA_CONFIG_DIR", folder.c_str(), 1);
    velmora::logger.set_level(velmora::LogLevel::CRITICAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    if (size > 16384) return 0;
    const std::string path = view_state_path();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string bytes(fuzz::as_text(data, size));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::optional<ViewRecord> record = load_view_state();
    fuzz::require(read_whole(path) == bytes, "loading leaves the state file as it is");
    if (!record) return 0;
    try {
        if (record->view_type == "Editor") {
            drive(*Editor::from_record(*record));
        } else if (record->view_type == "HexEditor") {
            drive(*HexEditor::from_record(*record));
        } else {
            drive(*DiffViewer::from_record(*record));
        }
    } catch (const InvalidViewState& e) {
        fuzz::require(std::string(e.what()).rfind("Invalid state file: ", 0) == 0,
                      "a refused state says so");
    }
    fuzz::require(read_whole(path) == bytes, "a recreated view leaves the state file as it is");
    return 0;
}
