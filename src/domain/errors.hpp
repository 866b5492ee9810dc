#pragma once
// Failures that travel to the top-level handler. Each carries the name of its failure kind,
// which the handler prints before the message.

#include <stdexcept>
#include <string>

namespace velmora {

class VelmoraError : public std::runtime_error {
  public:
    VelmoraError(std::string kind, const std::string& message)
        : std::runtime_error(message), kind_(std::move(kind)) {}
    const std::string& kind() const noexcept { return kind_; }

  private:
    std::string kind_;
};

/// Output went to a closed pipe (EPIPE, or EINVAL on some platforms): silent, status 1.
class BrokenPipeError : public VelmoraError {
  public:
    BrokenPipeError() : VelmoraError("BrokenPipeError", "[Errno 32] Broken pipe") {}
};

/// No terminal screen could be set up (no terminal, or one the screen library does not know).
class TerminalUnavailable : public VelmoraError {
  public:
    explicit TerminalUnavailable(const std::string& message) : VelmoraError("OSError", message) {}
};

/// A file could not be read or written; `error_number` tells why (EACCES, ENOENT, ...).
class IoError : public VelmoraError {
  public:
    IoError(int error_number, const std::string& message)
        : VelmoraError("OSError", message), error_number_(error_number) {}
    int error_number() const noexcept { return error_number_; }

  private:
    int error_number_;
};

/// Ctrl+C, raised at a safe point.
class KeyboardInterrupt : public VelmoraError {
  public:
    KeyboardInterrupt() : VelmoraError("KeyboardInterrupt", "") {}
};

/// ^D in a full-screen tool: reported like Ctrl+C, but the user chose to close the tool, so the
/// run still ends with status 0.
class ForcedClose : public KeyboardInterrupt {
  public:
    ForcedClose() = default;
};

/// SIGTERM or SIGHUP (a closed terminal, `timeout`, a service manager), raised at a safe point.
/// Not a VelmoraError, so that no per-file handler takes it for a failure of one input: it
/// travels to the top, where the clean-up runs and the process ends with 128 + the signal.
class TerminationSignal : public std::exception {
  public:
    explicit TerminationSignal(int signal) : signal_(signal) {}
    int signal() const noexcept { return signal_; }
    int status() const noexcept { return 128 + signal_; }
    const char* what() const noexcept override { return "terminated by a signal"; }

  private:
    int signal_;
};

/// A request to end the process with a status (help, version, settings commands, pager quit).
/// Not a failure: it passes the handler by, but the clean-up still runs.
class ExitRequest : public std::exception {
  public:
    explicit ExitRequest(int status) : status_(status) {}
    int status() const noexcept { return status_; }
    const char* what() const noexcept override { return "exit requested"; }

  private:
    int status_;
};

}  // namespace velmora
