#pragma once
// A libcurl easy handle with RAII, reduced to what the program needs: one GET that follows
// redirects, bounded by time-outs, and hands the body over in pieces as it arrives so that a
// large response never has to fit in memory.

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

struct TransferLimits {
    long connect_timeout_ms = 0;  ///< name resolution and connecting; 0: libcurl's default
    /// The transfer is given up when fewer than one byte per second arrived during this many
    /// seconds (a server that accepts and then stays silent); 0: no such check.
    long stall_timeout_s = 0;
    long total_timeout_ms = 0;  ///< the whole transfer; 0: no limit
};

/// Receives the response body piece by piece; returning false stops the transfer.
using BodySink = std::function<bool(std::string_view)>;

enum class TransferResult {
    OK,            ///< the whole body arrived with a success status
    FAILED,        ///< network, protocol or time-out failure, or an error status of the server
    SINK_STOPPED,  ///< the sink refused a piece
    INTERRUPTED,   ///< Ctrl+C was pressed during the transfer
};

class CurlHandle {
  public:
    /// Throws std::runtime_error when libcurl cannot give a handle.
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    /// GETs `url` (http, https, ftp or ftps only, also after a redirect; at most 10 redirects).
    /// An HTTP status of 400 or more is a failure.
    TransferResult get(const std::string& url, const TransferLimits& limits, const BodySink& sink);

  private:
    void* handle_;  ///< the CURL easy handle
};

}  // namespace velmora
