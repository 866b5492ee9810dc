#include "web/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

namespace velmora {

namespace {

std::string unavailable(const std::string& library, const std::string& reason) {
    return "libcurl is needed for web addresses and could not be loaded (" + reason +
           "); install " + library + " (Debian package libcurl4)";
}

template <typename Function>
void resolve(void* handle, const std::string& library, const char* name, Function& slot) {
    ::dlerror();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        ::dlclose(handle);
        throw std::runtime_error(unavailable(library, library + " has no function " + name));
    }
    slot = reinterpret_cast<Function>(symbol);
}

}  // namespace

CurlApi load_curl_api(const std::string& library) {
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(
            unavailable(library, reason != nullptr ? reason : "dlopen failed"));
    }
    CurlApi api;
    resolve(handle, library, "curl_global_init", api.global_init);
    resolve(handle, library, "curl_easy_init", api.easy_init);
    resolve(handle, library, "curl_easy_cleanup", api.easy_cleanup);
    resolve(handle, library, "curl_easy_reset", api.easy_reset);
    resolve(handle, library, "curl_easy_setopt", api.easy_setopt);
    resolve(handle, library, "curl_easy_perform", api.easy_perform);
    // Never closed: libcurl keeps global state (TLS back end, resolver) until the process ends.
    return api;
}

const CurlApi& curl_api() {
    static std::mutex lock;
    static CurlApi api;
    static bool ready = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!ready) {
        CurlApi loaded = load_curl_api(CURL_LIBRARY_NAME);
        // libcurl wants its global state set up once per process before the first handle.
        if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
        api = loaded;
        ready = true;
    }
    return api;
}

}  // namespace velmora
