#pragma once
// The state file of a full-screen tool sent to the background, in the configuration directory,
// written atomically by every ^B and read (never changed) by `vlx fg`. It starts with one JSON
// document on one line that names the kind of view and holds its fields and its kind's
// settings; nothing in it is ever run, and every field is type-checked when the view is
// recreated. A version 2 file goes on after that line with the view's text as raw bytes, to the
// end of the file; a version 1 file (the JSON document alone) is still read.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "service/io/io_posix.hpp"

namespace velmora {

/// The three kinds of view that can be saved, with the component each belongs to.
inline constexpr const char* VIEW_TYPES[][2] = {
    {"DiffViewer", "velmora.curses.diff_viewer"},
    {"Editor", "velmora.curses.editor"},
    {"HexEditor", "velmora.curses.hex_editor"},
};

/// A saved view: its kind, its fields and its kind's settings, and optionally a large text kept
/// beside the JSON as raw bytes, so that neither saving nor loading holds it in memory.
struct ViewRecord {
    ViewRecord() = default;
    explicit ViewRecord(std::string type) : view_type(std::move(type)) {}

    std::string view_type;
    nlohmann::json state = nlohmann::json::object();
    nlohmann::json class_state = nlohmann::json::object();
    /// Saving: writes the raw text (nothing when unset).
    io_posix::CopyingProducer write_content;
    /// Loading: the state file, open, when it holds a raw text, which runs from
    /// `content_offset` to the end of the file.
    std::shared_ptr<io_posix::FileDescriptor> content_file;
    std::uint64_t content_offset = 0;
};

/// The state file's name in the configuration directory.
inline constexpr std::string_view VIEW_STATE_FILE_NAME = "viewstate_obj.bin";

/// The state file's path.
std::string view_state_path();
/// Writes the record; false after a failure, which is logged ("Error saving view state: ...").
bool save_view_state(const ViewRecord& record);
/// Reads the record; nothing after a failure, which is logged ("Error loading view state: ...").
std::optional<ViewRecord> load_view_state();
/// The state file's modification time in seconds; 0.0 when it cannot be examined.
double get_view_state_time();

/// A field of a saved view that is missing or of the wrong type.
class InvalidViewState : public std::runtime_error {
  public:
    explicit InvalidViewState(const std::string& what)
        : std::runtime_error("Invalid state file: " + what) {}
};

}  // namespace velmora
