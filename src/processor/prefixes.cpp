#include "processor/prefixes.hpp"
namespace velmora {
std::string get_line_prefix(const AppContext&, long long line_number, long long) {
    return std::to_string(line_number) + ") ";
}
std::string get_line_length_prefix(const AppContext&, const std::string& prev, const std::string& line) {
    return prev + "[" + std::to_string(line.size()) + "] ";
}
std::string get_file_prefix(const AppContext&, const std::string& prev, long long, bool) { return prev; }
void clear_prefix_caches() {}
}  // namespace velmora
