#include "web/curl_handle.hpp"

#include <curl/curl.h>

#include <stdexcept>

#include "const/build_info.hpp"
#include "service/helper/interrupt.hpp"

namespace velmora {

namespace {

constexpr long MAX_REDIRECTS = 10;
constexpr const char* ALLOWED_PROTOCOLS = "http,https,ftp,ftps";

// libcurl wants its global state set up once per process before the first handle.
void init_curl_once() {
    static const bool ready = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
        return true;
    }();
    (void)ready;
}

struct TransferState {
    const BodySink* sink = nullptr;
    bool sink_stopped = false;
};

extern "C" size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    std::size_t bytes = size * count;
    if (!(*state->sink)(std::string_view(data, bytes))) {
        state->sink_stopped = true;
        return 0;  // anything but `bytes` makes libcurl stop with CURLE_WRITE_ERROR
    }
    return bytes;
}

// Called often (at least once a second) while a transfer runs: lets Ctrl+C end a slow fetch.
extern "C" int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return interrupt_pending() ? 1 : 0;
}

}  // namespace

CurlHandle::CurlHandle() {
    init_curl_once();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) throw std::runtime_error("libcurl could not create a handle");
}

CurlHandle::~CurlHandle() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

TransferResult CurlHandle::get(const std::string& url, const TransferLimits& limits,
                               const BodySink& sink) {
    TransferState state;
    state.sink = &sink;
    CURL* h = static_cast<CURL*>(handle_);
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    std::string agent = std::string(PRODUCT_NAME) + "/" + std::string(VERSION);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    if (limits.connect_timeout_ms > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    }
    if (limits.stall_timeout_s > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_s);
    }
    if (limits.total_timeout_ms > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK) return TransferResult::OK;
    if (state.sink_stopped) return TransferResult::SINK_STOPPED;
    if (code == CURLE_ABORTED_BY_CALLBACK || interrupt_pending())
        return TransferResult::INTERRUPTED;
    return TransferResult::FAILED;
}

}  // namespace velmora
