#pragma once
// libcurl, loaded on first use. Web addresses and the update check are the only users, and the
// library with everything it pulls in (TLS, Kerberos, LDAP, SSH, ...) cost most of the program's
// start-up when linked the usual way, so it is opened with dlopen when the first handle is made.
// The curl headers still give the types, so a mismatch with the installed library's interface
// shows at compile time.

#include <curl/curl.h>

#include <string>

namespace velmora {

/// The libcurl functions the program calls.
struct CurlApi {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
};

/// The library the program loads.
inline constexpr const char* CURL_LIBRARY_NAME = "libcurl.so.4";

/// Opens `library` and looks up every function of CurlApi in it. Throws std::runtime_error
/// naming the library and what went wrong when it cannot be opened or lacks a function.
/// The library stays loaded for the rest of the process.
CurlApi load_curl_api(const std::string& library);

/// The process's libcurl, loaded and globally initialised on the first call; throws
/// std::runtime_error (as load_curl_api does, or when the initialisation fails) and tries again
/// on the next call.
const CurlApi& curl_api();

}  // namespace velmora
