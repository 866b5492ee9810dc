/*
 * Builds the input list with the name each file is shown under. A temporary file standing for
 * standard input, echoed text, a URL or a once-readable input shows what it stands for, and any
 * other path shows itself. Temporary files must be registered before set_files, which names each
 * path once.
 */
#include "domain/files.hpp"

#include <cstddef>

namespace velmora {

int digit_count(long long value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::string Files::get_file_display_name(const std::string& path) const {
    if (temp_stdin_ && *temp_stdin_ == path) return "<STDIN>";
    if (temp_echo_ && *temp_echo_ == path) return "<ECHO>";
    if (const std::string* original = copied_input(path)) return *original;
    auto it = temp_url_.find(path);
    if (it != temp_url_.end()) {
        const std::string& url = it->second;
        // URLs are shown shortened by characters, not bytes.
        std::vector<std::size_t> starts;
        // Each byte not of the form 10xxxxxx starts a UTF-8 character, so starts holds one offset
        // per character.
        for (std::size_t i = 0; i < url.size(); ++i) {
            if ((static_cast<unsigned char>(url[i]) & 0xC0) != 0x80) starts.push_back(i);
        }
        // With 40 characters, characters 0-19, "..." and characters 30-39 are kept.
        if (starts.size() > 30) {
            return "<URL " + url.substr(0, starts[20]) + "..." +
                   url.substr(starts[starts.size() - 10]) + ">";
        }
        return "<URL " + url + ">";
    }
    return path;
}

bool Files::is_temp_file(std::size_t index) const {
    const std::string& p = files.at(index).path;
    return (temp_stdin_ && *temp_stdin_ == p) || (temp_echo_ && *temp_echo_ == p) ||
           temp_url_.count(p) != 0 || temp_copy_.count(p) != 0;
}

void Files::set_files(const std::vector<std::string>& paths) {
    files.clear();
    files.reserve(paths.size());
    for (const std::string& p : paths) files.emplace_back(p, get_file_display_name(p));
}

}  // namespace velmora
