#pragma once
// Runs a binary in a pseudo-terminal of a fixed size: keys are sent as bytes, and everything
// the program writes to the terminal is collected for assertions.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

class PtySession {
public:
    PtySession(const std::string& binary, const std::vector<std::string>& args, int rows = 24,
               int columns = 80, const std::map<std::string, std::string>& env = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(const std::string& bytes);
    /// Reads until `text` appeared in the output after `from` (true) or the time-out passed.
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                  std::size_t from = 0);
    /// Waits for the program to end; the exit status, or -1 on time-out or signal.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    const std::string& output() const { return output_; }

private:
    void read_available(int wait_ms);

    int master_ = -1;
    int pid_ = -1;
    std::string output_;
    std::string config_dir_;
};

}  // namespace velmora::test
