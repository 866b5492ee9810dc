#pragma once
// Points a standard descriptor at a file for the life of the object (standard input from a
// prepared file, standard error into a file that the test reads back).

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace velmora::test {

class FdRedirect {
public:
    /// `input`: the descriptor reads `path`; otherwise it writes into `path` (truncated).
    FdRedirect(int fd, const std::string& path, bool input) : fd_(fd), path_(path) {
        backup_ = ::dup(fd);
        int file = input ? ::open(path.c_str(), O_RDONLY)
                         : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, fd);
        ::close(file);
    }
    ~FdRedirect() { restore(); }
    FdRedirect(const FdRedirect&) = delete;
    FdRedirect& operator=(const FdRedirect&) = delete;

    void restore() {
        if (backup_ < 0) return;
        ::dup2(backup_, fd_);
        ::close(backup_);
        backup_ = -1;
    }
    /// What was written so far (output redirections).
    std::string text() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    int fd_;
    std::string path_;
    int backup_;
};

}  // namespace velmora::test
