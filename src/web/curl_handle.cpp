/*
 * Wraps one libcurl easy handle, taken from the lazily loaded curl_api(), and runs a single GET on
 * it. get resets the handle, sets the protocol limits, redirects, time-outs and two C callbacks,
 * then performs the transfer. on_body hands each received piece to the caller's sink through a
 * TransferState on get's stack, and on_progress aborts when an interrupt is pending. The libcurl
 * code and the state's flag are then mapped to one TransferResult.
 */
#include "web/curl_handle.hpp"

#include <stdexcept>

#include "const/build_info.hpp"
#include "service/io/interrupt.hpp"
#include "web/curl_library.hpp"

namespace velmora {

namespace {

constexpr long MAX_REDIRECTS = 10;
// These limits hold for the first address and for every redirect target.
constexpr const char* ALLOWED_PROTOCOLS = "http,https,ftp,ftps";

// Lives on get's stack only while easy_perform runs; sink_stopped lets get tell a refusal by the
// sink from the other failures.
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
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return interrupt_pending() ? 1 : 0;
}

}  // namespace

CurlHandle::CurlHandle() {
    // curl_api() throws when the library cannot be loaded, and that exception passes through the
    // constructor.
    handle_ = curl_api().easy_init();
    if (handle_ == nullptr) throw std::runtime_error("libcurl could not create a handle");
}

// A handle exists only after curl_api() succeeded, so the library is loaded here.
CurlHandle::~CurlHandle() { curl_api().easy_cleanup(static_cast<CURL*>(handle_)); }

TransferResult CurlHandle::get(const std::string& url, const TransferLimits& limits,
                               const BodySink& sink) {
    TransferState state;
    state.sink = &sink;
    const CurlApi& curl = curl_api();
    CURL* h = static_cast<CURL*>(handle_);
    // Clears the options left by an earlier get on this handle, so a limit of 0 this time falls
    // back to libcurl's default.
    curl.easy_reset(h);
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // Makes an HTTP status of 400 or more a failure instead of a delivered body.
    curl.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    std::string agent = std::string(PRODUCT_NAME) + "/" + std::string(VERSION);
    curl.easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    if (limits.connect_timeout_ms > 0) {
        curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
    }
    if (limits.stall_timeout_s > 0) {
        // With a limit of 1 byte per second, a transfer fails after stall_timeout_s seconds of
        // silence.
        curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_s);
    }
    if (limits.total_timeout_ms > 0)
        curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    // Without this, libcurl never calls on_progress, and Ctrl+C could not end the fetch.
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = curl.easy_perform(h);
    if (code == CURLE_OK) return TransferResult::OK;
    // Checked before the interrupt, so a refused piece is reported as such even when Ctrl+C is
    // also pending.
    if (state.sink_stopped) return TransferResult::SINK_STOPPED;
    if (code == CURLE_ABORTED_BY_CALLBACK || interrupt_pending())
        return TransferResult::INTERRUPTED;
    return TransferResult::FAILED;
}

}  // namespace velmora
