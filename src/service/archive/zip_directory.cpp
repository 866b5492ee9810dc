/*
 * Reads a zip archive's member list directly from its central directory. It finds the end record
 * near the end of the file, follows a ZIP64 locator when one precedes it to get 64-bit directory
 * size and offset, works out how many bytes precede the archive, reads the whole directory into
 * memory and parses each central header into a name, a size and a compressed size. Any
 * inconsistency yields nullopt rather than a partial list. Every read uses pread with an explicit
 * offset, so no file position is shared between steps.
 */
#include "service/archive/zip_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "service/text/encoding.hpp"
#include "service/io/io_posix.hpp"

namespace velmora {

namespace {

constexpr std::size_t EOCD_SIZE = 22;
constexpr std::size_t EOCD64_SIZE = 56;
constexpr std::size_t EOCD64_LOCATOR_SIZE = 20;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t MAX_COMMENT = 65535;
constexpr std::uint32_t MAX32 = 0xFFFFFFFFu;
// A central directory larger than this is not believed (it is read into memory).
constexpr unsigned long long MAX_DIRECTORY_SIZE = 1ULL << 30;

using FileHandle = io_posix::FileDescriptor;

// pread may return fewer bytes than asked, so the loop continues until size bytes are filled;
// EINTR is retried, while end of file (0) or any other error fails.
bool read_exact(int fd, unsigned long long offset, std::size_t size, std::string& out) {
    out.assign(size, '\0');
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n =
            ::pread(fd, out.data() + filled, size - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

// Little-endian: the loop starts at the highest byte. For example, the bytes 0x34 0x12 with
// bytes=2 give 0x1234. Callers must keep pos+bytes inside data.
unsigned long long le(std::string_view data, std::size_t pos, int bytes) {
    unsigned long long value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(data[pos + static_cast<std::size_t>(i)]);
    }
    return value;
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// The name is cut at the first NUL. Pure-ASCII names skip decoding; otherwise bit 0x800 selects
// UTF-8 and its absence selects cp437, and a failure of the cp437 decoder falls back to UTF-8 with
// replacement.
std::string member_name(std::string_view raw, unsigned flags) {
    auto nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    if (is_ascii(raw)) return std::string(raw);
    try {
        return decode(raw, (flags & 0x800) ? "utf-8" : "cp437", ErrorMode::REPLACE);
    } catch (const std::exception&) {
        return decode(raw, "utf-8", ErrorMode::REPLACE);
    }
}

// Applies the ZIP64 extra field to the sizes that hold the 32-bit maximum.
bool apply_zip64_extra(std::string_view extra, ZipMember& member, bool size_max, bool csize_max) {
    // The extra field is a run of blocks, each made of a 2-byte id, a 2-byte length and the data.
    // The ZIP64 block (id 1) holds 8-byte values only for the fields that were at the maximum, the
    // size first. For example, when only the compressed size is at the maximum, the block's first
    // 8 bytes are that compressed size.
    std::size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        const auto id = le(extra, pos, 2);
        const auto length = static_cast<std::size_t>(le(extra, pos + 2, 2));
        if (pos + 4 + length > extra.size()) return false;
        if (id == 0x0001) {
            std::size_t field = pos + 4;
            const std::size_t end = field + length;
            if (size_max) {
                if (field + 8 > end) return false;
                member.file_size = le(extra, field, 8);
                field += 8;
            }
            if (csize_max) {
                if (field + 8 > end) return false;
                member.compressed_size = le(extra, field, 8);
            }
            return true;
        }
        pos += 4 + length;
    }
    // Having no ZIP64 block is acceptable only when neither size needed one.
    return !size_max && !csize_max;
}

}  // namespace

std::optional<std::vector<ZipMember>> read_zip_members(const std::string& path) {
    FileHandle file(io_posix::open_read_descriptor(path.c_str()));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto file_size = static_cast<unsigned long long>(st.st_size);
    // A file shorter than one end record cannot be a zip archive.
    if (file_size < EOCD_SIZE) return std::nullopt;

    // The end record: at the very end when there is no comment, else searched backwards within
    // the largest comment length.
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<unsigned long long>(file_size, EOCD_SIZE + MAX_COMMENT));
    // For example, a 1000-byte file is read whole, with tail_offset 0, since 22 + 65535 exceeds
    // its size.
    const unsigned long long tail_offset = file_size - tail_size;
    std::string tail;
    if (!read_exact(file.get(), tail_offset, tail_size, tail)) return std::nullopt;
    std::size_t eocd = std::string::npos;
    // Fast path: the signature sits exactly 22 bytes from the end, and the comment length (the
    // last 2 bytes) is 0.
    if (tail.compare(tail_size - EOCD_SIZE, 4, "PK\x05\x06") == 0 &&
        le(tail, tail_size - 2, 2) == 0) {
        eocd = tail_size - EOCD_SIZE;
    } else {
        // Otherwise the last signature that still leaves 22 bytes before the tail's end is taken.
        std::size_t found = tail.rfind("PK\x05\x06");
        if (found != std::string::npos && found + EOCD_SIZE <= tail_size) eocd = found;
    }
    if (eocd == std::string::npos) return std::nullopt;
    const unsigned long long eocd_offset = tail_offset + eocd;
    std::string_view end_record(tail.data() + eocd, EOCD_SIZE);
    // At offset 12 is the directory size and at 16 its offset, both 32 bits.
    unsigned long long directory_size = le(end_record, 12, 4);
    unsigned long long directory_offset = le(end_record, 16, 4);
    unsigned long long records_size = 0;  // ZIP64 records between the directory and the end record

    // The ZIP64 locator lies directly before the end record, and the ZIP64 end record directly
    // before the locator; both fit only when enough bytes precede the end record.
    if (eocd_offset >= EOCD64_LOCATOR_SIZE + EOCD64_SIZE) {
        std::string locator;
        if (read_exact(file.get(), eocd_offset - EOCD64_LOCATOR_SIZE, EOCD64_LOCATOR_SIZE,
                       locator) &&
            locator.compare(0, 4, "PK\x06\x07") == 0) {
            // A non-zero disk number or more than one disk means a split archive, which is not
            // read.
            if (le(locator, 4, 4) != 0 || le(locator, 16, 4) > 1)
                return std::nullopt;  // multi-disk
            std::string record;
            const unsigned long long record_offset =
                eocd_offset - EOCD64_LOCATOR_SIZE - EOCD64_SIZE;
            if (read_exact(file.get(), record_offset, EOCD64_SIZE, record) &&
                record.compare(0, 4, "PK\x06\x06") == 0) {
                // The 64-bit directory size and offset, at offsets 40 and 48, replace the 32-bit
                // values.
                directory_size = le(record, 40, 8);
                directory_offset = le(record, 48, 8);
                records_size = EOCD64_LOCATOR_SIZE + EOCD64_SIZE;
            }
        }
    }
    // Data prepended to the archive (a self-extractor) shifts every offset by the same amount.
    if (directory_size + directory_offset + records_size > eocd_offset) return std::nullopt;
    // For example, with directory offset 1000, size 200, no ZIP64 records and the end record at
    // 1300, concat is 100, and the directory is read from 1100.
    const unsigned long long concat =
        eocd_offset - directory_size - directory_offset - records_size;
    const unsigned long long start = directory_offset + concat;
    // Checked before the directory is read into memory.
    if (directory_size > MAX_DIRECTORY_SIZE) return std::nullopt;
    std::string directory;
    if (!read_exact(file.get(), start, static_cast<std::size_t>(directory_size), directory)) {
        return std::nullopt;
    }

    std::vector<ZipMember> members;
    std::size_t pos = 0;
    while (pos < directory.size()) {
        // Each central header is 46 fixed bytes, followed by the name, extra field and comment,
        // whose lengths are at offsets 28, 30 and 32.
        if (pos + CENTRAL_HEADER_SIZE > directory.size()) return std::nullopt;
        std::string_view header(directory.data() + pos, CENTRAL_HEADER_SIZE);
        if (header.substr(0, 4) != std::string_view("PK\x01\x02", 4)) return std::nullopt;
        const auto flags = static_cast<unsigned>(le(header, 8, 2));
        const auto compressed = le(header, 20, 4);
        const auto size = le(header, 24, 4);
        const auto name_length = static_cast<std::size_t>(le(header, 28, 2));
        const auto extra_length = static_cast<std::size_t>(le(header, 30, 2));
        const auto comment_length = static_cast<std::size_t>(le(header, 32, 2));
        const std::size_t name_pos = pos + CENTRAL_HEADER_SIZE;
        if (name_pos + name_length + extra_length + comment_length > directory.size()) {
            return std::nullopt;
        }
        ZipMember member;
        member.name = member_name(std::string_view(directory).substr(name_pos, name_length), flags);
        member.file_size = size;
        member.compressed_size = compressed;
        std::string_view extra =
            std::string_view(directory).substr(name_pos + name_length, extra_length);
        // A 32-bit field holding 0xFFFFFFFF means the real value is in the ZIP64 extra field.
        if (!apply_zip64_extra(extra, member, size == MAX32, compressed == MAX32))
            return std::nullopt;
        members.push_back(std::move(member));
        // The next header starts right after this one's comment; the loop ends when pos reaches
        // the directory end exactly.
        pos = name_pos + name_length + extra_length + comment_length;
    }
    return members;
}

}  // namespace velmora
