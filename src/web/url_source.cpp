/*
 * Fetches a web address through CurlHandle, either into memory or streamed into an existing file.
 * Both callers go through fetch, which adds the default scheme when the address lacks one and
 * turns Ctrl+C into KeyboardInterrupt. A failed transfer is replaced by the error text naming the
 * address as it was tried.
 */
#include "web/url_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "domain/errors.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "web/curl_handle.hpp"
#include "web/url_validation.hpp"

namespace velmora {

namespace {

// 4000 ms to connect, 4 s below one byte per second, and no limit on the whole transfer.
constexpr TransferLimits URL_LIMITS{4000, 4, 0};

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// "scheme://..." with a scheme of a letter followed by letters, digits, "+", "-" or ".".
bool has_scheme(std::string_view url) {
    std::size_t sep = url.find("://");
    // sep == 0 rejects "://host", which has no scheme at all.
    if (sep == std::string_view::npos || sep == 0) return false;
    char first = url[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (std::size_t i = 1; i < sep; ++i) {
        if (!is_scheme_char(url[i])) return false;
    }
    return true;
}

// Fetches `url` into `sink`; the address as it was tried when it failed, nothing on success.
// Ctrl+C during the transfer becomes the interrupt failure.
std::optional<std::string> fetch(std::string_view url, const BodySink& sink) {
    std::string target(url);
    // For example, "example.org/a" is fetched, and named in any error, as the default scheme
    // followed by "example.org/a".
    if (!has_scheme(target)) target = std::string(DEFAULT_SCHEME) + target;
    TransferResult result;
    {
        CurlHandle handle;
        result = handle.get(target, URL_LIMITS, sink);
    }
    if (result == TransferResult::INTERRUPTED) {
        check_interrupt();
        throw KeyboardInterrupt();
    }
    if (result == TransferResult::OK) return std::nullopt;
    return target;
}

}  // namespace

std::string url_error_text(std::string_view url) {
    return "Error at opening the following url:\n" + std::string(url);
}

std::string read_url(std::string_view url) {
    std::string body;
    std::optional<std::string> failed = fetch(url, [&body](std::string_view piece) {
        body.append(piece);
        return true;
    });
    return failed ? url_error_text(*failed) : body;
}

void read_url_into_file(std::string_view url, const std::string& path) {
    int fd;
    do {
        // No O_CREAT: the file must already exist. The open is retried when a signal interrupts
        // it.
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw io_posix::os_error(errno, path);
    io_posix::FileDescriptor file(fd);

    int write_error = 0;
    std::optional<std::string> failed = fetch(url, [&](std::string_view piece) {
        if (io_posix::write_all(fd, piece)) return true;
        // errno is saved at once, before later calls can overwrite it; returning false then stops
        // the transfer.
        write_error = errno;
        return false;
    });
    // Checked before `failed`, because a write error also stops the transfer, and then a throw
    // must win over the error text.
    if (write_error != 0) throw io_posix::os_error(write_error, path);
    if (failed) {
        // Whatever arrived before the failure is dropped: the file shows the error text alone.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
            !io_posix::write_all(fd, url_error_text(*failed))) {
            throw io_posix::os_error(errno, path);
        }
    }
    // release takes the descriptor out of FileDescriptor, so it is closed only once, here, where a
    // failure can be reported.
    if (::close(file.release()) != 0 && errno != EINTR) throw io_posix::os_error(errno, path);
}

}  // namespace velmora
