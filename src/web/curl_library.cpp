/*
 * Loads libcurl at run time into a CurlApi table of function pointers. curl_api() does this once
 * per process through load_once, and also runs libcurl's global initialisation before any handle
 * is made.
 */
#include "web/curl_library.hpp"

#include <stdexcept>

#include "service/io/shared_library.hpp"

namespace velmora {

CurlApi load_curl_api(const std::string& library) {
    const SharedLibrary curl(library, "libcurl", "web addresses", "libcurl4");
    CurlApi api;
    curl.resolve("curl_global_init", api.global_init);
    curl.resolve("curl_easy_init", api.easy_init);
    curl.resolve("curl_easy_cleanup", api.easy_cleanup);
    curl.resolve("curl_easy_reset", api.easy_reset);
    curl.resolve("curl_easy_setopt", api.easy_setopt);
    curl.resolve("curl_easy_perform", api.easy_perform);
    return api;
}

const CurlApi& curl_api() {
    return load_once<CurlApi>([] {
        CurlApi loaded = load_curl_api(CURL_LIBRARY_NAME);
        // libcurl wants its global state set up once per process before the first handle.
        if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            // Throwing here caches nothing, so the next call to curl_api() loads again.
            throw std::runtime_error("libcurl could not be initialised");
        }
        return loaded;
    });
}

}  // namespace velmora
