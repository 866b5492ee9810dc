/*
 * Computes CRC32, MD5, SHA1, SHA256 and SHA512 in one read of a file or a byte buffer. The digests
 * are split into two groups that get the same bytes in the same order. Files of at least four
 * chunks on a multi-core machine use a four-slot ring: the calling thread reads chunks and hashes
 * group A while a worker hashes group B. Other files use one thread and single blocks. finish
 * formats both groups once all data has been fed, and the report functions put the results in
 * colored labelled lines.
 */
#include "service/report/checksums.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/report/crypto_library.hpp"
#include "service/report/file_stats.hpp"
#include "service/io/interrupt.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/text/text_escapes.hpp"

namespace velmora {

namespace {

constexpr std::size_t BLOCK_SIZE = 65536;
// A chunk handed between the threads holds several blocks, so that the threads meet rarely.
constexpr std::size_t BLOCKS_PER_CHUNK = 16;
// A chunk is 16 × 65536 = 1048576 bytes, so threading starts at 4194304 bytes.
constexpr std::size_t CHUNK_SIZE = BLOCK_SIZE * BLOCKS_PER_CHUNK;
constexpr std::size_t RING_SLOTS = 4;
// Below this size a second thread costs more than it saves.
constexpr long long THREADED_MIN_SIZE = 4LL * CHUNK_SIZE;

struct EvpCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { crypto_api().md_ctx_free(ctx); }
};
using EvpCtx = std::unique_ptr<EVP_MD_CTX, EvpCtxDeleter>;

// Each byte becomes two lower-case digits, high nibble first: 0xAB gives "ab".
std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = DIGITS[data[i] >> 4];
        text[2 * i + 1] = DIGITS[data[i] & 0xF];
    }
    return text;
}

class Digest {
  public:
    // Throws when the context cannot be allocated or the digest fails to initialise.
    explicit Digest(const EVP_MD* md) : ctx_(api_.md_ctx_new()) {
        if (!ctx_ || api_.digest_init(ctx_.get(), md, nullptr) != 1) {
            throw std::runtime_error("digest initialisation failed");
        }
    }
    void update(const unsigned char* data, std::size_t size) {
        api_.digest_update(ctx_.get(), data, size);
    }
    std::string hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        api_.digest_final(ctx_.get(), out, &len);
        return to_hex(out, len);
    }

  private:
    // api_ is declared before ctx_ so it is initialised first; ctx_'s initialiser calls through
    // it.
    const CryptoApi& api_ = crypto_api();  // looked up once, not for every block
    EvpCtx ctx_;
};

// The two halves of the work, balanced for speed: MD5 is the slowest digest.
struct GroupA {
    Digest md5{crypto_api().md5()};
    Digest sha1{crypto_api().sha1()};
    void update(const unsigned char* data, std::size_t size) {
        md5.update(data, size);
        sha1.update(data, size);
    }
};

struct GroupB {
    Digest sha256{crypto_api().sha256()};
    Digest sha512{crypto_api().sha512()};
    // crc32_z continues a running value, and the chain starts from 0.
    uLong crc = 0;
    void update(const unsigned char* data, std::size_t size) {
        sha256.update(data, size);
        sha512.update(data, size);
        crc = crc32_z(crc, data, size);
    }
};

Checksums finish(GroupA& a, GroupB& b) {
    Checksums result;
    char crc_text[16];
    // Only the low 32 bits are kept, as uLong can be wider; 0x1A prints as "0000001A".
    std::snprintf(crc_text, sizeof crc_text, "%08lX",
                  static_cast<unsigned long>(b.crc & 0xFFFFFFFFUL));
    result.crc32 = crc_text;
    result.md5 = a.md5.hex();
    result.sha1 = a.sha1.hex();
    result.sha256 = b.sha256.hex();
    result.sha512 = b.sha512.hex();
    return result;
}

using FileHandle = io_posix::FileDescriptor;

// Reads one 65536-byte block (short only at the end of the file). Returns the byte count, 0 at
// the end, -1 with errno set on failure.
ssize_t read_block(int fd, unsigned char* data) {
    // Short reads are repeated and EINTR retried, so a block is short only when end of file came
    // first.
    std::size_t filled = 0;
    while (filled < BLOCK_SIZE) {
        ssize_t n = ::read(fd, data + filled, BLOCK_SIZE - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

// Fills a chunk with whole blocks. Returns the byte count, -1 on failure.
ssize_t read_chunk(int fd, unsigned char* data) {
    std::size_t filled = 0;
    for (std::size_t i = 0; i < BLOCKS_PER_CHUNK; ++i) {
        ssize_t n = read_block(fd, data + filled);
        if (n < 0) return -1;
        filled += static_cast<std::size_t>(n);
        // A short block means end of file, so no further block is read and only the last chunk is
        // short.
        if (static_cast<std::size_t>(n) < BLOCK_SIZE) break;
    }
    return static_cast<ssize_t>(filled);
}

bool hash_single_thread(int fd, GroupA& a, GroupB& b, int& error) {
    std::vector<unsigned char> block(BLOCK_SIZE);
    for (;;) {
        ssize_t n = read_block(fd, block.data());
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) return true;
        if (interrupt_pending()) return true;  // the caller raises the interrupt
        a.update(block.data(), static_cast<std::size_t>(n));
        b.update(block.data(), static_cast<std::size_t>(n));
        // A short block ends the file, which saves one read that would return 0.
        if (static_cast<std::size_t>(n) < BLOCK_SIZE) return true;
    }
}

// The caller's thread reads chunks into a ring and hashes group A; a worker hashes group B on
// the same chunks. A slot is refilled only after the worker is done with it.
bool hash_two_threads(int fd, GroupA& a, GroupB& b, int& error) {
    std::vector<std::vector<unsigned char>> slots(RING_SLOTS,
                                                  std::vector<unsigned char>(CHUNK_SIZE));
    std::array<std::size_t, RING_SLOTS> sizes{};
    std::mutex mutex;
    std::condition_variable changed;
    // Both counters count chunks, never slots, and only grow; chunk i lives in slot i %
    // RING_SLOTS.
    std::size_t produced = 0, consumed = 0;
    bool finished = false;

    std::thread worker([&] {
        std::size_t next = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return produced > next || finished; });
                // produced is tested before finished, so chunks published before the end are still
                // hashed.
                if (produced <= next) return;
            }
            const std::size_t slot = next % RING_SLOTS;
            // Hashing runs outside the lock; the reader leaves this slot alone until consumed has
            // passed it.
            b.update(slots[slot].data(), sizes[slot]);
            ++next;
            {
                std::lock_guard lock(mutex);
                consumed = next;
            }
            changed.notify_all();
        }
    });

    bool ok = true;
    for (std::size_t index = 0;; ++index) {
        {
            std::unique_lock lock(mutex);
            // At most RING_SLOTS chunks are in flight: at index 4 with consumed 0 the reader waits
            // until chunk 0 is done.
            changed.wait(lock, [&] { return index - consumed < RING_SLOTS; });
        }
        const std::size_t slot = index % RING_SLOTS;
        ssize_t n = read_chunk(fd, slots[slot].data());
        if (n < 0) {
            error = errno;
            ok = false;
            break;
        }
        // An empty or interrupted read is never published to the worker.
        if (n == 0 || interrupt_pending()) break;
        // The size is stored before produced is raised under the mutex, so the worker sees it.
        sizes[slot] = static_cast<std::size_t>(n);
        {
            std::lock_guard lock(mutex);
            produced = index + 1;
        }
        changed.notify_all();
        a.update(slots[slot].data(), sizes[slot]);
        // Group A hashes after publishing, in parallel with the worker on the same slot.
        if (static_cast<std::size_t>(n) < CHUNK_SIZE) break;
    }
    {
        // Setting finished wakes a waiting worker, and the join must come before return because
        // the worker uses this function's locals.
        std::lock_guard lock(mutex);
        finished = true;
    }
    changed.notify_all();
    worker.join();
    return ok;
}

}  // namespace

std::optional<Checksums> compute_checksums(const std::string& path, int* error_number) {
    FileHandle file(io_posix::open_read_descriptor(path.c_str()));
    int error = 0;
    if (file.get() < 0) {
        error = errno;
    } else {
        struct stat st;
        // If fstat fails the single-threaded path is taken.
        const bool large = ::fstat(file.get(), &st) == 0 && st.st_size >= THREADED_MIN_SIZE &&
                           std::thread::hardware_concurrency() > 1;
        GroupA a;
        GroupB b;
        bool ok = large ? hash_two_threads(file.get(), a, b, error)
                        : hash_single_thread(file.get(), a, b, error);
        // Runs after hashing ends, before any checksums are returned.
        check_interrupt();
        if (ok) return finish(a, b);
    }
    // `error_number` may be null; it is set only on failure.
    if (error_number) *error_number = error;
    return std::nullopt;
}

Checksums compute_checksums_of(std::string_view bytes) {
    GroupA a;
    GroupB b;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Empty input makes no updates, giving the checksums of zero bytes.
    for (std::size_t pos = 0; pos < bytes.size(); pos += BLOCK_SIZE) {
        const std::size_t size = std::min(BLOCK_SIZE, bytes.size() - pos);
        a.update(data + pos, size);
        b.update(data + pos, size);
    }
    return finish(a, b);
}

std::string get_checksum_from_file(const std::string& path, const ColorDic& colors) {
    int error = 0;
    auto sums = compute_checksums(path, &error);
    // Failure gives just the error kind's name, with no colors or line break.
    if (!sums) return os_error_kind_name(error);
    const std::string& color = colors[CKW::CHECKSUM];
    const std::string& reset = colors[CKW::RESET_ALL];
    std::string text;
    auto line = [&](std::string_view label, const std::string& value) {
        text += '\t';
        text += color;
        text += label;
        // Labels are padded to 9 columns; the longest, "SHA512:", has 7 characters and gets 2
        // spaces.
        text.append(9 - label.size(), ' ');
        text += value;
        text += reset;
        text += '\n';
    };
    line("CRC32:", sums->crc32);
    line("MD5:", sums->md5);
    line("SHA1:", sums->sha1);
    line("SHA256:", sums->sha256);
    line("SHA512:", sums->sha512);
    return text;
}

void print_checksum(const std::string& path, const ColorDic& colors, std::string_view shown_name) {
    // The header shows `shown_name` when given, else the path, both through visible_form.
    std::string text = colors[CKW::CHECKSUM] + "Checksum of '" +
                       visible_form(shown_name.empty() ? std::string_view(path) : shown_name) +
                       "':" + colors[CKW::RESET_ALL] + "\n";
    text += get_checksum_from_file(path, colors);
    text += '\n';
    out().write(text);
}

}  // namespace velmora
