#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for the tests of web sources and the update
// check: each request is answered by a handler that picks the status, headers and body, and can
// also stream a large generated body or never answer at all. Every connection gets a thread; the
// destructor stops them all, also the silent ones. Nothing here ever leaves the loopback device.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// When not 0: the body is `body` repeated until this many bytes were sent.
    std::size_t repeat_to_size = 0;
    /// When not 0: the Content-Length announced (more than is sent makes a cut transfer).
    std::size_t announced_size = 0;
    /// Accept the request and then send nothing until the server stops.
    bool never_answer = false;
};

class LocalHttpServer {
  public:
    using Handler = std::function<HttpReply(const std::string& path)>;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        if (::pipe(stop_pipe_) != 0) throw std::runtime_error("pipe failed");
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_fd_ < 0) throw std::runtime_error("socket failed");
        int yes = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_fd_, 16) != 0) {
            throw std::runtime_error("bind/listen on 127.0.0.1 failed");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~LocalHttpServer() {
        char byte = 1;
        (void)!::write(stop_pipe_[1], &byte, 1);
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& t : workers) t.join();
        ::close(listen_fd_);
        ::close(stop_pipe_[0]);
        ::close(stop_pipe_[1]);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:{port}{path}".
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    /// The paths requested so far, in order of arrival.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    // Waits for `fd` to be readable or the server to stop; false when stopping.
    bool wait_readable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        for (;;) {
            int n = ::poll(fds, 2, -1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (fds[1].revents & POLLIN)) return false;
            if (fds[0].revents != 0) return true;
        }
    }

    void accept_loop() {
        while (wait_readable(listen_fd_)) {
            int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    // The request line's path, or "" when what arrived is not an HTTP request (a TLS greeting).
    std::string read_request(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (!head.empty() && (head[0] < 'A' || head[0] > 'Z')) return "";
            if (!wait_readable(fd)) return "";
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return "";
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (head.empty() || head[0] < 'A' || head[0] > 'Z') return "";
        std::size_t first_space = head.find(' ');
        std::size_t second_space = head.find(' ', first_space + 1);
        if (first_space == std::string::npos || second_space == std::string::npos) return "";
        return head.substr(first_space + 1, second_space - first_space - 1);
    }

    static bool send_all(int fd, std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    static std::string reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    void serve(int fd) {
        std::string path = read_request(fd);
        if (path.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(path);
        }
        HttpReply reply = handler_(path);
        if (reply.never_answer) {
            // Keep the connection open and silent until the server stops or the client leaves.
            char buffer[256];
            while (wait_readable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        std::size_t size = reply.repeat_to_size ? reply.repeat_to_size : reply.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                           "\r\nContent-Length: " +
                           std::to_string(reply.announced_size ? reply.announced_size : size) +
                           "\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (!send_all(fd, head)) return;
        if (reply.repeat_to_size == 0) {
            send_all(fd, reply.body);
            return;
        }
        std::string chunk;
        while (chunk.size() < 65536 && !reply.body.empty()) chunk += reply.body;
        for (std::size_t sent = 0; sent < size && !chunk.empty();) {
            std::size_t n = std::min(chunk.size(), size - sent);
            if (!send_all(fd, std::string_view(chunk).substr(0, n))) return;
            sent += n;
        }
    }

    Handler handler_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<std::string> requests_;
};

}  // namespace velmora::test
