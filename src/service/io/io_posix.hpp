#pragma once
// Thin POSIX layer under the I/O helpers: descriptors with RAII, reads that turn Ctrl+C into the
// interrupt failure, Python-style OS error messages, and the safe replacement of a file's content.

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "domain/errors.hpp"

namespace velmora::io_posix {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const noexcept { return fd_; }
    int release() noexcept {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

/// "[Errno 2] No such file or directory: 'path'".
IoError os_error(int error_number, const std::string& path);
/// read(2) that retries after a signal unless Ctrl+C was pressed (then KeyboardInterrupt).
ssize_t read_retry(int fd, char* buffer, std::size_t size);
/// Writes everything; false (errno set) when that was not possible.
bool write_all(int fd, std::string_view data);
/// open(2) for reading that never waits for a writer: a FIFO that nobody writes to reads as empty
/// (end of file at once) instead of blocking the run forever, while one with a writer is read
/// until the writer closes it. The descriptor blocks on reads as usual. -1 with errno set on
/// failure; Ctrl+C during the open ends in KeyboardInterrupt.
int open_read_descriptor(const char* path);
/// Opens a file for reading (as open_read_descriptor); a directory fails with EISDIR.
FileDescriptor open_for_reading(const std::string& path);
/// Copies everything the open descriptor `source` (the file `source_name`) gives until its end
/// into the existing file `target` (truncated first), in pieces, so that an endless source costs
/// no memory; Ctrl+C stops it.
void copy_stream_to_file(int source, const std::string& source_name, const std::string& target);
/// Replaces the content of `path` with `bytes`. Regular files (and new files) are written to a
/// temporary file in the same directory and renamed over the target, keeping its permissions;
/// other targets (devices, pipes) and files in directories we may not write to are written in
/// place. A short write fails with `short_write_message`, leaving a regular target untouched.
void replace_file_content(const std::string& path, std::string_view bytes,
                          const std::string& short_write_message);

/// Produces new content piece by piece through the function it is given.
using ContentProducer = std::function<void(const std::function<void(std::string_view)>& write)>;

struct ReplaceOptions {
    /// The message of a failed write; empty: the operating system's reason with the path.
    std::string short_write_message;
    /// Whether targets that cannot be replaced by a rename (devices, pipes, a writable file in a
    /// directory we may not write to) are written in place. Off when the content is produced
    /// from the target itself: truncating it first would destroy the source.
    bool allow_in_place = true;
    /// Whether a symbolic link whose target does not exist yet has that target created through
    /// the temporary file, so the link stays. Off: such a link is written in place when that is
    /// allowed, and refused otherwise.
    bool create_missing_link_target = false;
};

/// As above, with the content streamed from `produce`, so that it never has to be held whole.
/// Whatever fails on the way (a write, or `produce` itself) removes the temporary file and leaves
/// the target as it was.
void replace_file_content(const std::string& path, const ContentProducer& produce,
                          const ReplaceOptions& options);

/// Copies `length` bytes from offset `offset` of the open file `from` to the content being
/// written, inside the kernel where the file systems allow it.
using RangeCopier = std::function<void(int from, std::uint64_t offset, std::uint64_t length)>;
/// Produces new content through `write`, and ranges of other files through `copy`.
using CopyingProducer = std::function<void(const std::function<void(std::string_view)>& write,
                                           const RangeCopier& copy)>;
/// As above, for content that is partly copied from other files.
void replace_file_content(const std::string& path, const CopyingProducer& produce,
                          const ReplaceOptions& options);

/// The points of a save by replacement that tests stop a process at.
enum class SaveStep { TEMPORARY_CREATED, CONTENT_WRITTEN, RENAMED };
/// Called at each step of every save when set; tests only.
std::function<void(SaveStep)>& save_step_hook();

}  // namespace velmora::io_posix
