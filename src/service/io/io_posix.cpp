#include "service/io/io_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service/io/interrupt.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora::io_posix {

IoError os_error(int error_number, const std::string& path) {
    return IoError(error_number, "[Errno " + std::to_string(error_number) + "] " +
                                     std::strerror(error_number) + ": " + quoted_form(path));
}

ssize_t read_retry(int fd, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
        check_interrupt();
    }
}

bool write_all(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, std::min<std::size_t>(left, std::size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

int open_read_descriptor(const char* path) {
    for (;;) {
        // Without O_NONBLOCK, opening a FIFO waits until a writer opens it, which may be never.
        int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            // Reads block as usual from here on; a FIFO without a writer gives end of file.
            int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        if (errno != EINTR) return -1;
        check_interrupt();
    }
}

FileDescriptor open_for_reading(const std::string& path) {
    int fd = open_read_descriptor(path.c_str());
    if (fd < 0) throw os_error(errno, path);
    FileDescriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) throw os_error(EISDIR, path);
    return file;
}

void copy_stream_to_file(int source, const std::string& source_name, const std::string& target) {
    int fd;
    do {
        fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw os_error(errno, target);
    FileDescriptor out(fd);
    std::string buffer(std::size_t{1} << 20, '\0');
    for (;;) {
        check_interrupt();  // a source that never blocks (a device) gets no EINTR
        ssize_t n = read_retry(source, buffer.data(), buffer.size());
        if (n < 0) throw os_error(errno, source_name);
        if (n == 0) break;
        if (!write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
            throw IoError(errno, "Not all bytes could be written to the file.");
        }
    }
    if (::close(out.release()) != 0 && errno != EINTR) {
        throw IoError(errno, "Not all bytes could be written to the file.");
    }
}

namespace {

/// Writes what `produce` gives into `fd`; a failed write throws with `message`, or with the
/// operating system's reason when `message` is empty.
void write_produced(int fd, const CopyingProducer& produce, const std::string& path,
                    const std::string& message) {
    auto fail = [&](int err) {
        if (message.empty()) throw os_error(err, path);
        throw IoError(err, message);
    };
    auto write = [&](std::string_view piece) {
        if (!write_all(fd, piece)) fail(errno);
    };
    auto copy = [&](int from, std::uint64_t offset, std::uint64_t length) {
        auto at = static_cast<loff_t>(offset);
        while (length > 0) {
            // In steps of a few megabytes: a signal (Ctrl+C, a kill) waits for the step under way.
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 23));
            ssize_t n = ::copy_file_range(from, &at, fd, nullptr, step, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            length -= static_cast<std::uint64_t>(n);
        }
        // What the kernel could not copy (other file systems, old kernels) goes through memory.
        std::string piece;
        while (length > 0) {
            piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 22)));
            ssize_t n = ::pread(from, piece.data(), piece.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            if (n == 0) fail(EIO);
            write(std::string_view(piece.data(), static_cast<std::size_t>(n)));
            at += n;
            length -= static_cast<std::uint64_t>(n);
        }
    };
    produce(write, copy);
}

void write_in_place(const std::string& path, const CopyingProducer& produce,
                    const std::string& message) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw os_error(errno, path);
    FileDescriptor file(fd);
    write_produced(fd, produce, path, message);
    if (::close(file.release()) != 0 && errno != EINTR) {
        int err = errno;
        if (message.empty()) throw os_error(err, path);
        throw IoError(err, message);
    }
}

mode_t current_umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

/// Removes the temporary file unless the rename took it.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void keep() { path_.clear(); }

  private:
    std::string path_;
};

// The end of a chain of symbolic links that realpath(3) could not resolve because the last one
// points nowhere yet (or the chain is a loop, which stops after as many hops as the system allows).
std::string last_link_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string next(PATH_MAX, '\0');
        ssize_t n = ::readlink(current.c_str(), next.data(), next.size());
        if (n < 0) return current;
        next.resize(static_cast<std::size_t>(n));
        if (next.front() == '/') {
            current = std::move(next);
        } else {
            std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
        }
    }
    return current;
}

void save_step(SaveStep step) {
    if (const auto& hook = save_step_hook()) hook(step);
}

bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

/// A process that ended and was not collected by its parent yet (it writes nothing any more).
bool is_zombie(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return false;
    char stat[256];
    ssize_t n = ::read(file.get(), stat, sizeof stat - 1);
    if (n <= 0) return false;
    stat[n] = '\0';
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const char* close = std::strrchr(stat, ')');
    return close != nullptr && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
}

/// Removes the temporary files that earlier saves of the same file left beside it when their
/// process was killed before the rename: `prefix` + the process id + "-" + six characters, where
/// that process no longer runs (or has ended and waits to be collected). A process that still runs
/// may be saving right now; names of any other form are not ours and stay.
void remove_stale_temporaries(const std::string& dir, const std::string& prefix) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 7) continue;
        if (rest.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos ||
            dash > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid <= 0 || (process_runs(pid) && !is_zombie(pid))) continue;
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

IoError not_replaceable(const std::string& path) {
    return IoError(EINVAL, "Only a regular file can be saved here: " + quoted_form(path));
}

}  // namespace

void replace_file_content(const std::string& path, std::string_view bytes,
                          const std::string& short_write_message) {
    replace_file_content(
        path, [bytes](const std::function<void(std::string_view)>& write) { write(bytes); },
        ReplaceOptions{short_write_message, true});
}

void replace_file_content(const std::string& path, const ContentProducer& produce,
                          const ReplaceOptions& options) {
    replace_file_content(
        path,
        [&produce](const std::function<void(std::string_view)>& write, const RangeCopier&) {
            produce(write);
        },
        options);
}

void replace_file_content(const std::string& path, const CopyingProducer& produce,
                          const ReplaceOptions& options) {
    const std::string& message = options.short_write_message;
    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            target = real;
            std::free(real);
        } else if (options.create_missing_link_target) {
            target = last_link_target(path);
        } else {
            // Dangling: its target is created.
            if (!options.allow_in_place) throw os_error(errno, path);
            write_in_place(path, produce, message);
            return;
        }
    }
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw os_error(EISDIR, path);
    if (exists && !S_ISREG(st.st_mode)) {
        if (!options.allow_in_place) throw not_replaceable(path);
        write_in_place(target, produce, message);
        return;
    }
    // Like opening it for writing, a file without write permission is refused.
    if (exists && ::access(target.c_str(), W_OK) != 0) throw os_error(errno, path);

    std::string dir = directory_of(target);
    std::string base =
        target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    // the name of the target, cut where it would not leave room for the rest within NAME_MAX
    // Built by appends: GCC 12 takes "." + a temporary for an overlapping copy (-Wrestrict).
    std::string prefix = ".";
    prefix.append(base, 0, std::min<std::size_t>(base.size(), 220)).append(".vlx-");
    remove_stale_temporaries(dir, prefix);
    std::string temp =
        (dir == "/" ? "" : dir) + "/" + prefix + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // A writable file in a directory we may not write to: write it in place.
        if (exists && (err == EACCES || err == EPERM) && options.allow_in_place) {
            write_in_place(target, produce, message);
            return;
        }
        throw os_error(err, path);
    }
    TemporaryFile guard(temp);
    FileDescriptor file(fd);
    save_step(SaveStep::TEMPORARY_CREATED);
    auto fail = [&](int err) {
        if (message.empty()) throw os_error(err, path);
        throw IoError(err, message);
    };
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());
    if (exists) {
        // Only possible for the owner or root; otherwise the new file belongs to us.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
    }
    ::fchmod(fd, mode);
    write_produced(fd, produce, path, message);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
    if (::close(file.release()) != 0 && errno != EINTR) fail(errno);
    save_step(SaveStep::CONTENT_WRITTEN);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw os_error(errno, path);
    guard.keep();
    save_step(SaveStep::RENAMED);
}

std::function<void(SaveStep)>& save_step_hook() {
    static std::function<void(SaveStep)> hook;
    return hook;
}

}  // namespace velmora::io_posix
