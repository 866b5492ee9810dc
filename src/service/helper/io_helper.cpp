// Placeholder until the I/O helpers land.
#include "service/helper/io_helper.hpp"

#include <fstream>
#include <sstream>

namespace velmora {

// Reports as OSError through VelmoraError and keeps the error number for callers that inspect it.
IoError::IoError(int error_number, const std::string& message)
    : VelmoraError("OSError", message), error_number_(error_number) {}

namespace IoHelper {

// Reads the whole file as raw bytes; the flag, encoding, mode and size arguments play no part. A
// path that cannot be opened throws IoError with error number 2 and the path in the message.
std::string read_file(const std::string& path, bool, std::string_view, ErrorMode, long long) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoError(2, "cannot open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void yield_file(const std::string&, std::string_view, ErrorMode, const std::function<bool(std::string&&)>&) {}
void yield_file_bytes(const std::string&, const std::function<bool(std::uint8_t)>&) {}
std::string get_newline(const std::string&, std::string_view d) { return std::string(d); }
std::string write_file(const std::string& path, std::string_view, std::string_view, ErrorMode) { return path; }
std::string write_file_bytes(const std::string& path, std::string_view) { return path; }
std::string get_stdin_content(bool, bool) { return ""; }
std::vector<std::string> write_files(const std::vector<std::string>&, std::string_view, std::string_view, bool) {
    return {};
}
bool create_file(const std::string&, std::string_view, std::string_view, bool) { return false; }
std::vector<std::string> read_write_files_from_stdin(const std::vector<std::string>&, std::string_view, bool) {
    return {};
}
DupStdStreams::DupStdStreams() = default;
DupStdStreams::~DupStdStreams() = default;
std::optional<std::string> read_terminal_line() { return std::nullopt; }

}  // namespace IoHelper
}  // namespace velmora
