// Reading and writing whole files. Reads are one read loop into a buffer sized by fstat; text is
// decoded once afterwards (valid UTF-8 without any copy). Writes of regular files go through a
// temporary file in the same directory that is renamed over the target.
#include "service/io/io_helper.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "service/status/pbar.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace IoHelper {

namespace {

using io_posix::FileDescriptor;

constexpr std::size_t SMALL_READ = 1 << 16;

// Appends up to `limit` bytes (to the end of the file when `limit` is SIZE_MAX) to `out`;
// returns the bytes read, fewer only at the end of the file. Callers reserve `out` when they know
// the size, so that appending never moves the data.
std::size_t read_into(int fd, std::string& out, std::size_t limit, const std::string& path) {
    char buffer[SMALL_READ];
    std::size_t total = 0;
    while (total < limit) {
        ssize_t n = io_posix::read_retry(fd, buffer, std::min(limit - total, sizeof buffer));
        if (n < 0) throw io_posix::os_error(errno, path);
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
    }
    return total;
}

std::size_t file_size_hint(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        return static_cast<std::size_t>(st.st_size);
    }
    return 0;
}

// Reads straight into a buffer of the file's size; a file that grows meanwhile (or reports no
// size, like /proc files and pipes) is read on to its end.
std::size_t read_sized(int fd, std::string& out, std::size_t size, const std::string& path) {
    std::size_t old = out.size();
    out.resize(old + size);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = io_posix::read_retry(fd, out.data() + old + got, size - got);
        if (n < 0) {
            int err = errno;
            out.resize(old + got);
            throw io_posix::os_error(err, path);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(old + got);
    return got;
}

// Up to `limit` bytes: the `expected` ones read straight in, anything beyond piece by piece.
std::size_t read_chunk(int fd, std::string& out, std::size_t limit, std::size_t expected,
                       const std::string& path) {
    std::size_t first = std::min(limit, expected);
    std::size_t got = read_sized(fd, out, first, path);
    if (got < first || got == limit) return got;
    return got + read_into(fd, out, limit - got, path);
}

std::string read_whole(const std::string& path) {
    FileDescriptor file = io_posix::open_for_reading(path);
    std::string data;
    std::size_t size = file_size_hint(file.get());
    if (size > 0 && read_sized(file.get(), data, size, path) < size) return data;
    read_into(file.get(), data, SIZE_MAX, path);
    return data;
}

std::string read_with_progress(const std::string& path, std::string_view encoding, ErrorMode errors,
                               long long file_length) {
    FileDescriptor file = io_posix::open_for_reading(path);
    PBar bar(file_length, "Reading file", "", 5, 100, "\u2501", "\u257a", true);
    PBar::Session progress = bar.init();
    bool utf8 = is_utf8_name(encoding);
    StreamDecoder decoder(encoding, errors);
    std::string text;
    std::string chunk;
    long long requested = 0;
    std::size_t expected = file_size_hint(file.get());
    std::size_t done = 0;
    if (utf8) text.reserve(expected + 1);
    for (;;) {
        check_interrupt();
        std::size_t got;
        if (utf8) {
            // UTF-8 is validated once at the end; the chunks go straight into the result.
            got = read_chunk(file.get(), text, READ_CHUNK_SIZE, expected - std::min(expected, done),
                             path);
        } else {
            chunk.clear();
            got = read_chunk(file.get(), chunk, READ_CHUNK_SIZE,
                             expected - std::min(expected, done), path);
            decoder.feed(chunk, got < READ_CHUNK_SIZE, text);
        }
        done += got;
        requested += static_cast<long long>(READ_CHUNK_SIZE);
        progress(std::min(requested, file_length));
        if (got < READ_CHUNK_SIZE) break;
    }
    if (utf8) decode_inplace(text, encoding, errors);
    progress(file_length);
    return text;
}

}  // namespace

std::string read_file(const std::string& path, bool binary, std::string_view encoding,
                      ErrorMode errors, long long file_length) {
    if (!binary && file_length >= 0) return read_with_progress(path, encoding, errors, file_length);
    std::string data = read_whole(path);
    if (!binary) decode_inplace(data, encoding, errors);
    return data;
}

void yield_file(const std::string& path, std::string_view encoding, ErrorMode errors,
                const std::function<bool(std::string&&)>& sink) {
    FileDescriptor file = io_posix::open_for_reading(path);
    StreamDecoder decoder(encoding, errors);
    std::string text;
    std::string chunk;
    std::size_t pos = 0;
    std::size_t scanned = 0;  // no line end in [pos, scanned): a long line is not searched again
    bool eof = false;
    bool ended_with_break = false;
    for (;;) {
        std::size_t k = text.find_first_of("\r\n", std::max(pos, scanned));
        bool need_more =
            k == std::string::npos || (text[k] == '\r' && k + 1 == text.size() && !eof);
        if (need_more) {
            if (eof) {
                if (pos < text.size()) {
                    sink(text.substr(pos));
                } else if (ended_with_break) {
                    // A final line end is followed by one empty piece, so that joining the pieces
                    // with line ends rebuilds the text.
                    sink(std::string());
                }
                return;
            }
            scanned = text.size() - pos - (k == std::string::npos ? 0 : 1);
            text.erase(0, pos);
            pos = 0;
            chunk.clear();
            std::size_t got = read_into(file.get(), chunk, SMALL_READ, path);
            eof = got == 0;
            decoder.feed(chunk, eof, text);
            continue;
        }
        std::size_t len = text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n' ? 2 : 1;
        ended_with_break = true;
        if (!sink(text.substr(pos, k - pos))) return;
        pos = k + len;
    }
}

void yield_file_bytes(const std::string& path, const std::function<bool(std::uint8_t)>& sink) {
    FileDescriptor file = io_posix::open_for_reading(path);
    std::string chunk;
    for (;;) {
        chunk.clear();
        if (read_into(file.get(), chunk, SMALL_READ, path) == 0) return;
        for (char c : chunk) {
            if (!sink(static_cast<std::uint8_t>(c))) return;
        }
    }
}

std::string get_newline(const std::string& path, std::string_view default_newline) {
    std::string tail;  // the last (at most two) bytes of the first line, LF included
    try {
        FileDescriptor file = io_posix::open_for_reading(path);
        std::string chunk;
        for (;;) {
            chunk.clear();
            if (read_into(file.get(), chunk, SMALL_READ, path) == 0) break;
            std::size_t lf = chunk.find('\n');
            std::string_view part =
                std::string_view(chunk).substr(0, lf == std::string::npos ? chunk.size() : lf + 1);
            tail += part.substr(part.size() - std::min<std::size_t>(part.size(), 2));
            if (tail.size() > 2) tail.erase(0, tail.size() - 2);
            if (lf != std::string::npos) break;
        }
    } catch (const VelmoraError&) {
        return std::string(default_newline);
    }
    if (tail.empty() || (tail.back() != '\r' && tail.back() != '\n')) tail += default_newline;
    if (tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "\r\n") == 0) return "\r\n";
    return tail.empty() ? std::string() : tail.substr(tail.size() - 1);
}

std::string write_file(const std::string& path, std::string_view content, std::string_view encoding,
                       ErrorMode errors) {
    std::string bytes = encode(content, encoding, errors);
    io_posix::replace_file_content(path, bytes, "Not all characters could be written to the file.");
    return path;
}

std::string write_file_bytes(const std::string& path, std::string_view bytes) {
    io_posix::replace_file_content(path, bytes, "Not all bytes could be written to the file.");
    return path;
}

}  // namespace IoHelper
}  // namespace velmora
