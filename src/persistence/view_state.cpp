/*
 * Writes and reads the view-state file: save_view_state builds a JSON header from a ViewRecord,
 * tagged with a format name and version, and either replaces the file atomically with that line
 * alone or streams the line, a newline and the record's raw text through replace_file_content.
 * load_view_state reads only up to the first newline, parses and type-checks the header, and for a
 * version 2 file hands the open file and the text's offset to the record. Errors raised while
 * saving, reading, parsing or checking are logged and become false or an empty result.
 */
#include "persistence/view_state.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "persistence/atomic_file.hpp"
#include "persistence/config_dir.hpp"
#include "service/io/io_posix.hpp"
#include "service/report/file_stats.hpp"
#include "service/status/logger.hpp"

namespace velmora {

namespace {

/// Identifies our state files, so that another JSON file is never taken for one.
constexpr std::string_view FORMAT_NAME = "velmora-view-state";
/// The JSON document alone.
constexpr int FORMAT_VERSION = 1;
/// The JSON document on its first line, then the raw text.
constexpr int FORMAT_VERSION_WITH_TEXT = 2;

// Linear search of VIEW_TYPES; nullptr for a type that cannot be saved, which both save and load
// treat as an error.
const char* module_of(const std::string& view_type) {
    for (const auto& [type, module] : VIEW_TYPES) {
        if (view_type == type) return module;
    }
    return nullptr;
}

}  // namespace

std::string view_state_path() { return (xdg_config({}, true) / VIEW_STATE_FILE_NAME).string(); }

bool save_view_state(const ViewRecord& record) {
    try {
        const char* module = module_of(record.view_type);
        if (module == nullptr) {
            throw std::invalid_argument(
                "view_obj must be an instance of DiffViewer, Editor or HexEditor");
        }
        // Version 2 is written exactly when the record has a text producer, and only then does a
        // raw text follow the JSON line.
        const int version = record.write_content ? FORMAT_VERSION_WITH_TEXT : FORMAT_VERSION;
        nlohmann::json document = {
            {"format", FORMAT_NAME},         {"version", version},
            {"view_type", record.view_type}, {"view_module", module},
            {"state", record.state},         {"class_state", record.class_state}};
        // Invalid UTF-8 in a text (a file name) is replaced rather than failing the whole save.
        std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::string path = view_state_path();
        if (record.write_content) {
            // One line: the dump escapes every line end inside its texts.
            io_posix::replace_file_content(
                path,
                [&](const std::function<void(std::string_view)>& write,
                    const io_posix::RangeCopier& copy) {
                    write(text);
                    write("\n");
                    record.write_content(write, copy);
                },
                // The text may be copied from the state file itself (a resumed view sent back):
                // never written in place, which would cut it before it is copied.
                io_posix::ReplaceOptions{"", false});
            return true;
        }
        // Without a text only the JSON is written, through write_file_atomically; its error code
        // becomes a thrown OS error so the catch below logs it.
        if (std::error_code error = write_file_atomically(path, text)) {
            throw io_posix::os_error(error.value(), path);
        }
        return true;
    } catch (const std::exception& e) {
        logger.error(std::string("Error saving view state: ") + e.what());
        return false;
    }
}

std::optional<ViewRecord> load_view_state() {
    std::string text;
    auto file = std::make_shared<io_posix::FileDescriptor>();
    std::uint64_t content_offset = 0;
    bool has_content = false;
    try {
        std::string path = view_state_path();
        *file = io_posix::open_for_reading(path);
        // The JSON document is the first line; a raw text may follow it.
        char buffer[1 << 16];
        for (;;) {
            ssize_t n = io_posix::read_retry(file->get(), buffer, sizeof buffer);
            if (n < 0) throw io_posix::os_error(errno, path);
            if (n == 0) break;
            std::string_view piece(buffer, static_cast<std::size_t>(n));
            const std::size_t end = piece.find('\n');
            // Only the bytes before the first newline join the header; reading stops there and the
            // rest of the file stays unread.
            text += piece.substr(0, end);
            if (end != std::string_view::npos) {
                has_content = true;
                // The text starts right after the newline: a 120-byte JSON line gives offset 121.
                content_offset = text.size() + 1;
                break;
            }
        }
    } catch (const std::exception& e) {
        logger.error(std::string("Error loading view state: ") + e.what());
        return std::nullopt;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        // "[json.exception.parse_error.101] parse error at ...": the bracketed name says
        // nothing to a user.
        std::string message = e.what();
        if (message.rfind("[json.exception.", 0) == 0 && message.find("] ") != std::string::npos) {
            message.erase(0, message.find("] ") + 2);
        }
        logger.error("Error loading view state: " + message + " (file may be corrupted)");
        return std::nullopt;
    }
    try {
        if (!document.is_object() || document.value("format", "") != FORMAT_NAME) {
            throw InvalidViewState("not a view state");
        }
        // A version 2 header counts only when a newline followed the JSON; otherwise only version
        // 1 is accepted, so a version 2 file without one is rejected as unsupported.
        const bool with_text = document.contains("version") &&
                               document["version"] == FORMAT_VERSION_WITH_TEXT && has_content;
        if (!with_text && (!document.contains("version") || document["version"] != FORMAT_VERSION)) {
            throw InvalidViewState("unsupported version");
        }
        ViewRecord record;
        if (with_text) {
            // The open file is handed to the record with the offset, so its text can be read
            // without reopening the file.
            record.content_file = file;
            record.content_offset = content_offset;
        }
        const nlohmann::json& type = document.value("view_type", nlohmann::json());
        const nlohmann::json& module = document.value("view_module", nlohmann::json());
        // A non-string type is dumped as JSON so it can still appear in the error message below.
        record.view_type = type.is_string() ? type.get<std::string>() : type.dump();
        const char* expected = module_of(record.view_type);
        // The stored component name must equal the one VIEW_TYPES lists for the type, not just be
        // present.
        if (expected == nullptr || !module.is_string() || module.get<std::string>() != expected) {
            throw std::invalid_argument("Unsupported view type in state file: " + record.view_type);
        }
        if (!document.contains("state") || !document["state"].is_object()) {
            throw InvalidViewState("missing object state");
        }
        record.state = document["state"];
        // class_state is optional and stays an empty object when absent, but a present non-object
        // is rejected.
        if (document.contains("class_state")) {
            if (!document["class_state"].is_object()) {
                throw InvalidViewState("malformed class state");
            }
            record.class_state = document["class_state"];
        }
        return record;
    } catch (const std::exception& e) {
        logger.error(std::string("Error loading view state: ") + e.what());
        return std::nullopt;
    }
}

double get_view_state_time() {
    try {
        return get_file_mtime(view_state_path());
    } catch (const std::exception&) {
        return 0.0;
    }
}

}  // namespace velmora
