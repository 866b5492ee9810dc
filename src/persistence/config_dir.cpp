/*
 * Finds the per-user configuration directory from environment variables and the password database,
 * expands "~" paths like a shell, and can create the directory. config_root picks the root, which
 * xdg_config extends with "velmora" and the given components; home_directory and expand_user
 * supply home paths to both. Nothing is cached: every call reads the environment again.
 */
#include "persistence/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "const/environment.hpp"
#include "domain/errors.hpp"

namespace velmora {

namespace {

std::string env_value(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    // An unset variable and an empty one both give "", so callers treat them alike.
    return v != nullptr ? std::string(v) : std::string();
}

// Whether the last component has a file name extension: a "." that neither starts nor ends it.
bool has_extension(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    std::size_t dot = name.rfind('.');
    // "vlx.config" has an extension; ".bashrc" (dot first) and "name." (dot last) do not.
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

std::filesystem::path config_root() {
    std::string custom = env_value(CONFIG_DIR_ENV);
    // The custom directory takes precedence over every platform choice.
    if (!custom.empty()) return expand_user(custom);
#if defined(_WIN32)
    for (const char* name : {"APPDATA", "LOCALAPPDATA"}) {
        std::string v = env_value(name);
        if (!v.empty()) return v;
    }
    return home_directory() / "AppData" / "Roaming";
#elif defined(__APPLE__)
    return home_directory() / "Library" / "Application Support";
#else
    std::string xdg = env_value(XDG_CONFIG_HOME_ENV);
    if (!xdg.empty()) return xdg;
    return home_directory() / ".config";
#endif
}

}  // namespace

std::filesystem::path home_directory() {
    std::string home = env_value(HOME_ENV);
    if (!home.empty()) return home;
    // Without HOME, the password entry of the real user id is used; "/" is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/";
}

std::string expand_user(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    std::size_t slash = path.find('/');
    // For "~bob/x": slash = 4, user = "bob", rest = "/x"; "~" alone gives an empty user and empty
    // rest, i.e. the own home directory.
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    std::string home;
    if (user.empty()) {
        home = home_directory().string();
    } else {
        const passwd* pw = ::getpwnam(user.c_str());
        if (pw == nullptr || pw->pw_dir == nullptr) return path;  // no such user: keep it as typed
        home = pw->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + rest;
}

std::filesystem::path xdg_config(const std::vector<std::string>& components, bool ensure_dir) {
    std::filesystem::path path = config_root() / "velmora";
    for (const std::string& c : components) path /= c;
    if (ensure_dir) {
        std::filesystem::path dir =
            components.empty() || !has_extension(path) ? path : path.parent_path();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // A path that exists but is not a directory is reported as a not-a-directory error.
        if (!ec && !std::filesystem::is_directory(dir, ec)) {
            ec = std::make_error_code(std::errc::not_a_directory);
        }
        if (ec) {
            throw VelmoraError("OSError", "[Errno " + std::to_string(ec.value()) + "] " +
                                              ec.message() + ": '" + dir.string() + "'");
        }
    }
    return path;
}

}  // namespace velmora
