/*
 * Decodes the file through a stream decoder, 64 KiB per read, into a text buffer and hands out
 * lines from it on demand. fill appends newly decoded text after dropping the part next has
 * already handed out. next scans from pos_ for a line end and calls fill only when no complete
 * line is buffered. The descriptor is closed as soon as the end of file is read.
 */
#include "service/io/line_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {

LineReader::LineReader(const std::string& path, std::string_view encoding, ErrorMode errors,
                       bool final_cr_ends_line)
    : decoder_(encoding, errors), final_cr_ends_line_(final_cr_ends_line) {
    fd_ = io_posix::open_read_descriptor(path.c_str());
    if (fd_ < 0) throw io_posix::os_error(errno, path);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::fill() {
    if (eof_) return false;
    char buffer[1 << 16];
    ssize_t n;
    do {
        n = ::read(fd_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw IoError(errno, std::strerror(errno));
    // The consumed prefix is dropped before appending, so text_ holds only unreturned text rather
    // than the whole file, and pos_ restarts at 0.
    if (pos_ > 0) {
        text_.erase(0, pos_);
        pos_ = 0;
    }
    if (n == 0) {
        eof_ = true;
        // An empty final feed lets the decoder emit whatever it still holds at the end of input.
        decoder_.feed({}, true, text_);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), false, text_);
    return true;
}

std::optional<std::string> LineReader::next() {
    if (done_) return std::nullopt;
    for (;;) {
        std::size_t end = text_.find_first_of("\r\n", pos_);
        // A CR at the very end of what was read may be the first half of CR LF: read on first.
        bool maybe_split_crlf =
            end != std::string::npos && text_[end] == '\r' && end + 1 == text_.size() && !eof_;
        if (end != std::string::npos && !maybe_split_crlf) {
            std::string line = text_.substr(pos_, end - pos_);
            std::size_t after = end + 1;
            if (text_[end] == '\r' && after < text_.size() && text_[after] == '\n') ++after;
            // Example: after "a\n" the next call finds no more text and returns "", but after
            // "a\r" it returns nullopt unless final_cr_ends_line_ is set.
            last_ended_with_lf_ = text_[after - 1] == '\n' || final_cr_ends_line_;
            if (first_separator_.empty()) first_separator_ = text_.substr(end, after - end);
            pos_ = after;
            return line;
        }
        if (!eof_) {
            fill();
            continue;
        }
        done_ = true;
        // Text after the last separator is the last line; done_ makes every later call return
        // nullopt.
        if (pos_ < text_.size()) return text_.substr(pos_);
        if (last_ended_with_lf_) return std::string();
        return std::nullopt;
    }
}

}  // namespace velmora
