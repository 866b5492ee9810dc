/*
 * Builds the attribute block for one path. Size, times, mode, link count and owner ids come from
 * stat, and the type comes from the signature table and an external `file` program.
 * get_libmagic_file tries `file.exe`, then `file`, on the search path, and walks the installation
 * around git for one only when none is there or the one found cannot be started. Owner and group
 * ids become names through the reentrant lookups, falling back to the number. Every line is
 * wrapped in the attribute color and the reset.
 */
#include "service/report/file_attributes.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "service/report/file_stats.hpp"
#include "service/text/encoding.hpp"
#include "service/status/logger.hpp"
#include "service/io/output.hpp"
#include "service/io/subprocess.hpp"
#include "service/text/text_escapes.hpp"
#include "service/report/signatures.hpp"

namespace velmora {

namespace {

// Column where values start: "MTime:" (6 characters) is padded with 10 spaces. Every label used
// here is shorter than this.
constexpr std::size_t LABEL_WIDTH = 16;
// Bound on the entries examined while looking for a `file` program shipped beside git.
constexpr std::size_t MAX_SEARCH_ENTRIES = 20000;

std::string trim(std::string_view text) {
    const char* ws = " \t\n\r\f\v";
    auto first = text.find_first_not_of(ws);
    if (first == std::string_view::npos) return "";
    auto last = text.find_last_not_of(ws);
    return std::string(text.substr(first, last - first + 1));
}

// Gives nullopt only when the program cannot be started, so the caller can try another program; a
// nonzero exit gives the empty text and ends the search.
std::optional<std::string> describe_with(const std::string& program, const std::string& path) {
    // "--" keeps a file name that starts with "-" from being read as an option.
    ProcessResult result = run_process({program, "--", path});
    if (!result.started) {
        logger.debug("The program '" + program + "' could not be started.");
        return std::nullopt;
    }
    if (result.exit_status != 0) return std::string();
    std::string text = trim(decode(result.output, "utf-8", ErrorMode::REPLACE));
    // Keeps what follows the last colon: for "/tmp/a.txt: ASCII text" the result is "ASCII text"
    // once its leading blanks are dropped.
    auto colon = text.rfind(':');
    std::string description = colon == std::string::npos ? text : text.substr(colon + 1);
    auto start = description.find_first_not_of(" \t\n\r\f\v");
    return start == std::string::npos ? std::string() : description.substr(start);
}

// Git for Windows ships a `file` program below its installation; look there when none is on
// the search path. The file-system root is never searched, and the walk is bounded.
std::optional<std::string> file_program_beside_git() {
    auto git = find_program("git.exe");
    if (!git) git = find_program("git");
    if (!git) return std::nullopt;
    std::error_code ec;
    // Resolving links makes the walk start from the real installation rather than from a link in a
    // bin directory.
    std::filesystem::path real = std::filesystem::canonical(*git, ec);
    if (ec) return std::nullopt;
    // The directory above the program's own directory when there is one, else its directory.
    std::filesystem::path root = real.parent_path();
    // For /opt/git/bin/git.exe the root is /opt/git. For /git the parent is "/", which has no
    // relative part, so the root stays "/" and nothing is searched.
    if (root.has_relative_path()) root = root.parent_path();
    if (root == root.root_path()) return std::nullopt;
    std::optional<std::string> plain;
    std::size_t seen = 0;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(root, options, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Stops after 20000 entries, whatever has been found so far.
        if (++seen > MAX_SEARCH_ENTRIES) break;
        const std::string name = it->path().filename().string();
        // file.exe ends the walk at once. The first plain `file` is only remembered, so a later
        // file.exe still wins.
        if (name == "file.exe") return it->path().string();
        if (name == "file" && !plain) plain = it->path().string();
    }
    return plain;
}

std::string time_line(std::string_view label, double seconds) {
    std::string line(label);
    line.append(LABEL_WIDTH - label.size(), ' ');
    return line + format_timestamp(seconds);
}

std::string user_name(uid_t uid) {
    // Room for the record's strings. If it is too small, the call fails and the numeric id is
    // shown.
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->pw_name;
    }
    return std::to_string(uid);  // an id without a name is shown as the number
}

std::string group_name(gid_t gid) {
    std::vector<char> buffer(16384);
    group gr{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

}  // namespace

std::string get_libmagic_file(const std::string& path) {
    // A program that is not on the path is skipped. If a found one gives a result, even the empty
    // text, that result is final.
    for (const char* name : {"file.exe", "file"}) {
        if (!find_program(name)) continue;
        if (auto text = describe_with(name, path)) return *text;
        // The program was found but could not start, so the search moves on to the copy beside
        // git.
        break;
    }
    auto beside_git = file_program_beside_git();
    if (!beside_git) {
        logger.debug("No 'file' program was found; the LibMagic line stays empty.");
        return "";
    }
    return describe_with(*beside_git, path).value_or("");
}

std::vector<std::pair<std::string, bool>> read_attribs(const std::string&) { return {}; }

// Walks bits 8 down to 0, picking r, w, x in turn: mode 0750 with is_directory gives "drwxr-x---
// (750)". The setuid, setgid and sticky bits appear in neither part.
std::string permission_text(unsigned int mode, bool is_directory) {
    std::string text(1, is_directory ? 'd' : '-');
    static constexpr char LETTERS[] = "rwx";
    for (int shift = 8; shift >= 0; --shift) {
        text += (mode >> shift) & 1U ? LETTERS[(8 - shift) % 3] : '-';
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "%03o", mode & 0777U);
    return text + " (" + octal + ")";
}

std::string get_file_meta_data(const std::string& path, const ColorDic& colors) {
    struct stat st;
    // A path that cannot be queried gives no block at all rather than a partial one.
    if (::stat(path.c_str(), &st) != 0) return "";
    const std::string& a = colors[CKW::ATTRIB];
    const std::string& r = colors[CKW::RESET_ALL];
    std::string text;
    auto line = [&](const std::string& content) { text += a + content + r + "\n"; };
    auto labeled = [&](std::string_view label, const std::string& value) {
        std::string content(label);
        content.append(LABEL_WIDTH - label.size(), ' ');
        line(content + value);
    };
    line(visible_form(path));
    labeled("Signature:", Signatures::read_signature(path));
    labeled("LibMagic:", get_libmagic_file(path));
    labeled("Size:", _convert_size(st.st_size) + " (" + std::to_string(st.st_size) + ")");
    // Whole seconds plus nanoseconds, so format_timestamp can print the microseconds.
    line(time_line("ATime:", static_cast<double>(st.st_atim.tv_sec) +
                                 static_cast<double>(st.st_atim.tv_nsec) * 1e-9));
    line(time_line("MTime:", static_cast<double>(st.st_mtim.tv_sec) +
                                 static_cast<double>(st.st_mtim.tv_nsec) * 1e-9));
    // A separate statx call, so this line shows the birth time where the file system records one,
    // and the status-change time otherwise.
    line(time_line("CTime:", get_file_ctime(path)));
    // For example "-rw-r--r-- (644) 1 root root"; ids without a name appear as numbers.
    line(permission_text(st.st_mode, S_ISDIR(st.st_mode)) + " " + std::to_string(st.st_nlink) +
         " " + user_name(st.st_uid) + " " + group_name(st.st_gid));
    return text;
}

void print_meta(const std::string& path, const ColorDic& colors) {
    // The block already ends each line with a break, so this adds one blank line after it.
    out().write(get_file_meta_data(path, colors) + "\n");
}

}  // namespace velmora
