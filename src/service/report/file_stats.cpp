#include "service/report/file_stats.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Seconds as a double the way the status call reports them: whole seconds plus nanoseconds.
double to_seconds(long long sec, long long nsec) {
    return static_cast<double>(sec) + static_cast<double>(nsec) * 1e-9;
}

// Walks with an explicit stack of paths, so that neither the call stack nor the number of open
// directories grows with the depth of the tree.
long long walk_dir_size(const std::string& root, std::set<std::pair<dev_t, ino_t>>& visited) {
    long long total = 0;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        std::string dir_path = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(dir_path.c_str());
        if (dir == nullptr) continue;
        while (dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                total += st.st_size;
            } else if (S_ISDIR(st.st_mode) && visited.insert({st.st_dev, st.st_ino}).second) {
                pending.push_back(dir_path + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return total;
}

}  // namespace

long long get_file_size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_size;
}

long long get_dir_size(const std::string& directory) {
    struct stat st;
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    std::set<std::pair<dev_t, ino_t>> visited{{st.st_dev, st.st_ino}};
    return walk_dir_size(directory, visited);
}

double get_file_mtime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0.0;
    return to_seconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

double get_file_ctime(const std::string& path) {
    struct statx stx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        return 0.0;
    }
    // Some file systems (overlays) claim a birth time but report the epoch; that is no birth time.
    const bool has_birth =
        (stx.stx_mask & STATX_BTIME) && (stx.stx_btime.tv_sec != 0 || stx.stx_btime.tv_nsec != 0);
    if (has_birth) return to_seconds(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
    return to_seconds(stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec);
}

std::string _convert_size(long long bytes) {
    if (bytes <= 0) return "0  B";  // sizes are never negative; no logarithm of them
    static constexpr std::array<const char*, 9> UNITS = {" B", "KB", "MB", "GB", "TB",
                                                         "PB", "EB", "ZB", "YB"};
    const double n = static_cast<double>(bytes);
    const auto i = static_cast<long long>(std::floor(std::log(n) / std::log(1024.0)));
    const double value = n / std::pow(1024.0, static_cast<double>(i));
    // printf rounds the exact binary value to two decimals, ties to even: exactly the rounding we
    // want. Reading it back and printing the shortest round-trip form gives "1.5", "1.07",
    // "1024.0".
    char rounded_text[64];
    std::snprintf(rounded_text, sizeof rounded_text, "%.2f", value);
    const double rounded = std::strtod(rounded_text, nullptr);
    char shortest[64];
    auto res =
        std::to_chars(shortest, shortest + sizeof shortest, rounded, std::chars_format::fixed);
    std::string text(shortest, res.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    const char* unit = (i >= 0 && i < static_cast<long long>(UNITS.size())) ? UNITS[i] : "?";
    return text + " " + unit;
}

std::string format_timestamp(double seconds) {
    // Split into whole seconds and microseconds rounded half to even, carrying into the seconds.
    double whole = 0.0;
    double fraction = std::modf(seconds, &whole);
    double micros = std::nearbyint(fraction * 1e6);  // default rounding mode: half to even
    if (micros >= 1e6) {
        micros -= 1e6;
        whole += 1.0;
    } else if (micros < 0) {
        micros += 1e6;
        whole -= 1.0;
    }
    const auto t = static_cast<std::time_t>(whole);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) return "";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string result = text;
    const auto us = static_cast<long>(micros);
    if (us != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%06ld", us);
        result += frac;
    }
    return result;
}

std::string os_error_kind_name(int error_number) {
    switch (error_number) {
        case ENOENT:
            return "FileNotFoundError";
        case EACCES:
        case EPERM:
            return "PermissionError";
        case EISDIR:
            return "IsADirectoryError";
        case ENOTDIR:
            return "NotADirectoryError";
        case EEXIST:
            return "FileExistsError";
        case EINTR:
            return "InterruptedError";
        case ECHILD:
            return "ChildProcessError";
        case EAGAIN:
        case EALREADY:
        case EINPROGRESS:
            return "BlockingIOError";
        case EPIPE:
        case ESHUTDOWN:
            return "BrokenPipeError";
        case ECONNABORTED:
            return "ConnectionAbortedError";
        case ECONNREFUSED:
            return "ConnectionRefusedError";
        case ECONNRESET:
            return "ConnectionResetError";
        case ESRCH:
            return "ProcessLookupError";
        case ETIMEDOUT:
            return "TimeoutError";
        default:
            return "OSError";
    }
}

}  // namespace velmora
